// The moving renderer's sliders and rollers: the bodies the placed items make, and where each one's
// draw data goes in a frame (ball records, coloured instances, material batches, occlusion).

#include "game_src/renderers/moving_loose_objects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/world/slider_roller_data.h"
#include "gfx_src/multi_obj_vbo.h"
#include "math_src/camera.h"
#include "math_src/capsule.h"

namespace {

using game::EGameItemSub;
using game::ns_entitydata::RollerData;
using game::ns_entitydata::SliderData;
using game::ns_framedata::MovingRenderData;
using S = EGameItemSub;
using V3 = math::Vec3<float>;

// A model of a 0.6 m box standing on its origin, with no parts to draw.
gfx::SubObjVBO BoxModel(std::uint32_t first_vertex) {
    // The box is centred on the origin in x and y with its base at z = 0. The bounds have to be
    // set before the capsule, which is computed from them.
    gfx::SubObjVBO m;
    m.bounds = math::box_from_min_max({-0.3f, -0.3f, 0.0f}, {0.3f, 0.3f, 0.6f});
    m.capsule = math::BoxToBoundingCapsule(m.bounds);
    m.first_vertex = first_vertex;
    m.vertex_count = 36;
    return m;
}

// Every slider and roller sub-type drawn with the same box.
struct models_t {
    // Owns the models that `meshes` points into. Each one is allocated separately, so a pointer
    // already stored in `meshes` stays valid when this vector grows.
    std::vector<std::unique_ptr<gfx::SubObjVBO>> owned;
    game::loose_meshes_t meshes;
    models_t() {
        // Walks the enum by number, last value included, so it relies on the slider and roller
        // sub-types lying between these two; a sub-type of another kind in that range is skipped
        // below.
        for (auto s = static_cast<std::uint32_t>(S::Moving_Slider_PistPole0);
             s <= static_cast<std::uint32_t>(S::Moving_RollingTriggered_TreeLogWheel0); ++s) {
            auto const sub = static_cast<S>(s);
            if (!game::IsSliderSubType(sub) && !game::IsRollerSubType(sub))
                continue;
            // Starts are 100 vertices apart and each model spans 36, so no two sub-types share a
            // vertex range: sub-type value s covers s * 100 to s * 100 + 35.
            owned.push_back(std::make_unique<gfx::SubObjVBO>(BoxModel(s * 100)));
            meshes[sub] = owned.back().get();
        }
    }
};

game::GameItem Item(S sub, V3 at) {
    game::GameItem item;
    item.subtype_ = sub;
    item.pos_ = at;
    return item;
}

// Six items go in and five bodies come out: one each for the sledge, ice ball and log, two for the
// skis, none for the bird and the trigger zone. The ids follow the order of the items, with the
// two skis next to each other.
TEST(MovingLooseObjects, PlacedSlidersAndRollersGetBodiesAndPairsOfSkisTwo) {
    models_t const models;
    game::EditorScene editor;
    editor.world_max_ = {200, 200};
    game::SceneProxy const terrain = game::MakeSceneProxy(editor, nullptr);
    game::EntityTree tree(0, 0, 200, 200);
    std::vector<game::GameItem> const items = {
        Item(S::Moving_Slider_Sledge0, {10, 10, 0}),        Item(S::Moving_Slider_Skis0, {20, 10, 0}),
        Item(S::Moving_Rolling_IceBall1, {30, 10, 0}),      Item(S::Moving_RollingTriggered_TreeLog0, {40, 10, 0}),
        Item(S::Moving_BirdGround, {50, 10, 0}),            Item(S::Moving_TriggerZone, {60, 10, 0}),
    };
    std::vector<std::uint32_t> const ids = game::AddLooseItemBodies(items, nullptr, terrain, models.meshes, tree);
    // An assert, because the loop and the casts below index `ids` up to 4.
    ASSERT_EQ(ids.size(), 5u);
    std::vector<S> const subs = {S::Moving_Slider_Sledge0, S::Moving_Slider_Skis0, S::Moving_Slider_Skis0,
                                 S::Moving_Rolling_IceBall1, S::Moving_RollingTriggered_TreeLog0};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        game::Entity const& e = tree.entity(ids[i]);
        EXPECT_EQ(e.subtype_, subs[i]) << i;
        EXPECT_EQ(e.shapes_.size(), 1u) << i;
        EXPECT_EQ(e.shapes_[0].speed, 0.0f) << i;  // resting until something moves it
    }
    // A cast to a reference throws on a mismatch, so these lines also check that each body carries
    // the data type of its kind.
    auto const& first_ski = dynamic_cast<SliderData const&>(*tree.entity(ids[1]).data_);
    auto const& second_ski = dynamic_cast<SliderData const&>(*tree.entity(ids[2]).data_);
    // Only the distance between the pair is checked, about half a metre, not the direction in
    // which they are set apart.
    float const apart = math::length(second_ski.position_ - first_ski.position_);
    EXPECT_GE(apart, 0.4f);
    EXPECT_LE(apart, 0.6f);
    // The trigger zone item in the list stands at (60, 10) and the log at (40, 10). With null
    // passed as the second argument, the log's trigger point is still its own position.
    auto const& log = dynamic_cast<RollerData const&>(*tree.entity(ids[4]).data_);
    EXPECT_TRUE(log.triggered_);
    EXPECT_EQ(log.trigger_point_, log.position_);  // no trigger zone placed: around the log itself
    EXPECT_FALSE(dynamic_cast<RollerData const&>(*tree.entity(ids[3]).data_).triggered_);
}

