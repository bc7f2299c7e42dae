// The NPC renderer: which kinds are animated and where their models come from, the colour and walk
// cycle of a character, its placement, and what a frame makes of a few characters.

#include "game_src/renderers/npc_renderer.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "game_src/npc/npc_looks.h"
#include "game_src/npc/npc_terrain_fixture.h"
#include "game_src/scene/game_item.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session_fixture.h"
#include "math_src/camera.h"
#include "math_src/capsule.h"

namespace {

using game::EGameItemSub;
using game::ns_entitydata::NPCData;
using V3 = math::Vec3<float>;
using S = EGameItemSub;

// Picks a component by number so that the tests can loop over the axes; 0 is x, 1 is y, and
// whatever else is passed gives z.
float At(V3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Compares all sixteen elements in storage order and goes on after a mismatch, so a transposed
// matrix shows up as a list of failing elements.
void ExpectNear(math::Mat4 const& a, math::Mat4 const& b) {
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << "element " << i;
}

TEST(NPCKinds, AnimatedByNameAndStaticModelFiles) {
    int animated = 0, still = 0;
    // The end-of-pist marker belongs to the NPC base type but is no character, and no entity is
    // made for it, so it counts for neither side.
    for (S const sub : game::GetEntityTypesOfBaseType(game::EGameItemBaseType::NPC))
        if (sub != S::NPC_Control_EndOfPist)
            (game::IsAnimatedNPCSub(sub) ? animated : still) += 1;
    // A kind added to the NPC base type raises one of these two counts, so the numbers have to
    // move with the list of kinds.
    EXPECT_EQ(animated, 6);
    EXPECT_EQ(still, 38);
    EXPECT_TRUE(game::IsAnimatedNPCSub(S::NPC_AnimatedFox0));
    EXPECT_FALSE(game::IsAnimatedNPCSub(S::NPC_StandingMoose0));

    struct Case {
        S sub;
        char const* file;
    };
    // The file names follow no single pattern: most of these carry an npc_ prefix before the
    // kind's name, while the snow groomers take standing_ instead.
    for (Case const c : {Case{S::NPC_Kid, "npc_kid.obj"}, Case{S::NPC_Skier1, "npc_skier1.obj"},
                         Case{S::NPC_SnowGroomer0, "standing_snowgroomer0.obj"},
                         Case{S::NPC_SnowGroomer1, "standing_snowgroomer1.obj"},
                         Case{S::NPC_StandingSkier27, "npc_standingskier27.obj"}})
        EXPECT_EQ(game::NPCStaticModelFile(c.sub), c.file);
}

TEST(NPCTint, TheAnimalsColourVariedOnlyByWhereItIsPlaced) {
    // 0.627451 is 160 / 255. A kind without a colour of its own, such as the kid, has white as its
    // base.
    V3 const base = game::NPCBaseColour(S::NPC_AnimatedBear0);
    EXPECT_NEAR(base.x, 0.627451f, 1e-6f);
    EXPECT_EQ(game::NPCBaseColour(S::NPC_Kid), (V3{1.0f, 1.0f, 1.0f}));

    // The same kind at the same place must give the same tint again, so it can be worked out anew
    // at each edit. The half metre and the millimetre below show that the place is not rounded
    // before it is hashed.
    V3 const a = game::NPCTint(S::NPC_AnimatedBear0, 10.0f, 20.0f);
    EXPECT_EQ(game::NPCTint(S::NPC_AnimatedBear0, 10.0f, 20.0f), a);
    EXPECT_NE(game::NPCTint(S::NPC_AnimatedBear0, 10.0f, 21.0f), a);
    EXPECT_NE(game::NPCTint(S::NPC_AnimatedBear0, 11.0f, 20.0f), a);
    EXPECT_NE(game::NPCTint(S::NPC_AnimatedBear0, 10.5f, 20.0f), a);
    EXPECT_NE(game::NPCTint(S::NPC_AnimatedBear0, 10.0f, 20.001f), a);
    // -0 hashes as 0: the same place.
    EXPECT_EQ(game::NPCTint(S::NPC_AnimatedBear0, -0.0f, 5.0f), game::NPCTint(S::NPC_AnimatedBear0, 0.0f, 5.0f));
    // The variation only brightens: each channel lies between the base and the base plus 0.05. The
    // second place adds a fractional and a negative coordinate.
    for (V3 const t : {a, game::NPCTint(S::NPC_AnimatedBear0, 123.5f, -7.25f)})
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(At(t, i), At(base, i));
            EXPECT_LE(At(t, i), At(base, i) + 0.05f);
        }
}

TEST(NPCWalkPose, FramesSwingThreeTimesPer2PiMetresAndOnlyAnimalsAndTheKidSway) {
    float const quarter = std::numbers::pi_v<float> / 6.0f;  // sin(3 x) = 1
    // One full swing takes 2 pi / 3, about 2.09 m, since sin(3 x) repeats after that distance.
    float const cycle = 2.0f * std::numbers::pi_v<float> / 3.0f;
    struct Case {
        S sub;
        float walked;
        float frame;
        float sway;
    };
    // The frame follows 1 + sin(3 x): 1 at rest, 2 after pi / 6 m and 0 after pi / 2 m, which
    // spans the three key frames 0 to 2. The sway follows the same sine, up to 5 degrees (0.0873
    // rad) for the deer and 2 degrees (0.0349 rad) for the kid. The skier and the moose still get
    // a frame value, but no sway.
    for (Case const c : {Case{S::NPC_AnimatedDeer0, 0.0f, 1.0f, 0.0f},
                         Case{S::NPC_AnimatedDeer0, quarter, 2.0f, 0.08726646f},
                         Case{S::NPC_AnimatedDeer0, 3.0f * quarter, 0.0f, -0.08726646f},
                         Case{S::NPC_AnimatedDeer0, quarter + cycle, 2.0f, 0.08726646f},
                         Case{S::NPC_Kid, quarter, 2.0f, 0.03490658f},
                         Case{S::NPC_Skier0, quarter, 2.0f, 0.0f},
                         Case{S::NPC_StandingMoose0, 3.0f * quarter, 0.0f, 0.0f}}) {
        game::npc_walk_pose_t const p = game::NPCWalkPose(c.sub, c.walked);
        EXPECT_NEAR(p.frame, c.frame, 1e-5f) << int(c.sub) << " " << c.walked;
        EXPECT_NEAR(p.sway, c.sway, 1e-6f) << int(c.sub) << " " << c.walked;
    }
}

TEST(NPCModelMatrix, TurnsTheModelsForwardAxisAlongTheHeadingAndScalesIt) {
    NPCData d;
    d.position_ = {10.0f, 20.0f, 3.0f};
    struct Case {
        float heading;
        float sway;
        V3 model_point;
        V3 world;
    };
    float const half_pi = std::numbers::pi_v<float> / 2.0f;
    // Every model point lies one unit from the origin, so it must land 1.33 m from the position.
    // The rotation is the heading less a quarter turn, because the models look along +y: heading
    // pi turns +y to -x, which gives x = 10 - 1.33 = 8.67. The last case shows that the height is
    // scaled as well.
    for (Case const c : {Case{half_pi, 0.0f, {0, 1, 0}, {10.0f, 21.33f, 3.0f}},        // rotation 0: +y stays +y
                         Case{2.0f * half_pi, 0.0f, {0, 1, 0}, {8.67f, 20.0f, 3.0f}},   // a quarter turn: +y to -x
                         Case{half_pi, half_pi, {0, 1, 0}, {10.0f, 20.0f, 4.33f}},      // sway about x lifts +y
                         Case{half_pi, 0.0f, {0, 0, 1}, {10.0f, 20.0f, 4.33f}}}) {
        d.heading_ = c.heading;
        V3 const p = math::transform_point(game::NPCModelMatrix(d, c.sway), c.model_point);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(At(p, i), At(c.world, i), 1e-4f) << c.heading << " " << c.sway << " axis " << i;
    }
}

// --- A frame of a few characters.

gfx::ObjGroup Part(std::string name, V3 lo, V3 hi) {
    // Only the name and the eight box corners are filled in. The name is what the batch test reads
    // back to tell the body from the visor.
    gfx::ObjGroup part;
    part.name = std::move(name);
    for (auto const& c : math::box_corners(math::box_from_min_max(lo, hi)))
        part.positions.push_back(c);
    return part;
}

// Bounds, capsule and corners all come from the same lo and hi, so they agree with each other.
// Nothing compares them with the parts: the caller must pass a box that encloses every part.
gfx::SubObjVBO Model(std::vector<gfx::ObjGroup> parts, V3 lo, V3 hi) {
    gfx::SubObjVBO m;
    m.bounds = math::box_from_min_max(lo, hi);
    m.capsule = math::BoxToBoundingCapsule(m.bounds);
    for (auto const& c : math::box_corners(m.bounds))
        m.corners.push_back(c);
    m.parts = std::move(parts);
    return m;
}

// Only the bear and the kid get a model. The skier must stay without one, since the tests use it
// for the case of a character that has an entity but is never drawn.
game::npc_models_t Models() {
    game::npc_models_t models;
    models.animated[S::NPC_AnimatedBear0] =
        Model({Part("animation_frame", {-0.5f, -1.0f, 0.0f}, {0.5f, 1.0f, 1.2f})}, {-0.5f, -1.0f, 0.0f},
              {0.5f, 1.0f, 1.2f});
    // The visor reaches y = 0.35, past the body's 0.3, so the bounds of the whole model end at
    // 0.35. AddStandingModel takes the two parts as one model; the batch test expects them to come
    // out as two meshes.
    game::AddStandingModel(models.statics, S::NPC_Kid,
                           Model({Part("body", {-0.3f, -0.3f, 0.0f}, {0.3f, 0.3f, 1.2f}),
                                  Part("window_visor", {-0.1f, 0.3f, 1.0f}, {0.1f, 0.35f, 1.1f})},
                                 {-0.3f, -0.3f, 0.0f}, {0.3f, 0.35f, 1.2f}));
    return models;
}

game::GameItem Item(S sub, V3 at, std::string text = {}) {
    game::GameItem item;
    item.subtype_ = sub;
    item.pos_ = at;
    item.text_ = std::move(text);
    return item;
}

// Runs both halves of the renderer for a handful of characters. The constructor does the edit
// step, which turns items into entities, and Draw does the step of a frame, which turns entity ids
// into instances and batches. Tests change an entity through Data between the two.
class NPCFrame : public ::testing::Test {
protected:
    NPCFrame() {
        // The models have to be set before the edit step, which takes each entity's box and
        // collision shape from them.
        renderer_.SetModels(Models());
        // Two bears at different places give two tints of one kind. The white space around the
        // kid's text must be gone from its label.
        std::vector<game::GameItem> const items{
            Item(S::NPC_AnimatedBear0, {20, 20, 0}), Item(S::NPC_AnimatedBear0, {30, 30, 0}),
            Item(S::NPC_Control_EndOfPist, {35, 35, 0}), Item(S::NPC_Kid, {40, 40, 0}, " \tkid_hello\n"),
            Item(S::NPC_Skier0, {60, 60, 0})};  // no model: an entity, never drawn
        std::vector<game::pending_entity_t> made;
        std::uint64_t cursor = 0;
        // The edit step gets null for the scene, the mesh caches and the saved game, so the items
        // above must be kinds that need none of these.
        game::GameItemRendererParams_Edited params{.height_query = terrain_.proxy,
                                                   .gameitems = items,
                                                   .sceneinfo = nullptr,
                                                   .mesh_caches = nullptr,
                                                   .saved_game = nullptr,
                                                   .entity_tree = tree(),
                                                   .scenedata = nullptr,
                                                   .session_state = session_.state(),
                                                   .new_entities = made,
                                                   .random_cursor = cursor};
        renderer_.doEdited(params);
        // The edit step only fills the list of new entities; they have ids in the tree after this
        // call, so the lists below must be read after it. Tests take bears_[0] for the bear at
        // (20, 20), which relies on the list keeping the order of the items.
        tree().InsertEntities(made);
        bears_ = tree().subtype_list(S::NPC_AnimatedBear0);
        kids_ = tree().subtype_list(S::NPC_Kid);
        skiers_ = tree().subtype_list(S::NPC_Skier0);
    }

