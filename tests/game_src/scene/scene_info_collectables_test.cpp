// Ski passes, star groups and inventory spots made from their items.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game_src/scene/scene_info.h"
#include "scene_info_core_fixture.h"

namespace {

using game::EGameItemSub;
using game::GameItem;
using game::ns_scene::SceneInfo;
using game::ns_scene::build::BuildInventorySpots;
using game::ns_scene::build::BuildSkipasses;
using game::ns_scene::build::BuildStarGroups;
using game::ns_scene::build::StrictlyInsideTriangle2d;
using game::ns_scene::build::WaterTriangles;
using scene_info_fixture::run_stage;
using scene_info_fixture::slope_t;

// A direction is the cosine and sine of rot_z plus this angle, so a rotation of 0 points along +y
// and a quarter turn back along +x.
constexpr float kQuarter = std::numbers::pi_v<float> / 2.0f;

// BuildSkipasses takes the water as a third argument, while run_stage hands its stage just the
// tables and the info, so the lambda carries it along. The start position is preset because
// unrotated passes face it.
SceneInfo skipasses_of(game::EditorScene const& scene, WaterTriangles const& water = {},
                       game::RestartPosition start = {}) {
    SceneInfo info;
    info.start_position_ = start;
    return run_stage(
        scene, [&water](auto const& tables, SceneInfo& i) { BuildSkipasses(tables, i, water); }, info);
}

// Materials 200, 201 and 203 deny a pass its warp; 202 and 204 do not. With the pass at 50, 50 the
// diagonal cell 51, 49 counts and 52, 52 does not. No water triangles are given, so the materials
// alone decide.
TEST(SceneInfoSkipasses, APassIsWarpableUnlessWaterOrWetGroundIsAroundIt) {
    struct case_t {
        char const* what;
        unsigned char everywhere;
        math::Vec2<float> wet_cell;  // the one cell of `wet` material (world metres; cells are 10 m)
        unsigned char wet;
        bool warpable;
    };
    // The pass stands at (500, 500): its diagonal samples fall into the cells around it only on a 1 m
    // grid, so these scenes use a world of 100 m on the same 101 cells.
    case_t const cases[] = {
        {"grass all around", 202, {0, 0}, 202, true},
        {"shallow water under one diagonal sample", 202, {51, 49}, 201, false},
        {"deep water under the pass", 202, {50, 50}, 200, false},
        {"material 203 under a diagonal sample", 202, {49, 51}, 203, false},
        {"ice under a diagonal sample", 202, {49, 49}, 204, true},
        {"wet ground two metres away", 202, {52, 52}, 200, true},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        game::EditorScene scene = slope_t{.rise = 0.0f, .material = c.everywhere}.scene();
        // Shrinking the world turns the cells into 1 m squares, so a grid index and a position in
        // metres are the same number, which the cell written below relies on.
        scene.world_max_ = {100, 100};
        scene.grids_.material_idx_(static_cast<int>(c.wet_cell.x), static_cast<int>(c.wet_cell.y)) = c.wet;
        GameItem pass;
        pass.subtype_ = EGameItemSub::Various_Star0;
        pass.pos_ = {50, 50, 0};
        scene.items_.push_back(pass);
        SceneInfo const info = skipasses_of(scene);
        ASSERT_EQ(info.skipasses_.size(), 1u);
        EXPECT_EQ(info.skipasses_[0].warp_.has_value(), c.warpable);
    }
}

// A point is strictly inside when its cross products along the three edges share one sign and none
// is 0. For 2, 2 they are 20, 60 and 20, and all negative with the other winding. On an edge one
// of them is 0.
TEST(SceneInfoSkipasses, APointOnAWaterTriangleEdgeIsOutsideIt) {
    std::array<math::Vec3<float>, 3> const ccw{{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}};
    std::array<math::Vec3<float>, 3> const cw{{ccw[0], ccw[2], ccw[1]}};
    std::array<math::Vec3<float>, 3> const flat{{{0, 0, 0}, {5, 5, 0}, {10, 10, 0}}};
    struct case_t {
        char const* what;
        std::array<math::Vec3<float>, 3> triangle;
        math::Vec2<float> p;
        bool inside;
    };
    case_t const cases[] = {
        {"inside", ccw, {2, 2}, true},
        {"inside, wound the other way", cw, {2, 2}, true},
        {"on the x edge", ccw, {5, 0}, false},
        {"on the hypotenuse", ccw, {5, 5}, false},
        {"on a corner", ccw, {0, 0}, false},
        {"outside", ccw, {6, 6}, false},
        {"a triangle without area", flat, {5, 5}, false},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StrictlyInsideTriangle2d(c.triangle, c.p), c.inside);
    }

