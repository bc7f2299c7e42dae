#include "game_src/npc/npc_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game_src/npc/npc_profile.h"
#include "math_src/segment.h"
#include "game_src/npc/npc_terrain_fixture.h"

namespace {

// The session's random cursor, as the builders advance it.
std::uint64_t cursor = 0;

using V3 = math::Vec3<float>;
constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;

// Signed sideways offset of p from the line start..end (positive to the left of the way).
float sideways(V3 const& start, V3 const& end, V3 const& p) {
    float const dx = end.x - start.x, dy = end.y - start.y;
    float const len = std::hypot(dx, dy);
    return ((p.x - start.x) * -dy + (p.y - start.y) * dx) / len;
}

float along(V3 const& start, V3 const& end, V3 const& p) {
    float const dx = end.x - start.x, dy = end.y - start.y;
    return ((p.x - start.x) * dx + (p.y - start.y) * dy) / std::hypot(dx, dy);
}

TEST(BuildZigzagPath, SwingsEveryFiveMetresToAlternatingSidesAndEndsAtTheEnd) {
    test::slope_terrain const flat;
    struct case_t {
        float length;
        std::vector<float> stations;  // metres along the way, the end last
    };
    case_t const cases[] = {
        {4.0f, {4.0f}},
        {10.0f, {10.0f}},
        {11.0f, {5.0f, 11.0f}},
        {23.0f, {5.0f, 10.0f, 15.0f, 23.0f}},
        {30.0f, {5.0f, 10.0f, 15.0f, 20.0f, 30.0f}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.length);
        V3 const start{50, 50, 0};
        V3 const end{50 + c.length * 0.6f, 50 + c.length * 0.8f, 0};
        game::npc_path_t const path = game::BuildZigzagPath(start, end, 8.0f, flat.proxy, cursor);
        ASSERT_EQ(path.size(), c.stations.size());
        EXPECT_EQ(path.back().x, end.x);
        EXPECT_EQ(path.back().y, end.y);
        for (std::size_t k = 0; k + 1 < path.size(); ++k) {
            EXPECT_NEAR(along(start, end, path[k]), c.stations[k], 1e-3f);
            EXPECT_NEAR(std::fabs(sideways(start, end, path[k])), 8.0f, 1e-3f);
            if (k > 0)
                EXPECT_LT(sideways(start, end, path[k]) * sideways(start, end, path[k - 1]), 0.0f) << k;
        }
    }
}

TEST(BuildZigzagPath, EachKindSwingsByItsWidth) {
    test::slope_terrain const flat;
    V3 const start{20, 20, 0}, end{20, 43, 0};
    struct case_t {
        game::EGameItemSub sub;
        float swing;
    };
    for (case_t const c : {case_t{game::EGameItemSub::NPC_Skier0, 8.0f}, case_t{game::EGameItemSub::NPC_Kid, 3.0f},
                           case_t{game::EGameItemSub::NPC_Sledge0, 0.0f}}) {
        game::npc_path_t const path =
            game::BuildZigzagPath(start, end, game::MakeNPCProfile(c.sub).zigzag_width_, flat.proxy, cursor);
        ASSERT_EQ(path.size(), 4u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(std::fabs(path[k].x - 20.0f), c.swing, 1e-4f);
            EXPECT_NEAR(path[k].y, 25.0f + 5.0f * static_cast<float>(k), 1e-4f);
        }
    }
}

TEST(BuildZigzagPath, PointsTakeTheTerrainHeight) {
    test::slope_terrain const slope(0.5f);
    game::npc_path_t const path = game::BuildZigzagPath({100, 150, 75}, {100, 120, 60}, 3.0f, slope.proxy, cursor);
    ASSERT_EQ(path.size(), 6u);
    for (V3 const& p : path)
        EXPECT_NEAR(p.z, 0.5f * p.y, 1e-3f);
}

TEST(BuildGroomerLine, RunsAlongTheNearestAxisFromTwoMetresToTheLeft) {
    test::slope_terrain const flat;
    struct case_t {
        float heading_degrees;
        V3 at;
        V3 first;
        V3 last;
    };
    case_t const cases[] = {
        {100.0f, {50, 20, 0}, {48, 20, 0}, {48, 170, 0}},    // along +y, starting towards -x
        {10.0f, {20, 50, 0}, {20, 52, 0}, {170, 52, 0}},     // along +x, starting towards +y
        {-100.0f, {50, 180, 0}, {52, 180, 0}, {52, 30, 0}},  // along -y, starting towards +x
        {181.0f, {180, 50, 0}, {180, 48, 0}, {30, 48, 0}},   // along -x, starting towards -y
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.heading_degrees);
        V3 const at = c.at;
        game::npc_path_t const line = game::BuildGroomerLine(at, c.heading_degrees * kDeg, flat.proxy);
        ASSERT_EQ(line.size(), 10u);
        EXPECT_NEAR(line.front().x, c.first.x, 1e-3f);
        EXPECT_NEAR(line.front().y, c.first.y, 1e-3f);
        EXPECT_NEAR(line.back().x, c.last.x, 1e-3f);
        EXPECT_NEAR(line.back().y, c.last.y, 1e-3f);
        EXPECT_NEAR(math::length(line[1] - line[0]), 150.0f / 9.0f, 1e-3f);
    }
}