    game::EntityTree& tree() { return *session_.immortal().entity_tree_; }
    // Casting to a reference throws std::bad_cast if the entity holds other data, so a wrong id
    // fails the test at once. The result refers to the tree's own data, and writes to it show in
    // the next Draw.
    NPCData& Data(std::uint32_t id) { return dynamic_cast<NPCData&>(*tree().entity(id).data_); }

    // The render data of one frame that draws `visible`, of which `occlusion_only` only casts shadows.
    game::ns_framedata::NPCRenderData const& Draw(std::vector<std::uint32_t> visible,
                                                  std::vector<std::uint32_t> occlusion_only) {
        // The batches are emptied here, but data_ goes in as the last call left it, so a second
        // Draw shows whether the renderer clears its own lists.
        auto frame = session_.Frame(1.0f);
        materials_.clear();
        occlusion_.clear();
        // The call needs somewhere to put these outputs too; no test looks at them, and they are
        // dropped on return.
        game::coloured_batches_t coloured;
        game::named_quad_batches_t quads, beams;
        game::layers_t layers;
        game::meshid_batches_t meshids;
        math::Camera const camera;
        game::GameItemRendererParams_CreateRenderData params{.visible = visible,
                                                             .occlusion_only = occlusion_only,
                                                             .sessioninfo = frame->info,
                                                             .occlusion_camera = camera,
                                                             .renderdata = data_,
                                                             .material_batches = materials_,
                                                             .coloured_batches = coloured,
                                                             .occlusion_batches = occlusion_,
                                                             .quad_batches = quads,
                                                             .beam_batches = beams,
                                                             .layers = layers,
                                                             .meshid_batches = meshids,
                                                             .entities = tree().entities()};
        renderer_.doCreateRenderData(params);
        // This refers into data_, which the next Draw fills again. Read a result before drawing
        // once more, because earlier references then see the new frame.
        return boost::any_cast<game::ns_framedata::NPCRenderData const&>(data_);
    }

