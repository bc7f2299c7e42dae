// The various renderer over small scenes: the bodies a scene load makes of the collectables, the fog
// and the orange pads (with the cells and the snapping the pads use), the star directions, which gift
// spots start taken, where a fog cloud's shadow falls, and what a frame draws of them.

#include "game_src/renderers/various_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game_src/camera/camera_update.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/render_frame.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_state.h"
#include "game_src/session_fixture.h"
#include "game_src/world/various_data.h"
#include "kestel_src/input_state.h"

namespace {

using game::EGameItemSub;
using S = game::EGameItemSub;
using V3 = math::Vec3<float>;
using V4 = math::Vec4<float>;
namespace ed = game::ns_entitydata;

// A model of one part whose vertices span the box.
gfx::SubObjVBO Box(V3 lo, V3 hi) {
    gfx::SubObjVBO m;
    m.bounds = math::box_from_min_max(lo, hi);
    for (auto const& c : math::box_corners(m.bounds))
        m.corners.push_back(c);
    m.capsule = math::BoxToBoundingCapsule(m.bounds);
    m.parts.push_back({});
    return m;
}

game::GameItem Item(S sub, V3 at, float scale = 1.0f) {
    game::GameItem item;
    item.subtype_ = sub;
    item.pos_ = at;
    item.scale_ = {scale, scale, scale};
    return item;
}

game::ns_sceneinfo_types::TreeInfo Tree(V3 at, float turn) {
    game::ns_sceneinfo_types::TreeInfo tree;
    tree.position_ = at;
    tree.yaw_ = math::mat4_rotation_z(turn);
    tree.transform_ = tree.yaw_;
    return tree;
}

V3 Translation(math::Mat4 const& m) { return {m.m[3], m.m[7], m.m[11]}; }

// ---- Cells, directions, gifts and shadows

TEST(VariousSnapCell, CoordinatesAreRoundedHalfAwayFromZeroThenDividedByThreeTowardsZero) {
    struct case_t {
        float v;
        std::int32_t cell;
    };
    for (case_t const c : std::vector<case_t>{{0.0f, 0},
                                              {2.4f, 0},
                                              {-2.4f, 0},
                                              {2.5f, 1},  // rounds to 3
                                              {2.6f, 1},
                                              {-2.6f, -1},
                                              {5.4f, 1},
                                              {5.5f, 2},
                                              {-5.5f, -2},
                                              {-300.2f, -100}}) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(game::SnapGridCell(c.v, 0.0f).x, c.cell);
        EXPECT_EQ(game::SnapGridCell(0.0f, c.v).y, c.cell);
    }
}

TEST(VariousStarDirection, NeighboursGiveTheDirectionOneSidedAtTheEnds) {
    std::vector<V4> const run{{0, 0, 10, 1}, {0, 10, 10, 1}, {10, 10, 10, 1}};
    struct case_t {
        std::vector<V4> stars;
        std::size_t index;
        V3 direction;
    };
    float const h = std::sqrt(0.5f);
    for (case_t const& c : std::vector<case_t>{
             {{{4, 5, 6, 1}}, 0, {0, 1, 0}},                  // a group of one star
             {{{4, 5, 6, 1}, {4, 5, 6, 2}}, 1, {0, 1, 0}},    // neighbours in one place
             {run, 0, {0, 1, 0}},                            // first: towards the second
             {run, 1, {h, h, 0}},                            // middle: from the one before to the one after
             {run, 2, {1, 0, 0}}}) {                          // last: from the one before
        SCOPED_TRACE(c.index);
        V3 const d = game::StarDirection(c.stars, c.index);
        EXPECT_NEAR(d.x, c.direction.x, 1e-5f);
        EXPECT_NEAR(d.y, c.direction.y, 1e-5f);
        EXPECT_NEAR(d.z, c.direction.z, 1e-5f);
    }
}

