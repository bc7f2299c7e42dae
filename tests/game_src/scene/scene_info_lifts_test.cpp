// Lifts and power lines made from rows of pole items, the top-down camera zones and the cable grid.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "game_src/scene/lift_geometry.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_info_build_common.h"
#include "scene_info_core_fixture.h"

namespace {

using game::EGameItemSub;
using game::GameItem;
using game::ns_scene::SceneInfo;
using game::ns_scene::build::AddCablePolylineToGrid;
using game::ns_scene::build::BuildCableGrid;
using game::ns_scene::build::BuildLiftsAndPowerLines;
using game::ns_scene::build::BuildTopdownCameraZones;
using scene_info_fixture::run_stage;
using scene_info_fixture::slope_t;
using V3 = math::Vec3<float>;

// The poles keep the order of `ys`, so a test can place a row top first; all share one x, and z
// follows from y.
std::vector<GameItem> row(slope_t const& slope, EGameItemSub sub, float x, std::vector<float> const& ys) {
    std::vector<GameItem> items;
    for (float y : ys)
        items.push_back(slope.at(sub, x, y));
    return items;
}

// The sign shares the pole's exact position, (100, 200, 100) on the default slope, and supplies
// what the pole lacks: its text becomes the lift's name, with each word capitalised, and its first
// int the required passes. The subtype still comes from the pole.
TEST(SceneInfoLifts, ALonePoleBecomesAShortLiftNamedByTheItemAtIt) {
    slope_t const slope;
    GameItem sign = slope.at(EGameItemSub::Standing_Startsign, 100, 200, "beginner t-bar");
    sign.ints_[0] = 2;
    GameItem const pole = slope.at(EGameItemSub::Lift_Ankar0, 100, 200);
    SceneInfo const info = run_stage(slope.scene({pole, sign}), BuildLiftsAndPowerLines);
    ASSERT_EQ(info.lifts_.size(), 1u);
    game::ns_sceneinfo_types::LiftInfo const& lift = info.lifts_[0];
    V3 const p = pole.pos_;
    // One pole gives no line, so two made-up points follow it, each 2 m further along all three
    // axes: (100, 200, 100), (102, 202, 102), (104, 204, 104).
    EXPECT_EQ(lift.linear_curve_, (std::vector<V3>{p, p + V3{2, 2, 2}, p + V3{4, 4, 4}}));
    EXPECT_EQ(lift.smooth_curve_.size(), 5u);
    EXPECT_EQ(lift.name_, "Beginner T-bar");
    EXPECT_EQ(lift.name_u32_, U"Beginner T-bar");
    EXPECT_EQ(lift.required_skipasses_, 2);
    EXPECT_EQ(lift.subtype_, static_cast<std::int32_t>(EGameItemSub::Lift_Ankar0));
}

// The rows stand 150 m apart, which is beyond the reach of a chair lift (100 m) but within that of
// a cable car (200 m), so the subtype alone decides whether the ten poles make two lifts or one.
TEST(SceneInfoLifts, PolesWithinTheStationDistanceMakeOneLiftFromItsBottom) {
    struct case_t {
        char const* what;
        EGameItemSub sub;
        std::size_t lifts;
    };
    // Two rows of poles 150 m apart (x), each climbing from y 100 to 300 in steps of 50 m.
    case_t const cases[] = {
        {"chair lifts keep 100 m", EGameItemSub::Lift_Sitt0, 2},
        {"cable cars reach 200 m", EGameItemSub::Lift_CableCar0, 1},
    };
    slope_t const slope{.rise = 0.2f};
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        // One row is listed from the top and the other from the bottom, so a builder that kept the
        // item order would start one chair lift at its top.
        std::vector<GameItem> items = row(slope, c.sub, 100, {300, 250, 200, 150, 100});  // top first
        for (GameItem const& pole : row(slope, c.sub, 250, {100, 150, 200, 250, 300}))
            items.push_back(pole);
        SceneInfo const info = run_stage(slope.scene(items), BuildLiftsAndPowerLines);
        ASSERT_EQ(info.lifts_.size(), c.lifts);
        for (auto const& lift : info.lifts_) {
            EXPECT_EQ(lift.linear_curve_.size(), 10u / c.lifts);
            // Uphill: the bottom station first. The chair rows each start at y 100, also the one
            // placed top first; the cable car's line runs up one row and down the other, so its ends
            // stand equally high.
            EXPECT_LE(lift.linear_curve_.front().z, lift.linear_curve_.back().z);
            if (c.lifts == 2)
                EXPECT_EQ(lift.linear_curve_.front().y, 100.0f);
            EXPECT_EQ(lift.up_vectors_.size(), lift.linear_curve_.size());
            // The longest step allowed is the 150 m crossing between the rows at equal height. A
            // crossing that also climbs to the next pole level would measure about 158 m and fail.
            for (std::size_t i = 1; i < lift.linear_curve_.size(); ++i)
                EXPECT_LT(math::length(lift.linear_curve_[i] - lift.linear_curve_[i - 1]), 151.0f) << i;
        }
    }
}

