// The builder stages that join ground markers into lines: water areas, ski-mark and piste paths cut
// into downhill pieces, car lanes beside their road, snow-shaper paths with widths, groomed centre
// lines and off-piste runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_src/scene/scene_info_build.h"
#include "scene_info_build_fixture.h"

namespace {

using game::EGameItemSub;
using game::GameItem;
using game::ns_scene::SceneInfo;
using math::Vec3;
using math::Vec4;
using scene_build_fixture::Item;
using scene_build_fixture::Scene;
namespace build = game::ns_scene::build;

// Markers link in a chain by distance and subtype, and a chain becomes an area only from three
// markers on. In the second case the markers at (15, 0) and (0, 15) are 21.2 m apart, yet they
// share an area because each is 15 m from the first marker.
TEST(SceneInfoBuildWater, AreasNeedThreeLinkedMarkersOfOneSubtype) {
    struct case_t {
        std::string name;
        std::vector<GameItem> items;
        std::size_t areas;
    };
    // Both sides of the link limit are covered: 15 m joins, while the marker at x = 30, exactly 20
    // m from its nearest neighbour at x = 10, stays out and leaves a pair that is too small. A
    // shared subtype counts as much as distance, and the two lakes 200 m apart show that one
    // subtype can give several areas.
    std::vector<case_t> const cases{
        {"two markers",
         {Item(EGameItemSub::Water_Water0, {0, 0, 0}), Item(EGameItemSub::Water_Water0, {10, 0, 0})},
         0},
        {"three within 20 m",
         {Item(EGameItemSub::Water_Water0, {0, 0, 0}), Item(EGameItemSub::Water_Water0, {15, 0, 0}),
          Item(EGameItemSub::Water_Water0, {0, 15, 0})},
         1},
        {"third 20 m from both",
         {Item(EGameItemSub::Water_Water0, {0, 0, 0}), Item(EGameItemSub::Water_Water0, {10, 0, 0}),
          Item(EGameItemSub::Water_Water0, {30, 0, 0})},
         0},
        {"third of another water kind",
         {Item(EGameItemSub::Water_Water0, {0, 0, 0}), Item(EGameItemSub::Water_Water0, {10, 0, 0}),
          Item(EGameItemSub::Water_Water3, {0, 10, 0})},
         0},
        {"two lakes",
         {Item(EGameItemSub::Water_Water1, {0, 0, 0}), Item(EGameItemSub::Water_Water1, {10, 0, 0}),
          Item(EGameItemSub::Water_Water1, {0, 10, 0}), Item(EGameItemSub::Water_Water1, {200, 0, 0}),
          Item(EGameItemSub::Water_Water1, {210, 0, 0}), Item(EGameItemSub::Water_Water1, {200, 10, 0})},
         2},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        game::EditorScene const scene = Scene(c.items);
        build::ItemTables const tables(scene);
        SceneInfo info;
        build::WaterTriangles const triangles = build::BuildWaterAreas(tables, info);
        ASSERT_EQ(info.water_polygons_.size(), c.areas);
        // Each area here is made of exactly three markers, so its polygon must keep all three
        // corners and add none.
        for (auto const& area : info.water_polygons_)
            EXPECT_EQ(area.size(), 3u);
        // Every area of three corners is at least one triangle for the ski-pass stage.
        EXPECT_GE(triangles.size(), c.areas);
        // The triangles must come from accepted areas only: a group too small for a polygon may
        // not leave triangles behind for the later stage.
        if (c.areas == 0) {
            EXPECT_TRUE(triangles.empty());
        }
    }
}

// Ski marks laid over a crest: heights rise to 3.5 at the fourth marker and fall again.
std::vector<GameItem> MarksOverACrest(EGameItemSub sub) {
    // Seven heights with a single peak at index 3, so a cut at the crest leaves three markers on
    // either side. No neighbouring heights are equal, which lets the caller demand strictly
    // falling paths.
    std::vector<float> const z{0, 2, 3, 3.5f, 3, 2, 0};
    std::vector<GameItem> items;
    // Markers stand 5 m apart along x, and the scale of 2 comes back as the fourth component, the
    // width, of each path point.
    for (std::size_t k = 0; k < z.size(); ++k)
        items.push_back(Item(sub, {5.0f * static_cast<float>(k), 0, z[k]}, 2.0f));
    return items;
}

// A ground path has to run downhill, which a row over a crest cannot do in one piece. The stage
// therefore cuts the row at its highest marker and turns the climbing half round, so that both
// pieces lead away from the crest.
TEST(SceneInfoBuildGroundPaths, ARowOverACrestSplitsThereIntoTwoDownhillPaths) {
    game::EditorScene const scene = Scene(MarksOverACrest(EGameItemSub::Ground_SkiMarks_Many1));
    build::ItemTables const tables(scene);
    SceneInfo info;
    build::BuildGroundPaths(tables, info);

    ASSERT_EQ(info.skimarks_many_paths_.size(), 2u);
    for (auto const& path : info.skimarks_many_paths_) {
        // Seven markers give eight path points, because the crest marker belongs to both pieces: 3
        // + 1 on each side.
        ASSERT_EQ(path.size(), 4u);
        EXPECT_EQ(path.front(), (Vec4<float>{15, 0, 3.5f, 2}));  // both start at the crest
        EXPECT_EQ(path.back().z, 0.0f);
        for (std::size_t k = 1; k < path.size(); ++k)
            EXPECT_LT(path[k].z, path[k - 1].z);
    }
    // With a single subtype in the scene the combined list is just that subtype's paths. Once
    // several subtypes share a member the two differ, as the test on whole members shows.
    EXPECT_EQ(info.all_ground_paths_, info.skimarks_many_paths_);
    EXPECT_TRUE(info.groomed_paths_.empty());
    EXPECT_TRUE(info.skimarks_single_paths_.empty());
}

// Short rows stay whole even when their heights go up and down. Such a path is only turned so that
// its first point is not below its last; the points in between may still climb.
TEST(SceneInfoBuildGroundPaths, RowsOfFewerThanFiveMarkersNeverSplit) {
    std::vector<GameItem> items;
    // The row's ends are at 0 and 2, so the path has to be turned round against item order to
    // satisfy the last check.
    std::vector<float> const z{0, 3, 1, 2};  // up, down, up: would split if it could
    for (std::size_t k = 0; k < z.size(); ++k)
        items.push_back(
            Item(EGameItemSub::Ground_FootMarks_Single2, {0, 6.0f * static_cast<float>(k), z[k]}, 1.0f));
    // This marker is 300 m from the row, so it forms a group of one and must not show up as a
    // second path.
    items.push_back(Item(EGameItemSub::Ground_FootMarks_Single2, {300, 0, 0}));  // alone: no path
    game::EditorScene const scene = Scene(items);
    build::ItemTables const tables(scene);
    SceneInfo info;
    build::BuildGroundPaths(tables, info);

    ASSERT_EQ(info.footmarks_paths_.size(), 1u);
    auto const& path = info.footmarks_paths_[0];
    ASSERT_EQ(path.size(), 4u);
    EXPECT_GE(path.front().z, path.back().z);
}

// After each subtype the stage appends the whole member that the subtype feeds, not just the paths
// it added. A path can therefore appear more than once in the combined list, and code that reads
// this list must expect repeats.
TEST(SceneInfoBuildGroundPaths, EachSubtypeAppendsItsWholeMemberToAllPaths) {
    game::EditorScene const scene = Scene({
        Item(EGameItemSub::Ground_GroomedPist0, {0, 10, 5}, 8.0f),
        Item(EGameItemSub::Ground_GroomedPist0, {0, 0, 0}, 8.0f),
        Item(EGameItemSub::Ground_GroomedPist2, {200, 10, 5}, 6.0f),
        Item(EGameItemSub::Ground_GroomedPist2, {200, 0, 0}, 6.0f),
        Item(EGameItemSub::Ground_HardPressed1, {400, 10, 5}, 4.0f),
        Item(EGameItemSub::Ground_HardPressed1, {400, 0, 0}, 4.0f),
    });
    build::ItemTables const tables(scene);
    SceneInfo info;
    build::BuildGroundPaths(tables, info);

    using paths_t = std::vector<std::vector<Vec4<float>>>;
    std::vector<Vec4<float>> const a{{0, 10, 5, 8}, {0, 0, 0, 8}};
    std::vector<Vec4<float>> const b{{200, 10, 5, 6}, {200, 0, 0, 6}};
    std::vector<Vec4<float>> const c{{400, 10, 5, 4}, {400, 0, 0, 4}};
    EXPECT_EQ(info.groomed_paths_, (paths_t{a, b}));
    EXPECT_EQ(info.hardpressed_paths_, (paths_t{c}));
    // Traced through: the first groomed subtype leaves the member at {a} and appends a; the next
    // one makes it {a, b} and appends both; the hard-pressed one appends c. That gives a, a, b, c.
    EXPECT_EQ(info.all_ground_paths_, (paths_t{a, a, b, c}));
}

// The two markers are only 20 m apart, less than the 25 m that links markers in the next test, but
// they differ in subtype. Each is then alone in its group, and one marker gives no direction for a
// lane.
TEST(SceneInfoBuildCarLanes, ALoneMarkerMakesNoLane) {
    game::EditorScene const scene = Scene({Item(EGameItemSub::Train_CarPoint0, {0, 0, 0}, 10.0f),
                                           Item(EGameItemSub::Train_CarPoint1, {20, 0, 0}, 10.0f)});
    build::ItemTables const tables(scene);
    SceneInfo info;
    build::BuildCarLanes(tables, info);
    EXPECT_TRUE(info.car_lanes_.empty());
}

// The markers are placed from x = 0 to x = 100, but the lane comes out from 100 back to 0. It lies
// on the +y side, which is the right-hand side for a car driving towards -x.
TEST(SceneInfoBuildCarLanes, ALaneStartsAtTheFarEndAndRunsBackOnTheRoadsLeft) {
    std::vector<GameItem> items;
    for (float const x : {0.0f, 25.0f, 50.0f, 75.0f, 100.0f})
        items.push_back(Item(EGameItemSub::Train_CarPoint1, {x, 0, 0}, 10.0f));
    // The markers have z = 0 and the ground is at 7, so a lane height of 7 can only come from the
    // ground grid.
    game::EditorScene const scene = Scene(items, 7.0f);
    build::ItemTables const tables(scene);
    SceneInfo info;
    build::BuildCarLanes(tables, info);

    ASSERT_EQ(info.car_lanes_.size(), 1u);
    auto const& lane = info.car_lanes_[0];
    // Four segments after the reversal, each with two new points.
    ASSERT_EQ(lane.size(), 13u);
    // The first point still lies on the road's centre line; the sideways shift has been reached by
    // the fifth point at the latest, and the lane ends fully shifted.
    EXPECT_EQ(lane.front(), (Vec3<float>{100, 0, 7}));
    EXPECT_EQ(lane.back(), (Vec3<float>{0, 4, 7}));
    for (std::size_t k = 1; k < lane.size(); ++k) {
        EXPECT_LT(lane[k].x, lane[k - 1].x);
        EXPECT_EQ(lane[k].z, 7.0f);  // on the ground
    }
    // The check starts at index 4 because the lane begins at y = 0 and its first points are still
    // on their way to the offset.
    for (std::size_t k = 4; k < lane.size(); ++k)
        EXPECT_NEAR(lane[k].y, 4.0f, 1e-5f);  // 0.4 x 10 m to the left of travel towards +x
}

// Widths 2, 4, 6 come from the scale and angles 0.1, 0.2, 0.3 from the x rotation. Both must be
// interpolated with the same parameter as the position, or the shaped strip would have the wrong
// width or slope between markers.
TEST(SceneInfoBuildShaperPaths, WidthsAndAnglesFollowThePathPointByPoint) {
    std::vector<GameItem> items;
    for (int k = 0; k < 3; ++k) {
        GameItem item = Item(EGameItemSub::Ground_Shaper0, {10.0f * static_cast<float>(k), 0, 0},
                             2.0f + 2.0f * static_cast<float>(k));
        item.rot_x_ = 0.1f * static_cast<float>(k + 1);
        items.push_back(item);
    }
    items.push_back(Item(EGameItemSub::Ground_Shaper0, {500, 0, 0}));  // alone: no path
    game::EditorScene const scene = Scene(items);
    build::ItemTables const tables(scene);
    SceneInfo info;
    build::BuildShaperPaths(tables, info);

    ASSERT_EQ(info.shaper_paths_.size(), 1u);
    auto const& path = info.shaper_paths_[0];
    ASSERT_EQ(path.size(), 17u);  // 8 samples on each of 2 segments, then the last point
    // Sample 8 is where the second segment starts, so it must hit the middle marker exactly. It is
    // the middle of 17 samples and hence the same marker whichever way the path runs.
    EXPECT_EQ(path[8].pos_, (Vec3<float>{10, 0, 0}));
    EXPECT_FLOAT_EQ(path[8].width_, 4.0f);
    EXPECT_FLOAT_EQ(path[8].angle_, 0.2f);
    // Evenly spaced markers with evenly growing widths: points and widths move together.
    for (auto const& p : path) {
        // Taking the parameter from x instead of the index makes the check independent of
        // direction. At x = 5 it is 0.5, which asks for a width of 3 and an angle of 0.15.
        float const from_start = p.pos_.x / 10.0f;  // 0 .. 2 along whichever way the path runs
        EXPECT_NEAR(p.width_, 2.0f + 2.0f * from_start, 1e-4f);
        EXPECT_NEAR(p.angle_, 0.1f + 0.1f * from_start, 1e-5f);
    }
}

// The stage reads the groomed paths already stored in the scene info, so the ground path stage has
// to run before it. Here they are filled in by hand, which keeps this test independent of that
// stage.
TEST(SceneInfoBuildCentreLines, GroomedPathsAreRoundedAndOffPisteMarkersLinkInTheGroundPlane) {
    game::EditorScene const scene = Scene({
        // 40 m apart on the ground but 100 m apart in height: one run all the same.
        Item(EGameItemSub::Ground_NonGroomedPist2, {0, 0, 100}),
        Item(EGameItemSub::Ground_NonGroomedPist2, {0, 40, 0}),
        Item(EGameItemSub::Ground_NonGroomedPist2, {300, 0, 0}),  // alone: no run
    });
    build::ItemTables const tables(scene);
    SceneInfo info;
    info.groomed_paths_ = {{{0, 0, 0, 5}, {10, 0, 4, 5}, {10, 10, 8, 5}}};
    build::BuildCentreLinesAndOffPistePaths(tables, info);

    ASSERT_EQ(info.groomed_centerlines_.size(), 1u);
    std::vector<Vec3<float>> const& line = info.groomed_centerlines_[0];
    // Three path points become five: the two ends, the midpoint of each segment and the smoothed
    // corner. The ends stay fixed and the width is dropped.
    ASSERT_EQ(line.size(), 5u);
    EXPECT_EQ(line.front(), (Vec3<float>{0, 0, 0}));
    EXPECT_EQ(line.back(), (Vec3<float>{10, 10, 8}));
    // The corner is cut: (5, 0, 2), (10, 0, 4), (10, 5, 6) averaged.
    EXPECT_NEAR(line[2].x, 25.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(line[2].y, 5.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(line[2].z, 4.0f, 1e-5f);

    ASSERT_EQ(info.offpiste_paths_.size(), 1u);
    // Two linked markers come out as three points, so the run gains a point between them.
    EXPECT_EQ(info.offpiste_paths_[0].size(), 3u);
}

}  // namespace