TEST(VariousGiftSpots, ASpotStartsTakenNearATakenGiftOrOnceEveryItemIsOwned) {
    V3 const spot{100, 100, 5};
    game::SavedGameHolder fresh;
    EXPECT_FALSE(game::GiftSpotCollected(nullptr, spot));
    EXPECT_FALSE(game::GiftSpotCollected(&fresh, spot));

    game::SavedGameHolder near;
    near.InsertInventoryItem("minimap", V3{103.9f, 100, 5});
    EXPECT_TRUE(game::GiftSpotCollected(&near, spot));
    game::SavedGameHolder beyond;
    beyond.InsertInventoryItem("minimap", V3{100, 95.9f, 5});
    EXPECT_FALSE(game::GiftSpotCollected(&beyond, spot));

    game::SavedGameHolder all;
    for (char const* name : {"skis_dir", "minimap", "backpack", "snowboard_dir", "telescope", "replay_cam",
                             "flowometer", "snowboard_twintip", "skis_twintip", "snowglobe", "camera_distance", "zen",
                             "multiplayer"})
        all.InsertInventoryItem(name);
    EXPECT_FALSE(game::GiftSpotCollected(&all, spot));  // one item still to give
    all.InsertInventoryItem("go_to_skins");
    EXPECT_TRUE(game::GiftSpotCollected(&all, spot));
}

// Without a terrain the ground is flat at height 0.
TEST(VariousFogShadow, TheShadowLies1Point5MetresAboveTheGroundTowardsTheSunOrStaysAtTheCloud) {
    game::SceneProxy const flat;
    V3 const cloud{50, 50, 10};
    float const k = std::sqrt(0.5f);
    struct case_t {
        char const* what;
        V3 sun;
        V3 shadow;
        float tolerance;
    };
    for (case_t const& c : std::vector<case_t>{
             {"sun overhead", {0, 0, 1}, {50, 50, 1.5f}, 0.06f},
             {"sun at 45 degrees", {k, 0, k}, {50 - 10 + 1.5f * k, 50, 1.5f * k}, 0.06f},
             {"sun on the horizon", {1, 0, 0}, cloud, 0.0f},
             {"sun below the horizon", {0, k, -k}, cloud, 0.0f},
             // So low that the march would take millions of steps to reach the ground.
             {"sun a hair above the horizon", {1, 0, 1e-6f}, cloud, 0.0f}}) {
        SCOPED_TRACE(c.what);
        V3 const shadow = game::FogShadowPosition(flat, cloud, c.sun);
        EXPECT_NEAR(shadow.x, c.shadow.x, c.tolerance);
        EXPECT_NEAR(shadow.y, c.shadow.y, c.tolerance);
        EXPECT_NEAR(shadow.z, c.shadow.z, c.tolerance);
    }
}

// ---- Orange pads

struct bag_scene_t {
    game::ns_scene::SceneInfo info;
    game::EntityTree tree{-1000.0f, -1000.0f, 1000.0f, 1000.0f};
    gfx::SubObjVBO model = Box({-0.4f, -0.4f, 0.0f}, {0.4f, 0.4f, 1.8f});
};