    // Through the stage: a pass on the edge of a lake triangle may be travelled to, one inside not.
    slope_t const slope;
    // The passes stand about 50 m up and the lake lies at height 0, yet the second pass is still
    // refused a warp: height plays no part.
    game::EditorScene const scene =
        slope.scene({slope.at(EGameItemSub::Various_Star0, 105, 100), slope.at(EGameItemSub::Various_Star0, 102, 102)});
    WaterTriangles const lake{{{{100, 100, 0}, {110, 100, 0}, {100, 110, 0}}}};
    SceneInfo const info = skipasses_of(scene, lake);
    ASSERT_EQ(info.skipasses_.size(), 2u);
    EXPECT_TRUE(info.skipasses_[0].warp_.has_value());
    EXPECT_FALSE(info.skipasses_[1].warp_.has_value());
}

// The count includes named passes, so the third pass is number 2 and not 1. Name and text both get
// a capital first letter, but only in text_ does _linebreak_ become a newline.
TEST(SceneInfoSkipasses, UnnamedPassesAreNumberedByTheirIndexAmongAllPasses) {
    slope_t const slope;
    GameItem named = slope.at(EGameItemSub::Various_Star0, 200, 200, "summit_linebreak_pass");
    SceneInfo const info = skipasses_of(slope.scene(
        {slope.at(EGameItemSub::Various_Star0, 100, 100), named, slope.at(EGameItemSub::Various_Star0, 300, 300)}));
    ASSERT_EQ(info.skipasses_.size(), 3u);
    EXPECT_EQ(info.skipasses_[0].name_, "Unnamed_skipass_0");
    EXPECT_EQ(info.skipasses_[1].name_, "Summit_linebreak_pass");
    EXPECT_EQ(info.skipasses_[1].text_, "Summit\npass");
    EXPECT_EQ(info.skipasses_[2].name_, "Unnamed_skipass_2");
    EXPECT_EQ(info.skipasses_[2].pos_, (math::Vec3<float>{300, 300, slope.height(300)}));
}

// A rot_z of 0 counts as unrotated, and the direction is then start minus pass, scaled to length
// 1: from 400, 500 to 100, 100 that is -300, -400 over 500, so -0.6, -0.8. On the start itself
// that vector has no length, so the direction comes from the angle instead.
TEST(SceneInfoSkipasses, AnUnrotatedPassFacesTheStartPosition) {
    struct case_t {
        char const* what;
        math::Vec2<float> at;
        float rot_z;
        math::Vec2<float> dir;
    };
    math::Vec2<float> const start{100, 100};
    case_t const cases[] = {
        {"unrotated, north of the start", {100, 300}, 0.0f, {0, -1}},
        {"unrotated, north-east of the start", {400, 500}, 0.0f, {-0.6f, -0.8f}},
        {"unrotated, on the start", start, 0.0f, {std::cos(kQuarter), std::sin(kQuarter)}},
        {"rotated a half turn", {100, 300}, 2.0f * kQuarter, {0, -1}},
        {"rotated a quarter turn back", {100, 300}, -kQuarter, {1, 0}},
    };
    slope_t const slope;
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        GameItem pass = slope.at(EGameItemSub::Various_Star0, c.at.x, c.at.y);
        pass.rot_z_ = c.rot_z;
        SceneInfo const info = skipasses_of(slope.scene({pass}), {}, {start, {0, 1}});
        ASSERT_TRUE(info.skipasses_.at(0).warp_.has_value());
        EXPECT_EQ(info.skipasses_[0].warp_->pos_, c.at);
        // The tolerance is needed because the float cosine of a quarter turn is not exactly 0.
        EXPECT_NEAR(info.skipasses_[0].warp_->dir_.x, c.dir.x, 1e-6f);
        EXPECT_NEAR(info.skipasses_[0].warp_->dir_.y, c.dir.y, 1e-6f);
    }
}