// On this slope the ground normal is about (0, -0.71, 0.71) and the vertical is (0, 0, 1). The z
// of a unit up vector therefore tells how far a pole leans: the larger it is, the nearer the pole
// is to upright.
TEST(SceneInfoLifts, PolesLeanBetweenTheGroundAndTheVerticalAndStationsStandNearlyUpright) {
    slope_t const slope{.rise = 1.0f};  // 45 degrees
    SceneInfo const info =
        run_stage(slope.scene(row(slope, EGameItemSub::Lift_Sitt0, 500, {100, 150, 200, 250})), BuildLiftsAndPowerLines);
    ASSERT_EQ(info.lifts_.size(), 1u);
    std::vector<V3> const& ups = info.lifts_[0].up_vectors_;
    ASSERT_EQ(ups.size(), 4u);
    V3 const normal = V3{0, -1, 1} / std::sqrt(2.0f);
    for (std::size_t i : {1u, 2u}) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(math::length(ups[i]), 1.0f, 1e-5f);
        EXPECT_NEAR(ups[i].x, 0.0f, 1e-5f);
        EXPECT_GT(ups[i].z, normal.z);  // towards the vertical ...
        // 0.985 is about the cosine of 10 degrees, so an inner pole must lean at least that far
        // from the vertical. The stations' 0.99 below allows about 8 degrees.
        EXPECT_LT(ups[i].z, 0.985f);    // ... but not upright
    }
    for (std::size_t i : {0u, 3u})
        EXPECT_GT(ups[i].z, 0.99f) << i;
    // The lean is picked by position: another pole of the row leans by another amount, the same
    // scene gives the same lean.
    EXPECT_NE(ups[1], ups[2]);
    // The vectors are compared without a tolerance, so a lean drawn from a random state that runs
    // on between builds would fail here.
    EXPECT_EQ(run_stage(slope.scene(row(slope, EGameItemSub::Lift_Sitt0, 500, {100, 150, 200, 250})),
                        BuildLiftsAndPowerLines)
                  .lifts_[0]
                  .up_vectors_,
              ups);
}

TEST(SceneInfoLifts, PowerLinesAreNotLiftsAndGetNoCameraZone) {
    slope_t const slope;
    std::vector<GameItem> items = row(slope, EGameItemSub::Lift_ElLedning0, 100, {100, 150});
    for (GameItem const& pole : row(slope, EGameItemSub::Lift_Knapp0, 400, {100, 150}))
        items.push_back(pole);
    GameItem camera = slope.at(EGameItemSub::Various_CameraTopDown, 700, 700);
    // Three different values show which part of the scale the zone uses: its fourth number comes
    // out as 60, the second.
    camera.scale_ = {30, 60, 90};
    items.push_back(camera);
    game::EditorScene const scene = slope.scene(items);
    // The inner call runs first, and the zone stage starts from its result. Without it lifts_
    // would be empty and the lift's zone would be missing.
    SceneInfo const info = run_stage(scene, BuildTopdownCameraZones, run_stage(scene, BuildLiftsAndPowerLines));
    ASSERT_EQ(info.powerlines_.size(), 1u);
    ASSERT_EQ(info.lifts_.size(), 1u);
    EXPECT_EQ(info.lifts_[0].subtype_, static_cast<std::int32_t>(EGameItemSub::Lift_Knapp0));
    // The order counts: the camera's zone comes before the lift's. The lift's zone sits at its
    // bottom pole, (400, 100, 50), with 20 as its fourth number, and no zone appears at the power
    // line's x 100.
    EXPECT_EQ(info.topdown_camera_zones_,
              (std::vector<math::Vec4<float>>{{700, 700, slope.height(700), 60}, {400, 100, slope.height(100), 20}}));
}