TEST(VariousOrangeBags, ABagSnapsToTheNearestTreeOrPoleWithinTenMetres) {
    struct case_t {
        char const* what;
        V3 bag;
        bool made;
        V3 at;
        bool on_tree;
    };
    // Trees at the origin and at (20, 0), both turned a quarter; a lift whose middle pole stands at
    // (30, 0), so (25, 0) lies as far from the second tree as from the pole.
    for (case_t const& c : std::vector<case_t>{
             {"9.99 m from the tree", {9.99f, 0, 0}, true, {0, 0, 0}, true},
             {"10 m from the tree", {0, 10, 0}, false, {}, false},
             {"beside the pole", {31, 1, 0}, true, {30, 0, 0}, false},
             {"as far from a tree as from the pole", {25, 0, 0}, true, {20, 0, 0}, true},
             {"far from both", {60, 60, 0}, false, {}, false}}) {
        SCOPED_TRACE(c.what);
        bag_scene_t s;
        s.info.trees_ = {Tree({0, 0, 0}, 1.5707964f), Tree({20, 0, 0}, 1.5707964f)};
        game::ns_sceneinfo_types::LiftInfo lift;
        lift.linear_curve_ = {{30, -100, 0}, {30, 0, 0}, {30, 100, 0}};
        lift.up_vectors_ = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        s.info.lifts_.push_back(lift);
        game::GameItem const bag = Item(S::Various_OrangeBag0, c.bag, 2.0f);
        std::vector<game::GameItem const*> const items{&bag};
        std::array const kinds{game::SnapSource::Trees, game::SnapSource::LiftPoles};
        std::vector<std::uint32_t> const made =
            game::VariousRenderer::BuildSpatialGrid(s.model, &s.info, items, kinds, s.tree, 1.0f);
        ASSERT_EQ(made.size(), c.made ? 1u : 0u);
        if (!c.made)
            continue;
        game::Entity const& body = s.tree.entity(made[0]);
        EXPECT_EQ(body.subtype_, S::Various_OrangeBag0);
        EXPECT_EQ(body.data_, nullptr);
        ASSERT_TRUE(body.transform_);
        math::Mat4 const& m = *body.transform_;
        V3 const at = Translation(m);
        EXPECT_NEAR(at.x, c.at.x, 1e-4f);
        EXPECT_NEAR(at.y, c.at.y, 1e-4f);
        // On a tree the pad takes the tree's quarter turn: its x axis runs along world y; on a pole it
        // stands unturned. Either way it is scaled by the bag's scale.
        V3 const x_axis{m.m[0], m.m[4], m.m[8]};
        EXPECT_NEAR(x_axis.x, c.on_tree ? 0.0f : 2.0f, 1e-4f);
        EXPECT_NEAR(x_axis.y, c.on_tree ? 2.0f : 0.0f, 1e-4f);
        EXPECT_NEAR(body.box_.max.z, 3.6f, 1e-4f);
    }
}

TEST(VariousOrangeBags, NothingToSnapToMakesNoBagsAndLampPostsGetHalfScalePads) {
    bag_scene_t s;
    game::GameItem const bag = Item(S::Various_OrangeBag0, {1, 1, 0});
    std::vector<game::GameItem const*> const items{&bag};
    std::array const all{game::SnapSource::Trees, game::SnapSource::LiftPoles, game::SnapSource::LampPosts};
    EXPECT_TRUE(game::VariousRenderer::BuildSpatialGrid(s.model, &s.info, items, all, s.tree, 1.0f).empty());
    EXPECT_TRUE(game::VariousRenderer::BuildSpatialGrid(s.model, nullptr, items, all, s.tree, 1.0f).empty());

    // A lamp post's pad sits on the lamp post at half its scale; trees are not asked for.
    s.info.lamp_segments_ = {{{40, 40, 3}, {40, 40, 4}}, {{40, 40, 3}, {40, 40, 4}}};
    s.info.trees_ = {Tree({40, 40, 3}, 0.0f)};
    game::GameItem const lamp = Item(S::Standing_Lyktstolpe0, {40, 40, 3}, 3.0f);
    std::vector<game::GameItem const*> const lamps{&lamp};
    std::array const lamp_kind{game::SnapSource::LampPosts};
    std::vector<std::uint32_t> const made =
        game::VariousRenderer::BuildSpatialGrid(s.model, &s.info, lamps, lamp_kind, s.tree, 0.5f);
    ASSERT_EQ(made.size(), 1u);
    math::Mat4 const& m = *s.tree.entity(made[0]).transform_;
    EXPECT_FLOAT_EQ(m.m[0], 1.5f);
    EXPECT_FLOAT_EQ(m.m[10], 1.5f);
    EXPECT_FLOAT_EQ(Translation(m).z, 3.0f);
}

// ---- A scene load

// Three ski passes (one caught), two star groups of three stars and one star, two gift spots, two fog
// clouds and three orange bags of which two are near a tree; one lamp post.
struct VariousScene : ::testing::Test {
    game::ns_scene::SceneInfo info;
    std::vector<game::GameItem> own;    // the renderer's items
    std::vector<game::GameItem> every;  // the scene's whole list
    game::SceneProxy terrain;

