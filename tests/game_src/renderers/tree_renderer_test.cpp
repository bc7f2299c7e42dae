/*
 * Exercises the tree drawing with small box models made in memory, so no model file is needed.
 * `meshes_fixture_t` loads these models, `Placement` makes scene entries, and `BuildTreeBodies`
 * turns the entries into bodies of an `EntityTree`. For the frame tests, `frame_fixture_t` hands
 * chosen body ids to `FillTreeRenderData` and reads back matrices, colours, shadow lists and beam
 * quads. Tests change the `Tree` objects and the frame inputs in place, so the order matters:
 * build the bodies, set the state, call `Fill`, then check. A later `Fill` overwrites what the
 * earlier one gave.
 */
#include "game_src/renderers/tree_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/random_sequences.h"
#include "game_src/world/tree_data.h"
#include "gfx_src/obj_loader.h"
#include "math_src/camera.h"
#include "math_src/direction.h"
#include "math_src/model_matrix.h"

namespace {

using game::EGameItemSub;
using game::EntityTree;
using game::ns_entitydata::Tree;
using game::ns_entitydata::TreeLightScatterData;
using V3 = math::Vec3<float>;
using S = EGameItemSub;

// Used as the failure message of the table-driven checks, so that a failing row names its kind and
// not just a number.
std::string const& NameOf(EGameItemSub sub) { return game::GetEntityTypeNames()[game::to_index(sub)]; }

// An OBJ box object from z0 to z1, `r` metres from the axis.
std::string BoxObject(std::string const& name, float r, float z0, float z1, int& base) {
    // `base` is the number of the box's first vertex and is moved on for the caller, because OBJ
    // faces count vertices through the whole text and not per object.
    std::ostringstream o;
    o << "o " << name << "\n";
    // The bits of `i` pick the corner: 4 for x, 2 for y, 1 for z. Corner 5 (binary 101) is
    // therefore (r, -r, z1). The faces below depend on this numbering.
    for (int i = 0; i < 8; ++i)
        o << "v " << ((i & 4) ? r : -r) << " " << ((i & 2) ? r : -r) << " " << ((i & 1) ? z1 : z0) << "\n";
    // The sides in order are -x, +x, -y, +y, bottom and top. Corners run counter-clockwise seen
    // from outside: 4, 6, 7 goes along +y and then +z, whose cross product points to +x.
    int const q[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (auto const& f : q)
        o << "f " << base + f[0] << " " << base + f[1] << " " << base + f[2] << " " << base + f[3] << "\n";
    // Eight vertices were written, so a second box in the same text starts at 9 when the first
    // started at 1.
    base += 8;
    return o.str();
}

// The fixture's models: a spruce and a birch and a pine with crowns, a bare dead tree and a stump;
// every other kind has no file.
std::optional<gfx::ObjVBO> FixtureModel(std::string const& file) {
    // `height` is the z of the model's highest point, with its foot at 0; the capsule heights and
    // the beam rule are later worked out from it.
    struct model_t {
        float height;
        bool crown;
    };
    std::map<std::string, model_t> const models = {
        {"tree_gran_tall0.obj", {10.0f, true}},   {"tree_gran_rundel2.obj", {8.0f, true}},
        {"tree_birch_leaves_tall2.obj", {12.0f, true}}, {"tree_pine_leaves0.obj", {11.0f, true}},
        {"tree_dead_tall2.obj", {9.0f, false}},   {"tree_stump0.obj", {0.3f, false}},
    };
    auto const it = models.find(file);
    // An empty result stands for a kind without a model file. The tests use it to check that such
    // a kind gets no mesh and no body.
    if (it == models.end())
        return std::nullopt;
    // OBJ vertex numbers start at 1, not 0.
    int base = 1;
    // Under a crown the trunk ends at 2 m and the crown starts at 1.5 m, so the two overlap by
    // half a metre. Without a crown the trunk alone reaches the full height. The object names
    // matter, since the split into crown and trunk is checked by the "lea" and "trunk" in them.
    std::string text = BoxObject("trunk", 0.2f, 0.0f, it->second.crown ? 2.0f : it->second.height, base);
    if (it->second.crown)
        text += BoxObject("leaves_crown", 2.0f, 1.5f, it->second.height, base);
    return gfx::LoadObjFromText(file, text, "", 0, 0.95f);
}

// The loaded meshes refer to vertex ranges of `vnf`, so the buffer and the table are kept together
// and filled in one step.
struct meshes_fixture_t {
    gfx::MultiObjVBO vnf;
    game::tree_meshes_t meshes;
    meshes_fixture_t() { game::LoadTreeMeshes(vnf, FixtureModel, meshes); }
};

// Builds a scene entry the way the body builder reads it: a row-major turn about z, the same turn
// with the size applied, and the position kept apart, so the matrices carry no translation. A
// `flag` of 1 makes the tree one that shows only during a challenge.
game::ns_sceneinfo_types::TreeInfo Placement(EGameItemSub sub, V3 at, float size, std::uint8_t flag = 0,
                                             float yaw = 0.3f) {
    game::ns_sceneinfo_types::TreeInfo p;
    float const c = std::cos(yaw), s = std::sin(yaw);
    p.yaw_ = {{c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    p.transform_ = p.yaw_;
    // Scales the first three columns only; the fourth, which would hold a translation, stays as it
    // is. With size 2 the z entry at index 10 becomes 2 and the corner entry at index 15 stays 1.
    for (std::size_t row = 0; row < 4; ++row)
        for (std::size_t col = 0; col < 3; ++col)
            p.transform_.m[row * 4 + col] *= size;
    p.position_ = at;
    p.size_ = size;
    p.subtype_ = static_cast<std::int32_t>(sub);
    p.flag_ = flag;
    return p;
}

// The bodies of each sub-type in the index.
std::map<EGameItemSub, std::vector<std::uint32_t>> Census(EntityTree const& tree) {
    // Light beams count as tree bodies too, so they turn up here under `Tree_Scattering_Proxy`
    // beside the real trees. Code that goes through the whole census has to step over them before
    // calling `TreeOf`.
    std::map<EGameItemSub, std::vector<std::uint32_t>> out;
    for (std::uint32_t const id : tree.CollectByBaseType(game::EGameItemBaseType::Tree))
        out[tree.entity(id).subtype_].push_back(id);
    return out;
}

// Returns the body's own data, so a change made through the reference is seen by the next `Fill`
// or `ResetTrees`. The reference cast throws std::bad_cast if the body holds another type of data.
Tree& TreeOf(EntityTree& tree, std::uint32_t id) { return dynamic_cast<Tree&>(*tree.entity(id).data_); }

TEST(TreeMeshes, EveryKindWithAModelIsSplitIntoTrunkAndCrownAndDeadBirchesBorrow) {
    meshes_fixture_t f;
    // Says which of the three mesh tables should hold the kind: the whole model, its crown, its
    // trunk.
    struct row_t {
        EGameItemSub sub;
        bool full, leaves, trunk;
    };
    row_t const rows[] = {
        {S::Tree_Gran_Tall0, true, true, true},
        {S::Tree_Birch_Leaves_Tall2, true, true, true},
        {S::Tree_Pine_Leaves0, true, true, true},
        {S::Tree_Dead_Tall2, true, false, true},
        // A dead birch draws the dead tree's model, without a crown.
        {S::Tree_Dead_Tall_Birch2, true, false, true},
        {S::Tree_Dead_Tall_Birch1, false, false, false},  // its source has no model here
        {S::Tree_Stump0, true, false, true},
        {S::Tree_Twisted0, false, false, false},
        {S::Tree_Trigger_FallAway, false, false, false},
        {S::Tree_Scattering_Proxy, false, false, false},
    };
    for (row_t const& r : rows) {
        EXPECT_EQ(f.meshes.full.find(r.sub) != nullptr, r.full) << NameOf(r.sub);
        EXPECT_EQ(f.meshes.leaves.find(r.sub) != nullptr, r.leaves) << NameOf(r.sub);
        EXPECT_EQ(f.meshes.trunks.find(r.sub) != nullptr, r.trunk) << NameOf(r.sub);
    }
    // Six fixture files give six kinds, and `Tree_Dead_Tall_Birch2` is the seventh, borrowing the
    // model of `Tree_Dead_Tall2`.
    EXPECT_EQ(f.meshes.full.size(), 7u);
    // The dead birch's trunk is the dead tree's: the same vertices of the shared buffer.
    EXPECT_EQ(f.meshes.full.find(S::Tree_Dead_Tall_Birch2)->first_vertex,
              f.meshes.full.find(S::Tree_Dead_Tall2)->first_vertex);
    // Crown and trunk keep only their own parts.
    for (gfx::ObjGroup const& part : f.meshes.leaves.find(S::Tree_Gran_Tall0)->parts)
        EXPECT_NE(part.name.find("lea"), std::string::npos);
    for (gfx::ObjGroup const& part : f.meshes.trunks.find(S::Tree_Gran_Tall0)->parts)
        EXPECT_NE(part.name.find("trunk"), std::string::npos);
    // Loading again adds nothing to the buffer.
    std::uint32_t const vertices = f.vnf.vertex_total();
    game::tree_meshes_t again;
    game::LoadTreeMeshes(f.vnf, FixtureModel, again);
    EXPECT_EQ(f.vnf.vertex_total(), vertices);
}

TEST(TreeMeshes, ATableHoldsAtMost98Kinds) {
    game::TreeMeshTable table;
    // Keys run from 1 to the capacity, so the table is exactly full afterwards. Key 5 is then
    // already present and only replaced, while 500 would be one key too many.
    for (std::uint32_t i = 0; i < game::TreeMeshTable::kCapacity; ++i)
        table.insert(static_cast<EGameItemSub>(i + 1), {});
    table.insert(static_cast<EGameItemSub>(5), {});  // a replacement still fits
    EXPECT_EQ(table.size(), game::TreeMeshTable::kCapacity);
    EXPECT_THROW(table.insert(static_cast<EGameItemSub>(500), {}), std::length_error);
}

TEST(TreeKinds, SwayRustleAndTrunkHidingByKind) {
    // The amplitudes relate to the ordinary 0.05: dead trees sway an eighth of it (0.00625) and
    // pines a quarter (0.0125). The frame tests below rely on the ratio for dead trees and on the
    // rustle of 0.05.
    struct row_t {
        EGameItemSub sub;
        float sway, rustle;
        int hide_trunk, leaf_card;
    };
    row_t const rows[] = {
        {S::Tree_Gran_Rundel2, 0.05f, 0.05f, 1, 0},
        {S::Tree_Gran_Tall0, 0.05f, 0.05f, 0, 0},
        {S::Tree_Dead_Short0, 0.00625f, 0.0025f, 0, 0},
        {S::Tree_Dead_Tall_Birch3, 0.00625f, 0.0025f, 0, 0},
        {S::Tree_Dead_Tall4, 0.05f, 0.05f, 1, 0},  // an ordinary tree despite its name
        {S::Tree_Pine_Leaves0, 0.0125f, 0.05f, 0, 1},
        {S::Tree_Pine_Lowpoly0, 0.0125f, 0.05f, 0, 0},
        {S::Tree_Birch_Leaves_Tall1, 0.05f, 0.05f, 0, 1},
        {S::Tree_Stump5, 0.0f, 0.05f, 0, 0},
    };
    for (row_t const& r : rows) {
        game::tree_kind_t const k = game::TreeKindOf(r.sub);
        EXPECT_EQ(k.sway, r.sway) << NameOf(r.sub);
        EXPECT_EQ(k.rustle, r.rustle) << NameOf(r.sub);
        EXPECT_EQ(k.hide_trunk_from_axis, r.hide_trunk) << NameOf(r.sub);
        EXPECT_EQ(k.leaf_card, r.leaf_card) << NameOf(r.sub);
    }
}

// A small forest: bodies per kind, their trunk capsules, and the beams of the taller trees.
TEST(TreeBodies, CensusCapsulesAndBeamRule) {
    meshes_fixture_t f;
    std::vector<game::ns_sceneinfo_types::TreeInfo> scene;
    // Sizes run from 0.8 to 1.19, so that a capsule which ignored the scale would fail the height
    // and radius checks.
    for (int i = 0; i < 40; ++i)
        scene.push_back(Placement(S::Tree_Gran_Tall0, {10.0f * i, 0.0f, 100.0f}, 0.8f + 0.01f * i));
    for (int i = 0; i < 6; ++i)
        scene.push_back(Placement(S::Tree_Birch_Leaves_Tall2, {10.0f * i, 20.0f, 100.0f}, 1.0f));
    for (int i = 0; i < 12; ++i)
        scene.push_back(Placement(S::Tree_Stump0, {10.0f * i, 40.0f, 100.0f}, 1.0f));
    for (int i = 0; i < 3; ++i)
        scene.push_back(Placement(S::Tree_Dead_Tall_Birch2, {10.0f * i, 60.0f, 100.0f}, 1.0f));
    for (int i = 0; i < 2; ++i)
        scene.push_back(Placement(S::Tree_Twisted0, {10.0f * i, 80.0f, 100.0f}, 1.0f));
    for (int i = 0; i < 12; ++i)
        scene.push_back(Placement(S::Tree_Gran_Rundel2, {10.0f * i, 100.0f, 100.0f}, 1.0f, 1));
    // Sub-type numbers no tree kind has, from a damaged scene: no body.
    for (std::int32_t const bad : {-3, 100000}) {
        // `Placement` takes a proper kind, so the bad number is written over it afterwards.
        scene.push_back(Placement(S::Tree_Gran_Tall0, {0.0f, 120.0f, 100.0f}, 1.0f));
        scene.back().subtype_ = bad;
    }
    EntityTree tree(-100, -100, 600, 600);
    // The sun direction has length 1 (0.36 + 0.64) and leans towards -y.
    game::BuildTreeBodies(scene, f.meshes, {0.0f, -0.6f, 0.8f}, tree);

    auto census = Census(tree);
    EXPECT_EQ(census[S::Tree_Gran_Tall0].size(), 40u);
    EXPECT_EQ(census[S::Tree_Birch_Leaves_Tall2].size(), 6u);
    EXPECT_EQ(census[S::Tree_Stump0].size(), 12u);
    EXPECT_EQ(census[S::Tree_Dead_Tall_Birch2].size(), 3u);
    // Asked with `count`, since `[]` would add an empty list for the kind and make the answer
    // useless.
    EXPECT_EQ(census.count(S::Tree_Twisted0), 0u);  // no model, no body
    EXPECT_EQ(census[S::Tree_Gran_Rundel2].size(), 12u);

    std::size_t eligible_with_beam = 0;
    // Counts beams by the id of the tree they belong to. Trees without a beam are missing here and
    // read as 0 through `[]` below.
    std::map<std::uint32_t, int> beams_of_tree;
    for (std::uint32_t const id : census[S::Tree_Scattering_Proxy]) {
        auto const& beam = dynamic_cast<TreeLightScatterData const&>(*tree.entity(id).data_);
        ++beams_of_tree[beam.tree_id_];
        // The beam falls away from the sun, 20 m long, and its box holds it.
        EXPECT_NEAR(math::length(beam.top_plus_ - beam.bottom_plus_), 20.0f, 1e-3f);
        EXPECT_LT(beam.bottom_plus_.z, beam.top_plus_.z);
        for (V3 const c : {beam.top_plus_, beam.bottom_plus_, beam.top_minus_, beam.bottom_minus_})
            EXPECT_TRUE(c.x >= beam.box_.min.x && c.y >= beam.box_.min.y && c.z <= beam.box_.max.z);
    }
    // Skips the beams, whose data was already checked above, and compares the remaining bodies
    // with values worked out from their mesh and scale.
    for (auto const& [sub, ids] : census) {
        if (sub == S::Tree_Scattering_Proxy)
            continue;
        for (std::uint32_t const id : ids) {
            Tree const& t = TreeOf(tree, id);
            game::Entity const& e = tree.entity(id);
            // Has to stop the test on failure, because the next line reads the first shape.
            ASSERT_EQ(e.shapes_.size(), 1u) << NameOf(sub);
            auto const& capsule = std::get<math::Capsule>(e.shapes_[0].geometry);
            EXPECT_FLOAT_EQ(capsule.radius, t.scale_ * 0.5f) << NameOf(sub);
            EXPECT_EQ(capsule.a, t.position_);
            // A spruce is 10 m high in the fixture, so at scale 0.8 its capsule must be 8 m long.
            // A stump is 0.3 m and stays under the 0.4 m that a beam needs.
            float const height = f.meshes.full.find(sub)->bounds.max.z * t.scale_;
            EXPECT_NEAR(capsule.b.z - capsule.a.z, height, 1e-3f) << NameOf(sub);
            EXPECT_EQ(t.current_top_, t.rest_top_);
            // A beam for about a third of the taller trees that stand without a challenge.
            bool const eligible = height > 0.4f && t.challenge_only_ == 0;
            // The draw depends only on the low 16 bits of the id, so it can be repeated here and
            // gives the same choice as the builder made.
            bool const chosen = game::RandomDoubleAt(id & 0xFFFFu) < 0.33;
            EXPECT_EQ(beams_of_tree[id], eligible && chosen ? 1 : 0) << NameOf(sub) << " " << id;
            eligible_with_beam += eligible && chosen ? 1 : 0;
        }
    }
    EXPECT_GT(eligible_with_beam, 0u);
    // 49 trees are eligible: 40 spruces, 6 birches and 3 dead birches. The stumps are too low and
    // the 12 round spruces carry the challenge flag. Reaching 49 would mean that the draw rejected
    // none.
    EXPECT_LT(eligible_with_beam, 49u);
    // Together with the count per tree this shows that no beam belongs to anything but a tree of
    // the census.
    EXPECT_EQ(census[S::Tree_Scattering_Proxy].size(), eligible_with_beam);
}

// `in` points at the fixture's own `camera`, for the view and for the shadows alike, so a copy of
// the fixture would still look through the camera of the first one. A test may move the camera
// between fills without setting the pointers again.
struct frame_fixture_t {
    meshes_fixture_t f;
    EntityTree tree{-100, -100, 600, 600};
    math::Camera camera;
    game::ns_framedata::TreeRenderData data;
    game::occlusion_batches_t occlusion;
    game::named_quad_batches_t beams;
    game::tree_frame_inputs_t in;

    frame_fixture_t() {
        camera.SetPerspective({640, 400}, {1, 2000}, {0, -60, 130}, {0, 0, 105}, {0, 0, 1}, 60);
        camera.UpdateDerived();
        in.camera = &camera;
        in.occlusion_camera = &camera;
        in.time = 5.0f;
        in.wind = {2.0f, 0.0f, 0.0f};
        in.beam_alpha = 0.5f;
    }
    // Covers beams as well as trees, as both occupy slots of the index.
    std::vector<std::uint32_t> All() const {
        std::vector<std::uint32_t> ids;
        for (std::uint32_t id = 0; id < tree.slot_count(); ++id)
            ids.push_back(id);
        return ids;
    }
    // Empties the shadow and beam lists but not `data`: `FillTreeRenderData` has to start its own
    // lists afresh, which the spruce count after a second fill checks. Ids in `occlusion_only`
    // give shadows without being drawn.
    void Fill(std::vector<std::uint32_t> const& visible, std::vector<std::uint32_t> const& occlusion_only = {}) {
        occlusion.clear();
        beams.clear();
        game::FillTreeRenderData(in, visible, occlusion_only, tree.entities(), f.meshes, data, occlusion, beams);
    }
    game::ns_framedata::TreeRenderEntry const& Entry(EGameItemSub sub) const {
        for (auto const& e : data.entries)
            if (e.subtype == sub)
                return e;
        // A missing kind ends the test with an exception, so it can't be mistaken for an entry
        // with nothing to draw.
        throw std::runtime_error("no entry");
    }
    math::Mat4 Crown(EGameItemSub sub, std::size_t k = 0) const {
        // Instance matrices are stored column by column; transposing brings them back to the
        // row-major layout of `Placed` and `Up`.
        return math::mat4_transpose(Entry(sub).crowns.models.at(k));
    }
};

// The third column of a row-major matrix is where the z axis ends up. Taking its direction drops
// the scale, so trees of different size can be compared.
V3 Up(math::Mat4 const& m) { return math::unit_direction({{}, {m.m[2], m.m[6], m.m[10]}}); }
float AngleFromUpright(math::Mat4 const& m, math::Mat4 const& rest) {
    // Rounding can push the dot product of two equal directions just above 1, where acos gives
    // NaN; the clamp prevents that.
    return std::acos(std::clamp(math::dot(Up(m), Up(rest)), -1.0f, 1.0f));
}
// The matrix of a tree at rest: turn and scale first, then the move to its position. The other
// order would scale and turn the position too.
math::Mat4 Placed(Tree const& t) {
    math::Mat4 translate = math::mat4_identity();
    translate.m[3] = t.position_.x;
    translate.m[7] = t.position_.y;
    translate.m[11] = t.position_.z;
    return math::mat4_mul(translate, t.transform_);
}

TEST(TreeFrame, OneEntryPerKindAndInstancesWithSeasonColoursAndSnow) {
    frame_fixture_t x;
    std::vector<game::ns_sceneinfo_types::TreeInfo> const scene = {
        Placement(S::Tree_Gran_Tall0, {0, 0, 100}, 1.0f), Placement(S::Tree_Gran_Tall0, {6, 0, 100}, 1.0f),
        Placement(S::Tree_Birch_Leaves_Tall2, {-6, 0, 100}, 1.0f), Placement(S::Tree_Stump0, {3, 3, 100}, 1.0f)};
    game::BuildTreeBodies(scene, x.f.meshes, {0, 0, 1}, x.tree);
    // The bodies take their ids in scene order from 0, so id 0 is the first spruce and also the
    // first instance of its entry.
    Tree& spruce = TreeOf(x.tree, 0);
    spruce.leaf_colour_ = {0.2f, 0.6f, 0.1f};
    spruce.snow_leaves_ = 0.8f;
    spruce.snow_left_ = 0.5f;
    x.in.colour_scale = 0.5f;
    x.Fill(x.All());

    // Kinds without a model or without a body get an entry too; `Tree_Twisted0` below has one
    // whose `full` is null.
    EXPECT_EQ(x.data.entries.size(), game::GetEntityTypesOfBaseType(game::EGameItemBaseType::Tree).size());
    EXPECT_TRUE(std::is_sorted(x.data.entries.begin(), x.data.entries.end(),
                               [](auto const& a, auto const& b) { return a.subtype < b.subtype; }));
    EXPECT_EQ(x.Entry(S::Tree_Gran_Tall0).crowns.size(), 2u);
    EXPECT_EQ(x.Entry(S::Tree_Gran_Tall0).trunks.size(), 2u);
    EXPECT_EQ(x.Entry(S::Tree_Birch_Leaves_Tall2).crowns.size(), 1u);
    EXPECT_EQ(x.Entry(S::Tree_Stump0).trunks.size(), 1u);
    EXPECT_EQ(x.Entry(S::Tree_Stump0).trunk, x.f.meshes.trunks.find(S::Tree_Stump0));
    EXPECT_EQ(x.Entry(S::Tree_Twisted0).full, nullptr);
    math::Vec4<float> const c = x.Entry(S::Tree_Gran_Tall0).crown_colours[0];
    // The season's red 0.2 times the colour scale 0.5; green goes from 0.6 to 0.3 in the same way.
    EXPECT_FLOAT_EQ(c.x, 0.1f);
    EXPECT_FLOAT_EQ(c.y, 0.3f);
    EXPECT_FLOAT_EQ(c.w, 0.4f);  // the season's snow, half shaken off
    // Every tree casts its shadow; a second frame starts from empty lists.
    std::size_t shadows = 0;
    for (auto const& [key, list] : x.occlusion)
        shadows += list.size();
    EXPECT_EQ(shadows, 4u);
    x.Fill(x.All());
    EXPECT_EQ(x.Entry(S::Tree_Gran_Tall0).crowns.size(), 2u);
    // Trees only in the sun's view: a shadow and nothing drawn.
    x.Fill({}, x.All());
    EXPECT_EQ(x.Entry(S::Tree_Gran_Tall0).crowns.size(), 0u);
    // Shadows are grouped, and the two spruces share a group: four trees of three kinds make three
    // lists.
    EXPECT_EQ(x.occlusion.size(), 3u);
}

TEST(TreeFrame, AStumpNeverSwaysAndADeadTreeSwaysAnEighthOfASpruce) {
    frame_fixture_t x;
    // Both trees on the same spot: the same sway phase.
    std::vector<game::ns_sceneinfo_types::TreeInfo> const scene = {Placement(S::Tree_Gran_Tall0, {0, 0, 100}, 1.0f),
                                                                   Placement(S::Tree_Dead_Tall2, {0, 0, 100}, 1.0f),
                                                                   Placement(S::Tree_Stump0, {0, 0, 100}, 1.0f)};
    game::BuildTreeBodies(scene, x.f.meshes, {0, 0, 1}, x.tree);
    x.in.wind = {6.0f, 0.0f, 0.0f};
    // Looked up by kind, because the ids after the trees listed first may shift if beams take
    // slots in between.
    std::uint32_t const stump_id = Census(x.tree)[S::Tree_Stump0].at(0);
    for (float const t : {1.3f, 4.1f, 7.7f}) {
        x.in.time = t;
        x.Fill(x.All());
        // The spruce's rest matrix serves all three trees, since they share position, yaw and
        // size.
        math::Mat4 const rest = Placed(TreeOf(x.tree, 0));
        float const spruce = AngleFromUpright(x.Crown(S::Tree_Gran_Tall0), rest);
        math::Mat4 const dead = math::mat4_transpose(x.Entry(S::Tree_Dead_Tall2).trunks.models.at(0));
        math::Mat4 const stump = math::mat4_transpose(x.Entry(S::Tree_Stump0).trunks.models.at(0));
        // Must hold before the next check divides by this angle; it also shows that the chosen
        // moment is not one where the sway passes through zero.
        ASSERT_GT(spruce, 1e-3f) << t;
        // 0.00625 against 0.05 is 0.125, with room for rounding and for turning about two axes.
        EXPECT_NEAR(AngleFromUpright(dead, rest) / spruce, 0.125f, 0.01f) << t;
        EXPECT_EQ(stump, Placed(TreeOf(x.tree, stump_id)));
        EXPECT_LT(AngleFromUpright(stump, rest), 1e-6f);
    }
}

TEST(TreeFrame, ATouchedTreeShakesForTwoSeconds) {
    frame_fixture_t x;
    game::BuildTreeBodies({Placement(S::Tree_Gran_Tall0, {0, 0, 100}, 1.0f)}, x.f.meshes, {0, 0, 1}, x.tree);
    x.in.wind = {0.0f, 0.0f, 0.0f};  // no sway: only the shaking moves the tree
    Tree& t = TreeOf(x.tree, 0);
    math::Mat4 const rest = Placed(t);
    t.last_touch_time_ = 10.0f;
    // At most twice the rustle amplitude about each of two axes, falling linearly to 0 at 2 s.
    struct row_t {
        float after;
        bool moved;
    };
    // The first row spells out its type, from which the element type of the whole braced list is
    // deduced.
    for (row_t const r : {row_t{0.3f, true}, {1.0f, true}, {1.7f, true}, {2.0f, false}, {3.5f, false}}) {
        x.in.time = 10.0f + r.after;
        x.Fill(x.All());
        float const angle = AngleFromUpright(x.Crown(S::Tree_Gran_Tall0), rest);
        // One second after the touch half the strength is left: 2 * 0.5 * 0.05 * 1.414 gives at
        // most about 0.071 radians. From 2 s on the max keeps the bound at 0 and only the
        // tolerance remains.
        float const bound = 2.0f * std::max(0.0f, 1.0f - r.after / 2.0f) * 0.05f * std::sqrt(2.0f);
        EXPECT_LE(angle, bound + 1e-4f) << r.after;
        EXPECT_EQ(angle > 1e-5f, r.moved) << r.after;
    }
    // Without a touch it stands still.
    t.last_touch_time_.reset();
    x.in.time = 10.3f;
    x.Fill(x.All());
    EXPECT_LT(AngleFromUpright(x.Crown(S::Tree_Gran_Tall0), rest), 1e-6f);
}

TEST(TreeFrame, ChallengeOnlyTreesShowOnlyDuringAChallengeAndBeamsFadeAfterAFall) {
    frame_fixture_t x;
    std::vector<game::ns_sceneinfo_types::TreeInfo> scene;
    for (int i = 0; i < 30; ++i)
        scene.push_back(Placement(S::Tree_Gran_Tall0, {2.0f * i - 30.0f, 0, 100}, 1.0f));
    scene.push_back(Placement(S::Tree_Gran_Rundel2, {0, 10, 100}, 1.0f, 1));
    game::BuildTreeBodies(scene, x.f.meshes, {0, 0, 1}, x.tree);
    auto census = Census(x.tree);
    std::size_t const beams = census[S::Tree_Scattering_Proxy].size();
    // Stops here without beams, as the first one is needed further down.
    ASSERT_GT(beams, 0u);

    x.Fill(x.All());
    EXPECT_EQ(x.Entry(S::Tree_Gran_Rundel2).crowns.size(), 0u);
    EXPECT_EQ(x.Entry(S::Tree_Gran_Tall0).crowns.size(), 30u);
    ASSERT_EQ(x.beams.size(), 1u);
    EXPECT_EQ(x.beams[0].texture, "lights_fade_r");
    // Beams share one batch with a quad apiece; the flagged round spruce adds none.
    EXPECT_EQ(x.beams[0].quads.size(), beams);
    x.in.challenge_active = true;
    x.Fill(x.All());
    EXPECT_EQ(x.Entry(S::Tree_Gran_Rundel2).crowns.size(), 1u);

    // The beam of a felled tree fades out within its base alpha's seconds.
    auto const& beam = dynamic_cast<TreeLightScatterData const&>(*x.tree.entity(census[S::Tree_Scattering_Proxy][0]).data_);
    Tree& felled = TreeOf(x.tree, beam.tree_id_);
    felled.fallen_ = 1;
    // The base alpha is 0.5 and drops by 1 per second, so 0.2 s after the fall 0.3 is left. After
    // a full second it is held at 0 and not negative, and the quad is still in the batch.
    felled.fall_time_ = x.in.time - 0.2f;
    // Only the beam is passed as visible; its tree's fall is found through `tree_id_`, even though
    // the tree itself isn't in the list.
    x.Fill({census[S::Tree_Scattering_Proxy][0]});
    ASSERT_EQ(x.beams.at(0).quads.size(), 1u);
    EXPECT_NEAR(x.beams[0].quads[0].colour_primary.w, 0.3f, 1e-5f);
    felled.fall_time_ = x.in.time - 1.0f;
    x.Fill({census[S::Tree_Scattering_Proxy][0]});
    EXPECT_EQ(x.beams.at(0).quads[0].colour_primary.w, 0.0f);
}

TEST(TreeFrame, AFallingTreeIsDrawnAlongItsTrunkAndTheTrunkHidesOnlyUnderADenseCrown) {
    frame_fixture_t x;
    game::BuildTreeBodies({Placement(S::Tree_Gran_Tall0, {0, 0, 100}, 1.0f),
                           Placement(S::Tree_Gran_Rundel2, {20, 0, 100}, 1.0f),
                           Placement(S::Tree_Birch_Leaves_Tall2, {100, 0, 100}, 1.0f)},
                          x.f.meshes, {0, 0, 1}, x.tree);
    Tree& t = TreeOf(x.tree, 0);
    // The offset is 10 m long, so its direction is (0, 0.6, 0.8), the values checked below.
    // `fallen_` stays 0: the line from base to top alone tilts the drawn tree.
    t.current_top_ = t.current_base_ + V3{0.0f, 6.0f, 8.0f};  // half-way down towards +y
    x.in.wind = {};
    x.Fill(x.All());
    V3 const up = Up(x.Crown(S::Tree_Gran_Tall0));
    EXPECT_NEAR(up.y, 0.6f, 1e-4f);
    EXPECT_NEAR(up.z, 0.8f, 1e-4f);

    // The camera straight above the round spruce and the birch.
    for (float const above : {20.0f, 100.0f}) {
        // Looking down along z needs another up vector than z, hence y. The crown and trunk counts
        // are then read with the camera over x = 20, the round spruce, and over x = 100, the
        // birch.
        x.camera.SetPerspective({640, 400}, {1, 2000}, {above, 0.01f, 160}, {above, 0, 100}, {0, 1, 0}, 60);
        x.camera.UpdateDerived();
        x.Fill(x.All());
        EXPECT_EQ(x.Entry(S::Tree_Gran_Rundel2).crowns.size(), 1u);
        // The trunk is left out only with the camera above its own tree. From 80 m to the side it
        // is back, and the birch keeps its trunk even from straight above, since its kind does not
        // hide it.
        EXPECT_EQ(x.Entry(S::Tree_Gran_Rundel2).trunks.size(), above == 20.0f ? 0u : 1u);
        EXPECT_EQ(x.Entry(S::Tree_Birch_Leaves_Tall2).trunks.size(), 1u);
    }
}

TEST(TreeRefresh, EveryFallenTreeStandsUprightAgain) {
    meshes_fixture_t f;
    EntityTree tree(-100, -100, 600, 600);
    game::BuildTreeBodies({Placement(S::Tree_Gran_Tall0, {0, 0, 100}, 1.2f), Placement(S::Tree_Stump0, {5, 0, 100}, 1.0f)},
                          f.meshes, {0, 0, 1}, tree);
    // A copy, taken before the body's box is changed below.
    math::BoundingBox const box = tree.entity(0).box_;
    Tree& t = TreeOf(tree, 0);
    // A fall leaves its mark in three places, set by hand here: the `Tree` fields, the body's box
    // in the index and the capsule. `ResetTrees` has to bring all three back, or a tree would
    // stand upright but still be hit where it lay.
    t.fallen_ = 1;
    t.fall_time_ = 3.0f;
    t.current_top_ = t.rest_base_ + V3{11.0f, 0.0f, 1.0f};
    t.last_touch_time_ = 3.0f;
    t.snow_left_ = 0.0f;
    t.snow_left_rate_ = -6.0f;
    tree.SetBodyBox(0, math::scaled_box_bounds(box, {5.0f, 5.0f}, 1.0f));
    tree.entity(0).shapes_[0].geometry = math::Capsule{t.rest_base_, t.current_top_, 0.6f};

    game::ResetTrees(f.meshes, tree);
    // `t` still refers to the data from before the call, so the reset has to restore the object in
    // place and not replace it.
    EXPECT_EQ(t.fallen_, 0);
    EXPECT_EQ(t.current_top_, t.rest_top_);
    EXPECT_FALSE(t.last_touch_time_.has_value());
    EXPECT_EQ(t.snow_left_, 1.0f);
    EXPECT_EQ(t.snow_left_rate_, 0.0f);
    EXPECT_TRUE(math::same_corners(tree.entity(0).box_, box));
    auto const& capsule = std::get<math::Capsule>(tree.entity(0).shapes_.at(0).geometry);
    EXPECT_EQ(capsule.b, t.rest_top_);
    // Half of the placement's size 1.2, the same rule as when the bodies are built.
    EXPECT_FLOAT_EQ(capsule.radius, 0.6f);
}

}  // namespace