TEST(BuildRandomWalk, TenStepsOfFiveToTenMetresTurningWithinHalfTheSpread) {
    test::slope_terrain const flat;
    for (float const spread : {game::kDriftSpread, game::kWanderSpread}) {
        V3 at{100, 100, 0};
        float heading = 0.3f;
        game::npc_path_t const path = game::BuildRandomWalk(at, heading, spread, flat.proxy, cursor);
        ASSERT_EQ(path.size(), 10u);
        for (V3 const& p : path) {
            float const step = math::length(p - at);
            EXPECT_GE(step, 5.0f - 1e-3f);
            EXPECT_LE(step, 10.0f + 1e-3f);
            float const h = std::atan2(p.y - at.y, p.x - at.x);
            float turn = std::remainder(h - heading, 2.0f * std::numbers::pi_v<float>);
            EXPECT_LE(std::fabs(turn), spread / 2.0f + 1e-3f);
            heading = h;
            at = p;
        }
    }
}

TEST(FindDownhillProbe, OnlyASlopeOfTenPercentOrMoreGivesAProbe) {
    struct case_t {
        float slope;
        float heading_degrees;
        bool usable;
    };
    case_t const cases[] = {
        {0.0f, 0.0f, false},     // flat: nothing lower
        {0.05f, -90.0f, false},  // 0.5 m lower at best
        {0.3f, -90.0f, true},    // straight down the fall line
        {0.3f, 0.0f, true},      // across the slope: the lowest of the fan, 60 degrees down
        {0.3f, 90.0f, false},    // facing uphill: every probe climbs
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slope << " " << c.heading_degrees);
        test::slope_terrain const t(c.slope);
        V3 const at{100, 100, c.slope * 100};
        std::optional<V3> const probe = game::FindDownhillProbe(at, c.heading_degrees * kDeg, t.proxy);
        ASSERT_EQ(probe.has_value(), c.usable);
        if (probe) {
            EXPECT_NEAR(std::hypot(probe->x - 100, probe->y - 100), 10.0f, 1e-3f);
            EXPECT_LT(probe->y, 100.0f - 8.0f);  // at most 30 degrees off the fall line
        }
    }
}

TEST(TrackPoint, LiesAcrossThePathWithinItsWidth) {
    test::slope_terrain const flat;
    game::ground_paths_t const paths{{{10, 10, 0, 4}, {10, 20, 0, 4}, {10, 30, 0, 4}}};
    for (std::uint32_t id = 0; id < 20; ++id) {
        for (std::size_t j = 0; j < 3; ++j) {
            V3 const p = game::TrackPoint(paths, 0, j, id, flat.proxy);
            EXPECT_FLOAT_EQ(p.y, paths[0][j].y);
            EXPECT_GE(p.x, 6.0f);
            EXPECT_LE(p.x, 14.0f);
            // Stable for the same entity and point.
            EXPECT_EQ(game::TrackPoint(paths, 0, j, id, flat.proxy).x, p.x);
        }
    }
}

TEST(BuildTrackPath, ChoosesTheNearestPointFiveToTwentyMetresBelow) {
    test::slope_terrain const slope(0.5f);  // a 20 m drop over 40 m
    // Two paths down the fall line (towards -y), one 6 m to the east, one 12 m to the west.
    auto down_the_hill = [](float x) {
        std::vector<math::Vec4<float>> path;
        for (float y = 120; y >= 40; y -= 10)
            path.push_back({x, y, 0.5f * y, 2.0f});
        return path;
    };
    game::ground_paths_t const paths{down_the_hill(106), down_the_hill(88)};
    V3 const at{100, 100, 50};
    std::optional<game::npc_path_t> const track = game::BuildTrackPath(paths, at, 7, 3.0f, slope.proxy, cursor);
    ASSERT_TRUE(track.has_value());
    // The first qualifying point is y = 90 (5 m below) on the eastern path; the zigzags run from it
    // over the next five points, ending at y = 40.
    EXPECT_NEAR(track->back().x, 106.0f, 2.0f + 1e-3f);
    EXPECT_FLOAT_EQ(track->back().y, 40.0f);
    for (V3 const& p : *track)
        EXPECT_LT(p.y, 90.0f);

    // Nothing far enough below: no track.
    EXPECT_FALSE(game::BuildTrackPath(paths, {100, 30, 15}, 7, 3.0f, slope.proxy, cursor).has_value());
    // Too short paths do not count.
    game::ground_paths_t const stubs{{{100, 90, 45, 2}, {100, 80, 40, 2}}};
    EXPECT_FALSE(game::BuildTrackPath(stubs, at, 7, 3.0f, slope.proxy, cursor).has_value());
}

TEST(BuildDetourPath, GoesThroughTheMidpoint) {
    game::npc_path_t const path = game::BuildDetourPath({0, 0, 2}, {10, 4, 6});
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0].x, 5.0f);
    EXPECT_EQ(path[0].y, 2.0f);
    EXPECT_EQ(path[0].z, 4.0f);
    EXPECT_EQ(path[1].x, 10.0f);
}

}  // namespace