    void SetUp() override {
        info.skipasses_ = {{.pos_ = {0, 40, 1}, .name_ = "Summit Pass", .text_ = "Summit"},
                           {.pos_ = {10, 40, 1}, .name_ = "Bowl Pass", .text_ = "Bowl"},
                           {.pos_ = {20, 40, 1}, .name_ = "Lake Pass", .text_ = "Lake"}};
        info.stargroups_.push_back({.stars_ = {{0, 80, 2, 1}, {0, 70, 2, 1}, {0, 60, 2, 6}}, .name_ = "Wall Stars"});
        info.stargroups_.push_back({.stars_ = {{30, 80, 2, 1}}, .name_ = "Lone Star"});
        info.inventory_spots_ = {{.pos_ = {-20, 0, 0}}, {.pos_ = {-40, 0, 0}}};
        info.trees_ = {Tree({50, 50, 0}, 0.0f)};
        info.lamp_segments_ = {{{60, 0, 0}, {60, 0, 1}}};
        own = {Item(S::Various_Fog0, {0, -30, 5}, 8.0f), Item(S::Various_Fog0, {0, -90, 5}, 8.0f),
               Item(S::Various_Star0, {0, 40, 1}), Item(S::Various_OrangeBag0, {52, 50, 0})};
        every = own;
        for (V3 const at : {V3{48, 51, 0}, V3{200, 200, 0}})
            every.push_back(Item(S::Various_OrangeBag0, at));
        every.push_back(Item(S::Standing_Lyktstolpe0, {60, 0, 0}));
        terrain.items_ = &every;
        terrain.scene_info_ = &info;
        terrain.sun_dir_ = {0, 0, 1};
    }

    void Load(game::VariousRenderer& renderer, game::EntityTree& tree, game::SessionState& state,
              game::SavedGameHolder const* saved) {
        renderer.data().skipass_model_ = Box({-0.3f, -0.02f, -0.2f}, {0.3f, 0.02f, 0.6f});
        renderer.data().stargroup_models_ = {Box({-1, -0.1f, -1}, {1, 0.1f, 1}), Box({-1, -0.05f, -1}, {1, 0.05f, 1})};
        renderer.data().orangebag_model_ = Box({-0.4f, -0.4f, 0}, {0.4f, 0.4f, 1.8f});
        renderer.data().inventoryitem_model_ = Box({-0.3f, -0.3f, 0}, {0.3f, 0.3f, 1.5f});
        std::vector<game::pending_entity_t> pending;
        std::uint64_t cursor = 0;
        game::GameItemRendererParams_Edited params{.height_query = terrain,
                                                   .gameitems = own,
                                                   .sceneinfo = &info,
                                                   .mesh_caches = nullptr,
                                                   .saved_game = saved,
                                                   .entity_tree = tree,
                                                   .scenedata = nullptr,
                                                   .session_state = state,
                                                   .new_entities = pending,
                                                   .random_cursor = cursor};
        renderer.doEdited(params);
        EXPECT_TRUE(pending.empty());  // every body goes straight into the tree
    }
};