// Each row draws one entity into empty containers and counts what arrives. A visible sledge gives
// one coloured and one occlusion entry, and hiding it leaves only the occlusion one. A sliding
// snowball casts no occlusion, so hiding it leaves nothing.
TEST(MovingLooseObjects, EachKindGoesToItsOwnDrawListAndHiddenOnesOnlyCastOcclusion) {
    struct row_t {
        char const* what;
        S sub;
        bool hidden;
        // Expected entry counts, in the order the rows list them after `hidden`.
        std::size_t snow_balls, ice_balls, material, coloured, occlusion;
    };
    row_t const rows[] = {
        {"a rolling snowball", S::Moving_Rolling_SnowBall2, false, 1, 0, 0, 0, 1},
        {"a rolling rock", S::Moving_RollingTriggered_Rock0, false, 0, 0, 1, 0, 1},
        {"a rolling log", S::Moving_RollingTriggered_TreeLog0, false, 0, 0, 1, 0, 1},
        {"a rolling ice ball", S::Moving_Rolling_IceBall0, false, 0, 1, 0, 0, 1},
        {"a sliding snowball", S::Moving_Slider_SnowBall0, false, 1, 0, 0, 0, 0},
        {"a sledge", S::Moving_Slider_Sledge0, false, 0, 0, 0, 1, 1},
        {"a sledge only the occlusion camera sees", S::Moving_Slider_Sledge0, true, 0, 0, 0, 0, 1},
        {"a snowball only the occlusion camera sees", S::Moving_Slider_SnowBall1, true, 0, 0, 0, 0, 0},
        {"a rolling rock only the occlusion camera sees", S::Moving_RollingTriggered_Rock0, true, 0, 0, 0, 0, 1},
    };
    models_t const models;
    game::SeasonEnv season;
    game::loose_materials_t const materials = game::MakeLooseMaterials(season);
    math::Camera const camera;
    for (row_t const& r : rows) {
        game::Entity e;
        e.subtype_ = r.sub;
        // The data type has to match the sub-type, as in the bodies made from placed items.
        if (game::IsSliderSubType(r.sub))
            e.data_ = std::make_unique<SliderData>();
        else
            e.data_ = std::make_unique<RollerData>();
        // Declared inside the loop so that nothing from an earlier row is counted.
        game::material_batches_t material;
        game::coloured_batches_t coloured;
        game::occlusion_batches_t occlusion;
        MovingRenderData data;
        // The call fills the local containers through the struct it is given, which is why their
        // sizes can be read afterwards.
        game::AppendLooseObjectDraws(e, r.hidden, models.meshes, materials, 1.0f,
                                     {.occlusion_camera = camera,
                                      .material_batches = material,
                                      .coloured_batches = coloured,
                                      .occlusion_batches = occlusion},
                                     data);
        EXPECT_EQ(data.snow_balls.size(), r.snow_balls) << r.what;
        EXPECT_EQ(data.ice_balls.size(), r.ice_balls) << r.what;
        // Holds for rocks and logs too: they go to the material batches rather than to a ball
        // list.
        EXPECT_TRUE(data.other_balls.empty()) << r.what;
        EXPECT_EQ(material.size(), r.material) << r.what;
        EXPECT_EQ(coloured.size(), r.coloured) << r.what;
        EXPECT_EQ(occlusion.size(), r.occlusion) << r.what;
        // Runs only for the two rows that expect a snowball record: the rolling one with a normal
        // scale of 0.25 and the sliding one with 0.125.
        for (auto const& ball : data.snow_balls) {
            EXPECT_EQ(std::string(ball.normal_texture), "noisy_normals0_rgb") << r.what;
            EXPECT_EQ(ball.normal_scale, game::IsSliderSubType(r.sub) ? 0.125f : 0.25f) << r.what;
            EXPECT_EQ(ball.key.material, materials.snow) << r.what;
        }
    }
}

}  // namespace