    // Gives 0 both for a kind that is not listed and for one whose list is empty. The tests need
    // that, as kinds stay listed from frame to frame.
    static std::size_t Count(game::sorted_batches_t<S, game::ns_framedata::NPCInstanceLists> const& map, S sub) {
        for (auto const& [key, lists] : map)
            if (key == sub)
                return lists.size();
        return 0;
    }

    test::SessionFixture session_;
    test::slope_terrain terrain_;
    game::NPCRenderer renderer_;
    // Members are initialised in the order they are declared, so renderer_ has to stay above this
    // line.
    boost::any data_ = renderer_.doConstructRenderData();
    game::material_batches_t materials_;
    game::occlusion_batches_t occlusion_;
    std::vector<std::uint32_t> bears_, kids_, skiers_;
};

TEST_F(NPCFrame, EditMakesOneEntityPerCharacterWithItsColourLabelAndModelBox) {
    ASSERT_EQ(bears_.size(), 2u);
    ASSERT_EQ(kids_.size(), 1u);
    // The skier has no model and gets its entity all the same.
    ASSERT_EQ(skiers_.size(), 1u);
    EXPECT_TRUE(tree().subtype_list(S::NPC_Control_EndOfPist).empty());
    EXPECT_EQ(Data(kids_[0]).label_key_, "kid_hello");
    EXPECT_EQ(Data(bears_[0]).tint_, game::NPCTint(S::NPC_AnimatedBear0, 20.0f, 20.0f));
    EXPECT_NE(Data(bears_[0]).tint_, Data(bears_[1]).tint_);
    // The bear stands on the flat snow at its place, as tall as its figure is drawn (the model x 1.33),
    // and collides with that shape; the skier has no model and keeps its kind's box.
    math::BoundingBox const& box = tree().entity(bears_[0]).box_;
    // The model is 1.2 high, so the box ends at 1.2 x 1.33 = 1.596 m. Height and centre do not
    // depend on the heading, because the bear's box is symmetric about its origin; width and depth
    // would, and are not compared.
    EXPECT_NEAR(box.min.z, 0.0f, 1e-4f);
    EXPECT_NEAR(box.max.z, 1.2f * 1.33f, 1e-4f);
    EXPECT_NEAR(box.centre.x, 20.0f, 1e-4f);
    ASSERT_TRUE(Data(bears_[0]).body_model_);
    // The scale is the same along all axes, so the capsule's radius grows by the same 1.33.
    EXPECT_NEAR(Data(bears_[0]).body_model_->capsule.radius,
                math::BoxToBoundingCapsule(renderer_.models().animated.at(S::NPC_AnimatedBear0).bounds).radius * 1.33f,
                1e-4f);
    EXPECT_FALSE(Data(skiers_[0]).body_model_);
}

TEST_F(NPCFrame, AnimalsBecomeInstancesAndOtherCharactersMaterialBatches) {
    // The second bear is in both lists: being in shadow_only takes it out of the main instances
    // but keeps its shadow.
    std::vector<std::uint32_t> visible{bears_[0], bears_[1], kids_[0], skiers_[0]};
    std::vector<std::uint32_t> shadow_only{bears_[1]};
    std::sort(shadow_only.begin(), shadow_only.end());
    auto const& data = Draw(visible, shadow_only);

    // Both bears cast shadows, only the first is drawn; standing still, at key frame 1.
    EXPECT_EQ(Count(data.main_instances_, S::NPC_AnimatedBear0), 1u);
    EXPECT_EQ(Count(data.occlusion_instances_, S::NPC_AnimatedBear0), 2u);
    ASSERT_EQ(data.main_instances_.size(), 1u);
    auto const& drawn = data.main_instances_[0].second;
    EXPECT_EQ(drawn.frame_values_, std::vector<float>{1.0f});
    EXPECT_EQ(drawn.instance_colors_, std::vector<V3>{Data(bears_[0]).tint_});
    ASSERT_EQ(drawn.model_records_.size(), 1u);
    // The instance records hold the matrix transposed, so the expected one is transposed before
    // the comparison. The sway is 0 for a bear that has walked no distance.
    ExpectNear(drawn.model_records_.models[0], math::mat4_transpose(game::NPCModelMatrix(Data(bears_[0]), 0.0f)));
    // Two bears share one mesh entry, and it points at the renderer's own model, not at a copy, so
    // that model must outlive the frame's data.
    ASSERT_EQ(data.animated_meshes_.size(), 1u);
    EXPECT_EQ(data.animated_meshes_[0].first, S::NPC_AnimatedBear0);
    EXPECT_EQ(data.AnimatedMesh(S::NPC_AnimatedBear0), &renderer_.models().animated.at(S::NPC_AnimatedBear0));

    // The kid: its body without the visor in the early batches, the visor as glass, one shadow.
    std::map<std::string, std::size_t> batches;
    // The cast is unchecked and holds only while these batches point at a SubObjVBO. Sizes are
    // added up per name, so a character drawn twice would show as 2.
    for (auto const& [key, list] : materials_) {
        auto const* mesh = static_cast<gfx::SubObjVBO const*>(key.mesh);
        batches[mesh->parts.at(0).name + (key.opaque == 0 ? " glass" : " early")] += list.size();
    }
    // Comparing the whole map also proves that neither the bears nor the skier without a model
    // left a material batch.
    EXPECT_EQ(batches, (std::map<std::string, std::size_t>{{"body early", 1}, {"window_visor glass", 1}}));
    ASSERT_EQ(occlusion_.size(), 1u);
    EXPECT_EQ(occlusion_[0].second.size(), 1u);

    // A hidden character makes nothing; the next frame empties the lists and keeps the kinds.
    Data(bears_[0]).active_ = 0.0f;
    Data(kids_[0]).active_ = 0.0f;
    // The hidden two are still in the visible list, so it is the renderer that must skip them.
    // With nothing marked as shadow only, the second bear now joins the main instances.
    auto const& next = Draw(visible, {});
    EXPECT_EQ(Count(next.main_instances_, S::NPC_AnimatedBear0), 1u);  // the second bear, now drawn
    // The hidden bear loses its shadow too, not just its picture.
    EXPECT_EQ(Count(next.occlusion_instances_, S::NPC_AnimatedBear0), 1u);
    EXPECT_EQ(next.main_instances_[0].second.instance_colors_, std::vector<V3>{Data(bears_[1]).tint_});
    EXPECT_TRUE(materials_.empty());
    EXPECT_TRUE(occlusion_.empty());
}

TEST_F(NPCFrame, AWalkingAnimalStepsThroughItsKeyFrames) {
    NPCData& bear = Data(bears_[0]);
    // pi / 2 m gives 1 + sin(3 pi / 2) = 0, the first key frame, and a sway of -5 degrees. The
    // distance is written straight into the entity's data, so no world update is needed before the
    // draw.
    bear.distance_travelled_ = std::numbers::pi_v<float> / 2.0f;  // sin(3 x) = -1
    auto const& data = Draw({bears_[0]}, {});
    ASSERT_EQ(data.main_instances_.size(), 1u);
    EXPECT_NEAR(data.main_instances_[0].second.frame_values_.at(0), 0.0f, 1e-6f);
    ExpectNear(data.main_instances_[0].second.model_records_.models.at(0),
               math::mat4_transpose(game::NPCModelMatrix(bear, -0.08726646f)));
}

}  // namespace