TEST_F(VariousScene, ALoadMakesOneBodyPerPassStarGiftCloudAndSnappedPad) {
    game::VariousRenderer renderer;
    game::EntityTree tree{-1000.0f, -1000.0f, 1000.0f, 1000.0f};
    game::SessionState state;
    game::SavedGameHolder saved;
    saved.InsertInventoryItem("minimap", V3{-41, 1, 0});
    Load(renderer, tree, state, &saved);

    std::map<S, std::size_t> const expected{
        {S::Various_Star0, 3},          // every pass, whatever its item list says
        {S::Various_StarGroup0, 4},     // every star of both groups
        {S::Various_InventoryItem, 2},
        {S::Various_Fog0, 2},
        {S::Various_OrangeBag0, 3},     // two on the tree, one on the lamp post; the far one none
        {S::Various_Light_Proxy, 1},    // the lamp post's beam
        {S::Various_HangingLightLine_Proxy, 0}};
    std::size_t total = 0;
    for (auto const& [sub, count] : expected) {
        EXPECT_EQ(tree.subtype_list(sub).size(), count) << game::GetEntityTypeNames()[game::to_index(sub)];
        total += count;
    }
    EXPECT_EQ(tree.entity_count(), total);

    // The payloads: passes by name with no collect time, stars with their group and index, gifts taken
    // only near the taken one.
    std::vector<std::string> names;
    for (std::uint32_t id : tree.subtype_list(S::Various_Star0)) {
        auto const& pass = dynamic_cast<ed::Various_Star0_Data const&>(*tree.entity(id).data_);
        names.push_back(pass.name);
        EXPECT_FALSE(pass.collect_time);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Summit Pass", "Bowl Pass", "Lake Pass"}));
    std::vector<std::pair<std::uint64_t, std::uint64_t>> stars;
    for (std::uint32_t id : tree.subtype_list(S::Various_StarGroup0)) {
        auto const& star = dynamic_cast<ed::Various_StarGroupData const&>(*tree.entity(id).data_);
        stars.push_back({star.group_index, star.star_index});
    }
    EXPECT_EQ(stars, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 0}, {0, 1}, {0, 2}, {1, 0}}));
    std::vector<bool> collected;
    for (std::uint32_t id : tree.subtype_list(S::Various_InventoryItem))
        collected.push_back(dynamic_cast<ed::InventoryItem_Data const&>(*tree.entity(id).data_).collected);
    EXPECT_EQ(collected, (std::vector<bool>{false, true}));

    // A cloud's box spans its scale; its shadow lies on the flat ground under the overhead sun.
    std::uint32_t const cloud = tree.subtype_list(S::Various_Fog0).at(0);
    auto const& fog = dynamic_cast<ed::Various_Fog0_Data const&>(*tree.entity(cloud).data_);
    EXPECT_NEAR(tree.entity(cloud).box_.max.x - tree.entity(cloud).box_.min.x, 8.0f, 1e-4f);
    EXPECT_NEAR(fog.shadow.position.z, 1.5f, 0.06f);
    EXPECT_GE(fog.brightness, 0.95f);
    EXPECT_LT(fog.brightness, 1.05f);
}

// ---- A frame

struct VariousFrame : VariousScene {
    test::SessionFixture s;
    game::VariousRenderer* renderer = nullptr;
    std::unique_ptr<game::FrameInfo> frame = std::make_unique<game::FrameInfo>();

    void SetUp() override {
        VariousScene::SetUp();
        auto r = std::make_unique<game::VariousRenderer>();
        renderer = r.get();
        s.immortal().item_renderers_.push_back(std::move(r));
        // South of everything, looking north over the passes, the stars and the clouds.
        s.immortal().camera_ = game::MakePerspectiveCamera(60.0f, 1000.0f, 600.0f, 0.5f, 500.0f, {0, -150, 30},
                                                           {0, 40, 0}, {0, 0, 1});
        s.immortal().scene_info_ = std::make_unique<game::ns_scene::SceneInfo>(info);
        s.immortal().current_scene_ = std::make_unique<game::SceneHeader>("Test Alp");
        Load(*renderer, *s.immortal().entity_tree_, s.state(), nullptr);
    }

    game::ns_framedata::VariousRenderData const& Run(float time) {
        kestel::input_state const input;
        frame = std::make_unique<game::FrameInfo>();
        s.Frame(time);
        game::CreateFrameRenderData(s.context(), *frame, time, 1.0f / 60.0f, input);
        auto const* data = game::VariousRenderer::RenderDataIn(*frame, game::EGameItemBaseType::Various);
        EXPECT_NE(data, nullptr);
        return *data;
    }

    // Instances of `mesh`, by the key's first-group byte.
    std::map<int, std::size_t> Instances(gfx::SubObjVBO const& mesh) const {
        std::map<int, std::size_t> out;
        for (auto const& [key, instances] : frame->material_batches_)
            if (key.mesh == &mesh && instances.size() != 0)
                out[key.first_group] += instances.size();
        return out;
    }

    std::size_t Quads() const {
        std::size_t n = 0;
        for (game::NamedQuadBatch const& batch : frame->quad_batches_)
            n += batch.positions.size();
        return n;
    }
};