TEST(SceneInfoLifts, UnnamedLiftsAndChallengesShareOneCounter) {
    slope_t const slope;
    std::vector<GameItem> items = row(slope, EGameItemSub::Lift_Ankar0, 100, {100, 150});
    for (GameItem const& pole : row(slope, EGameItemSub::Lift_Ankar1, 300, {100, 150}))
        items.push_back(pole);
    for (float x : {500.0f, 800.0f}) {
        for (float y : {200.0f, 150.0f}) {
            items.push_back(slope.at(EGameItemSub::SlalomPole_Gate_Trial0, x, y));
            items.push_back(slope.at(EGameItemSub::SlalomPole_Gate_Trial0, x + 10, y));
        }
    }
    // Built through the constructor rather than run_stage, because lifts and challenges both have
    // to end up in the same info for their numbers to be compared.
    SceneInfo const info(slope.scene(items));
    ASSERT_EQ(info.lifts_.size(), 2u);
    ASSERT_EQ(info.challenges_.size(), 2u);
    std::vector<std::string> const names = {info.lifts_[0].name_, info.lifts_[1].name_, info.challenges_[0].name_,
                                            info.challenges_[1].name_};
    std::set<std::string> numbers;
    for (std::string const& name : names) {
        SCOPED_TRACE(name);
        // Index of the first trailing digit: in "Unnamed_lift_3" the last non-digit is at 12, so
        // the number starts at 13. A name without trailing digits gives its own size, which the
        // next check rejects.
        std::size_t const digits = name.find_last_not_of("0123456789") + 1;
        ASSERT_LT(digits, name.size());
        EXPECT_TRUE(name.starts_with("Unnamed_lift_") || name.starts_with("unnamed_trial_"));
        numbers.insert(name.substr(digits));
    }
    EXPECT_EQ(numbers.size(), 4u);
}

TEST(SceneInfoCableGrid, APolylineIsEnteredOnceInEachCellItsSamplesFallInto) {
    struct case_t {
        char const* what;
        std::int32_t cell;
        std::vector<V3> polyline;
        std::vector<game::ns_sceneinfo_types::cable_cell_t> cells;
    };
    std::vector<V3> const along_x = {{0, 5, 0}, {10, 5, 0}, {20, 5, 0}, {30, 5, 0}, {40, 5, 0},
                                     {50, 5, 0}, {60, 5, 0}, {70, 5, 0}};
    case_t const cases[] = {
        {"all samples in one cell", 100, {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}}, {{0, 0}}},
        {"one metre cells", 1, along_x, {{0, 5}, {10, 5}, {20, 5}, {30, 5}, {40, 5}, {50, 5}, {60, 5}, {70, 5}}},
        {"thirty metre cells", 30, along_x, {{0, 0}, {1, 0}, {2, 0}}},
        {"halves round away from zero", 1, {{-0.5f, 0.5f, 0}, {2.5f, -2.5f, 0}}, {{-1, 1}, {3, -3}}},
        {"negative cells negate", -1, {{4, -7, 0}}, {{-4, 7}}},
        {"cell size 0 is cell 0", 0, {{40, 50, 0}, {90, 90, 0}}, {{0, 0}}},
        {"no points", 1, {}, {}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        SceneInfo info;
        info.cable_grid_cell_ = c.cell;
        AddCablePolylineToGrid(c.polyline, info);
        AddCablePolylineToGrid(c.polyline, info);  // an equal polyline again adds nothing
        // The count is of polyline entries, while the map's size is of cells; they agree here
        // because each cell holds just this polyline.
        EXPECT_EQ(info.cable_grid_count_, c.cells.size());
        EXPECT_EQ(info.cable_grid_.size(), c.cells.size());
        for (auto const& cell : c.cells) {
            ASSERT_EQ(info.cable_grid_.count(cell), 1u) << cell.x << ", " << cell.y;
            EXPECT_EQ(info.cable_grid_.at(cell).size(), 1u);
            EXPECT_EQ(info.cable_grid_.at(cell)[0], c.polyline);
        }
    }

    // Another polyline through a used cell joins its list.
    SceneInfo info;
    AddCablePolylineToGrid({{1, 1, 0}}, info);
    // A different z makes the polylines unequal but leaves the cell the same, so one cell now
    // accounts for a count of 2.
    AddCablePolylineToGrid({{1, 1, 5}}, info);
    EXPECT_EQ(info.cable_grid_.at({1, 1}).size(), 2u);
    EXPECT_EQ(info.cable_grid_count_, 2u);
}