// The stars are listed from the bottom up and must come out from the top down, at heights 70, 60
// and 50. The name is found although the named star is neither the first nor the last.
TEST(SceneInfoStarGroups, ALineOfStarsFormsAGroupNamedByItsNamedStarAndStartingAtTheTop) {
    slope_t const slope;
    GameItem middle = slope.at(EGameItemSub::Various_StarGroup0, 100, 120, "Bowl");
    // The three values differ, which shows that a star's fourth component is scale_.y: the middle
    // star gets 2.
    middle.scale_ = {1, 2, 3};
    std::vector<GameItem> const items = {slope.at(EGameItemSub::Various_StarGroup0, 100, 100), middle,
                                         slope.at(EGameItemSub::Various_StarGroup0, 100, 140),
                                         slope.at(EGameItemSub::Various_StarGroup0, 700, 700)};  // alone
    SceneInfo const info = run_stage(slope.scene(items), BuildStarGroups);
    ASSERT_EQ(info.stargroups_.size(), 1u);
    game::ns_sceneinfo_types::StarGroupInfo const& group = info.stargroups_[0];
    EXPECT_EQ(group.name_, "Bowl");
    EXPECT_EQ(group.name_u32_, U"Bowl");
    EXPECT_EQ(group.text_, "Bowl");
    EXPECT_EQ(group.stars_, (std::vector<math::Vec4<float>>{{100, 140, slope.height(140), 1},
                                                           {100, 120, slope.height(120), 2},
                                                           {100, 100, slope.height(100), 1}}));
}

// Unlike ski passes, groups are numbered by those kept. The lone star is listed first, so a
// counter that ran for it too would give 1 and 2. The two pairs are 400 m apart and stay separate.
TEST(SceneInfoStarGroups, UnnamedGroupsAreNumberedByTheGroupsKept) {
    slope_t const slope;
    std::vector<GameItem> const items = {
        slope.at(EGameItemSub::Various_StarGroup0, 900, 900),  // alone: no group, no number
        slope.at(EGameItemSub::Various_StarGroup0, 100, 100), slope.at(EGameItemSub::Various_StarGroup0, 100, 120),
        slope.at(EGameItemSub::Various_StarGroup0, 500, 100), slope.at(EGameItemSub::Various_StarGroup0, 500, 120)};
    SceneInfo const info = run_stage(slope.scene(items), BuildStarGroups);
    ASSERT_EQ(info.stargroups_.size(), 2u);
    EXPECT_EQ(info.stargroups_[0].name_ + " " + info.stargroups_[1].name_, "unnamed_stargroup_0 unnamed_stargroup_1");
}

// The offset is added here: 10, 20 at height 10 plus 1 on each axis gives 11, 21, 11, with the
// ground height taken at y 20, before the shift. The text stays as written, without a capital
// letter, and an empty one gets no numbered name.
TEST(SceneInfoInventorySpots, EachItemKeepsItsPlacedPositionAndText) {
    slope_t const slope;
    GameItem helmet = slope.at(EGameItemSub::Various_InventoryItem, 10, 20, "helmet");
    helmet.offset_ = {1, 1, 1};
    SceneInfo const info =
        run_stage(slope.scene({helmet, slope.at(EGameItemSub::Various_InventoryItem, 30, 40)}), BuildInventorySpots);
    EXPECT_EQ(info.inventory_spots_,
              (std::vector<game::ns_sceneinfo_types::InventorySpot>{
                  {{11, 21, slope.height(20) + 1}, "helmet"}, {{30, 40, slope.height(40)}, ""}}));
}

}  // namespace