TEST_F(VariousFrame, PassesStarsGiftsPadsAndCloudsAreDrawnAndCaughtPassesTurnTranslucent) {
    game::VariousRendererData const& d = renderer->data();
    game::ns_framedata::VariousRenderData const& data = Run(1.0f);
    // Three uncaught passes, each with its eight sparks; the first star of each group, with six glow
    // edges; both gifts (no saved game: none taken); the two pads near the tree and the lamp post's.
    EXPECT_EQ(Instances(d.skipass_model_), (std::map<int, std::size_t>{{1, 3}}));
    EXPECT_EQ(Instances(d.stargroup_models_.front()), (std::map<int, std::size_t>{{1, 2}}));
    EXPECT_EQ(Instances(d.inventoryitem_model_), (std::map<int, std::size_t>{{1, 2}}));
    EXPECT_EQ(Instances(d.orangebag_model_), (std::map<int, std::size_t>{{1, 3}}));
    EXPECT_EQ(Quads(), 3u * 8u + 2u * 6u + 1u);  // and the lamp post's beam

    // Both clouds and both shadows, farthest from the camera (at y = -150) first: the cloud at y = -30
    // before the one at y = -90.
    ASSERT_EQ(data.clouds.size(), 2u);
    ASSERT_EQ(data.shadows.size(), 2u);
    EXPECT_EQ(data.cloud_brightness.size(), 2u);
    EXPECT_FLOAT_EQ(data.clouds.models[0].m[13], -30.0f);  // transposed: the translation's y
    EXPECT_FLOAT_EQ(data.clouds.models[1].m[13], -90.0f);

    // A caught pass is drawn in the late, blended group, without sparks or an occluder.
    game::immortal_data_t& immortal = s.immortal();
    s.context().saved_game_.InsertCollectedEntity(*immortal.current_scene_, *immortal.scene_info_, "Bowl Pass");
    Run(2.0f);
    EXPECT_EQ(Instances(d.skipass_model_), (std::map<int, std::size_t>{{0, 1}, {1, 2}}));
    EXPECT_EQ(Quads(), 2u * 8u + 2u * 6u + 1u);
}

TEST_F(VariousFrame, DuringAChallengeOnlyPadsAndCloudsAreDrawn) {
    game::GameEvent start;
    game::MakeEventChallengeStarted(start, 0, 0, 1, 0, 1.0f, {}, {});
    s.history().PushEvent(std::move(start));
    game::VariousRendererData const& d = renderer->data();
    game::ns_framedata::VariousRenderData const& data = Run(1.5f);
    EXPECT_TRUE(Instances(d.skipass_model_).empty());
    EXPECT_TRUE(Instances(d.stargroup_models_.front()).empty());
    EXPECT_TRUE(Instances(d.inventoryitem_model_).empty());
    EXPECT_EQ(Quads(), 1u);  // the lamp post's beam: lights still glow
    EXPECT_EQ(Instances(d.orangebag_model_), (std::map<int, std::size_t>{{1, 3}}));
    EXPECT_EQ(data.clouds.size(), 2u);
}

// The first pass ("Summit Pass", at z = 1) taken at t = 10 and the first gift (at z = 0) at t = 20:
// where and how large each is drawn as time goes on. The model matrices are stored transposed: the
// translation's z is element 14, the x axis's length the size.
TEST_F(VariousFrame, ATakenPassRisesAndShrinksAwayAndATakenGiftSwellsAndGoesAfterFourSeconds) {
    game::EntityTree& tree = *s.immortal().entity_tree_;
    std::uint32_t const pass = tree.subtype_list(S::Various_Star0).front();
    dynamic_cast<ed::Various_Star0_Data&>(*tree.entity(pass).data_).collect_time = 10.0f;
    std::uint32_t const gift = tree.subtype_list(S::Various_InventoryItem).front();
    auto& taken = dynamic_cast<ed::InventoryItem_Data&>(*tree.entity(gift).data_);
    taken.collected = true;
    taken.collect_time = 20.0f;

    struct case_t {
        float t;
        gfx::SubObjVBO const game::VariousRendererData::*model;
        V3 position;  // of the drawn instance nearest this x; none drawn when z is NaN
        float size;
    };
    float const none = std::nanf("");
    auto const pass_model = &game::VariousRendererData::skipass_model_;
    auto const gift_model = &game::VariousRendererData::inventoryitem_model_;
    for (case_t const& c : std::vector<case_t>{
             {10.0f, pass_model, {0, 40, 1}, 1.0f},     // just taken: full size, spinning faster
             {10.15f, pass_model, {0, 40, 4}, 0.95f},   // at the top of its hop
             {10.3f, pass_model, {0, 40, 1}, 0.9f},     // back down
             {12.5f, pass_model, {0, 40, 1}, 1.0f / 6.0f},
             {12.98f, pass_model, {0, 40, none}, 0.0f},  // shrunk to nothing
             {19.0f, gift_model, {-20, 0, 0}, 2.0f},     // taken in the future: full size
             {20.25f, gift_model, {-20, 0, 0.8333f}, 4.0f},
             {22.0f, gift_model, {-20, 0, 0.6667f}, 2.18f},  // shrinking, sinking back
             {24.5f, gift_model, {-20, 0, none}, 0.0f}}) {  // 4 s after it was taken
        SCOPED_TRACE(c.t);
        Run(c.t);
        gfx::SubObjVBO const& model = renderer->data().*c.model;
        std::optional<math::Mat4> drawn;
        for (auto const& [key, instances] : frame->material_batches_)
            if (key.mesh == &model)
                for (math::Mat4 const& m : instances.models)
                    if (std::abs(m.m[12] - c.position.x) < 1e-3f)
                        drawn = m;
        if (std::isnan(c.position.z)) {
            EXPECT_FALSE(drawn);
            continue;
        }
        ASSERT_TRUE(drawn);
        EXPECT_NEAR(drawn->m[13], c.position.y, 1e-3f);
        EXPECT_NEAR(drawn->m[14], c.position.z, 1e-3f);
        EXPECT_NEAR(std::hypot(drawn->m[0], drawn->m[1], drawn->m[2]), c.size, 2e-3f);
    }
}