TEST(SceneInfoCableGrid, ALiftsCablesAreFiledInTheCellsTheyCross) {
    // A chair lift up the slope at x 100 from y 100 to 150, and a power line far off at x 400.
    slope_t const slope;
    std::vector<GameItem> items = row(slope, EGameItemSub::Lift_Sitt0, 100, {100, 150});
    for (GameItem const& pole : row(slope, EGameItemSub::Lift_ElLedning0, 400, {100, 150}))
        items.push_back(pole);
    game::EditorScene const scene = slope.scene(items);
    SceneInfo const info = run_stage(scene, BuildCableGrid, run_stage(scene, BuildLiftsAndPowerLines));
    ASSERT_EQ(info.lifts_.size(), 1u);
    ASSERT_EQ(info.powerlines_.size(), 1u);

    // The grid holds exactly the lift's cables: its moving loop and its fixed loop, two spans and two
    // wheel turns each.
    game::ns_liftutil::cable_vertex_buffer_t strips;
    // The cables are made a second time from the built lift and the same ground, so the filed
    // polylines can be matched point for point with exact equality.
    game::ns_liftutil::LiftEntityData const lift = game::ns_liftutil::MakeLiftEntityData(
        info.lifts_[0], game::ns_scene::build::MakeGroundSampler(scene), strips);
    std::vector<std::vector<V3>> parts;
    for (auto const* loop : {&lift.moving_cable, &lift.fixed_cables})
        for (game::ns_liftutil::LiftCablePart const& part : *loop)
            parts.push_back(part.points);
    ASSERT_EQ(parts.size(), 8u);
    std::vector<std::vector<V3>> filed;
    std::size_t entries = 0;
    std::set<std::int32_t> xs;
    std::set<std::int32_t> left_side_ys;
    for (auto const& [cell, polylines] : info.cable_grid_) {
        xs.insert(cell.x);
        for (std::vector<V3> const& p : polylines) {
            ++entries;
            // A polyline is filed again in each further cell it touches; this keeps one copy of
            // each, while `entries` counts them all.
            if (std::find(filed.begin(), filed.end(), p) == filed.end())
                filed.push_back(p);
            if (p == parts[0])
                left_side_ys.insert(cell.y);
        }
    }
    EXPECT_EQ(entries, info.cable_grid_count_);
    // Equal numbers here, and each expected part found below, together mean that nothing but the
    // lift's cables was filed.
    ASSERT_EQ(filed.size(), parts.size());
    for (std::vector<V3> const& p : parts)
        EXPECT_NE(std::find(filed.begin(), filed.end(), p), filed.end());
    // One metre cells: the cables hang 2.6 to 2.8 m either side of the poles (x 97 and 103), the
    // wheels' half circles between; the power line enters nothing.
    EXPECT_EQ(*xs.begin(), 97);
    // 100 - 2.8 = 97.2 rounds to 97 and 100 + 2.8 = 102.8 rounds to 103. A power line cable would
    // push the maximum to about 400.
    EXPECT_EQ(*xs.rbegin(), 103);
    // The first span runs up the -x side: its eight samples fall in eight cells along y.
    EXPECT_EQ(left_side_ys.size(), 8u);
    EXPECT_GE(*left_side_ys.begin(), 95);
    EXPECT_LE(*left_side_ys.rbegin(), 155);
}

}  // namespace