// The stars at (0, 80), (0, 70) and (0, 60) of "Wall Stars" (radii 1, 1 and 6) and (30, 80) of "Lone
// Star": which rings a frame at t = 5 draws, by their y (and x for the lone star), at what size.
TEST_F(VariousFrame, WithoutARunOnlyFirstStarsShowDuringARunTheWholeGroupWithCaughtStarsShrunk) {
    struct case_t {
        char const* what;
        game::star_group_state_t run;
        std::map<std::pair<float, float>, float> sizes;  // (x, y) -> drawn radius
    };
    for (case_t const& c : std::vector<case_t>{
             {"no run", {}, {{{0, 80}, 1.0f}, {{30, 80}, 1.0f}}},
             {"one star caught 0.1 s ago",
              {.group = 0, .in_progress = true, .next_star = 1, .last_star_time = 4.9f},
              {{{0, 80}, 0.5625f}, {{0, 70}, 1.0f}, {{0, 60}, 6.0f}}},
             {"two stars caught",
              {.group = 0, .in_progress = true, .next_star = 2, .last_star_time = 4.0f},
              {{{0, 80}, 0.125f}, {{0, 70}, 0.125f}, {{0, 60}, 6.0f}}},
             {"the lone star's run ended 0.1 s ago",
              {.group = 1, .in_progress = false, .next_star = 1, .last_star_time = 4.9f, .ended_time = 4.9f},
              {{{0, 80}, 0.5625f}, {{30, 80}, 0.5625f}}}}) {
        SCOPED_TRACE(c.what);
        s.state().star_group_ = c.run;
        Run(5.0f);
        std::map<std::pair<float, float>, float> drawn;
        std::size_t large = 0;  // rings of radius 5 m or more use the large ring
        for (auto const& [key, instances] : frame->material_batches_)
            if (key.mesh == &renderer->data().stargroup_models_.front() ||
                key.mesh == &renderer->data().stargroup_models_.back())
                for (math::Mat4 const& m : instances.models) {
                    drawn[{std::round(m.m[12]), std::round(m.m[13])}] = std::hypot(m.m[0], m.m[1], m.m[2]);
                    large += key.mesh == &renderer->data().stargroup_models_.back() ? 1 : 0;
                }
        ASSERT_EQ(drawn.size(), c.sizes.size());
        EXPECT_EQ(large, c.sizes.contains({0.0f, 60.0f}) ? 1u : 0u);
        for (auto const& [at, size] : c.sizes) {
            ASSERT_TRUE(drawn.contains(at)) << at.first << " " << at.second;
            EXPECT_NEAR(drawn.at(at), size, 1e-3f) << at.first << " " << at.second;
        }
    }
}

}  // namespace
