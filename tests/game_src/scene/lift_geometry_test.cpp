// Lift geometry: cable sag, the cable loop round the poles, pole heights, cabin spacing, the cable
// strips in the shared buffer and the cabin placement on the moving loop.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game_src/scene/lift_geometry.h"

namespace {

using game::EGameItemSub;
using game::ns_liftutil::cable_vertex_buffer_t;
using game::ns_liftutil::LiftCabin;
using game::ns_liftutil::LiftCablePart;
using game::ns_liftutil::LiftEntityData;
using game::ns_liftutil::LiftPole;
using V3 = math::Vec3<float>;

// Flat ground at height 0, normal straight up.
std::pair<V3, V3> flat_ground(math::Vec2<float> p) {
    return {{p.x, p.y, 0.0f}, {0.0f, 0.0f, 1.0f}};
}

game::ns_sceneinfo_types::LiftInfo lift_of(EGameItemSub sub, std::vector<V3> poles) {
    game::ns_sceneinfo_types::LiftInfo lift;
    lift.subtype_ = static_cast<std::int32_t>(sub);
    lift.linear_curve_ = std::move(poles);
    return lift;
}

LiftEntityData build(EGameItemSub sub, std::vector<V3> poles, cable_vertex_buffer_t& buffer) {
    return game::ns_liftutil::MakeLiftEntityData(lift_of(sub, std::move(poles)), flat_ground, buffer);
}

LiftEntityData build(EGameItemSub sub, std::vector<V3> poles) {
    cable_vertex_buffer_t buffer;
    return build(sub, std::move(poles), buffer);
}

// A loop of two parts of known lengths: a straight 10 m part along +x and a 10 m part back along y.
std::vector<LiftCablePart> two_part_loop() {
    LiftCablePart a;
    a.points = {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}};
    a.cumulative_lengths = {0, 5, 10};
    a.length = 10.0f;
    LiftCablePart b;
    b.points = {{10, 0, 0}, {10, 10, 0}};
    b.cumulative_lengths = {0, 10};
    b.length = 10.0f;
    b.start_distance = 10.0f;
    return {a, b};
}

TEST(LiftGeometry, SpansSagByTheirLength) {
    struct case_t {
        float length;
        float middle_drop;  // metres below the straight line at the middle; negative: above
    };
    case_t const cases[] = {{15.0f, 0.5f}, {45.0f, 2.5f}, {6.0f, -0.1f}};
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.length);
        V3 const a{10, 20, 100};
        V3 const b{10, 20 + c.length, 100};
        std::vector<V3> const span = game::ns_liftutil::MakeCableSpan(a, b);
        ASSERT_EQ(span.size(), 30u);
        EXPECT_NEAR(span.front().z, 100.0f, 1e-4f);
        EXPECT_NEAR(span.back().y, b.y, 1e-3f);
        EXPECT_NEAR(span.back().z, 100.0f, 1e-3f);
        // 30 points: the middle lies halfway between points 14 and 15, where the sag is within 0.2 %
        // of its full depth.
        EXPECT_NEAR(100.0f - span[14].z, c.middle_drop, 0.005f);
        EXPECT_NEAR(100.0f - span[15].z, c.middle_drop, 0.005f);
    }
}

TEST(LiftGeometry, TheLoopIsClosedAndGoesRoundBothEnds) {
    // Three poles up the y axis; the loop must run without gaps and come back to where it began.
    LiftEntityData const lift =
        build(EGameItemSub::Lift_Sitt0, {{0, 0, 0}, {0, 40, 5}, {0, 80, 10}});
    std::vector<LiftCablePart> const& loop = lift.moving_cable;
    ASSERT_EQ(loop.size(), 6u);  // 2 spans out, top turn, 2 spans back, bottom turn
    bool const turns[] = {false, false, true, false, false, true};
    float distance = 0.0f;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loop[i].is_wheel_turn, turns[i]);
        EXPECT_EQ(loop[i].points.size(), turns[i] ? 15u : 30u);
        EXPECT_NEAR(loop[i].start_distance, distance, 1e-3f);
        ASSERT_TRUE(loop[i].length);
        distance += *loop[i].length;
        V3 const next = loop[(i + 1) % loop.size()].points.front();
        EXPECT_LT(math::length(loop[i].points.back() - next), 1e-3f);
    }
    EXPECT_NEAR(lift.loop_length, distance, 1e-3f);
    // Out along -x, back along +x; each wheel's half circle bulges beyond its station.
    float const a = 2.59f;
    EXPECT_NEAR(loop[0].points.front().x, -a, 1e-3f);
    EXPECT_NEAR(loop[3].points.front().x, a, 1e-3f);
    EXPECT_NEAR(loop[2].points[7].y, 80.0f + a, 0.05f);
    EXPECT_NEAR(loop[5].points[7].y, -a, 0.05f);
    // The end poles stand at half height: the cable hangs at 14.4 x 0.5 above them.
    EXPECT_NEAR(loop[0].points.front().z, 7.2f, 0.05f);
}

TEST(LiftGeometry, ALiftOfOnePoleIsTheTwoHalfCirclesRoundIt) {
    LiftEntityData const lift = build(EGameItemSub::Lift_Ankar0, {{50, 60, 7}});
    ASSERT_EQ(lift.poles.size(), 1u);
    EXPECT_TRUE(lift.poles[0].is_first);
    EXPECT_TRUE(lift.poles[0].is_last);
    ASSERT_EQ(lift.moving_cable.size(), 2u);
    for (LiftCablePart const& part : lift.moving_cable) {
        EXPECT_TRUE(part.is_wheel_turn);
        ASSERT_EQ(part.points.size(), 15u);
        for (V3 const& p : part.points)
            EXPECT_NEAR(std::hypot(p.x - 50.0f, p.y - 60.0f), 2.0f, 1e-3f);
    }
    // Two half circles of radius 2 (as 14-segment polylines).
    EXPECT_NEAR(lift.loop_length, 2.0f * 28.0f * std::sin(std::numbers::pi_v<float> / 28.0f) * 2.0f, 1e-3f);
}

TEST(LiftGeometry, PoleHeightScalesFromTheEndsInwards) {
    struct case_t {
        std::size_t poles;
        std::vector<float> scales;
    };
    // Sitt0 end poles stand at 0.5: their neighbours at 0.75, every other pole at 1.
    case_t const cases[] = {
        {3, {0.5f, 0.75f, 0.5f}},
        {5, {0.5f, 0.75f, 1.0f, 0.75f, 0.5f}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.poles);
        std::vector<V3> points;
        for (std::size_t i = 0; i < c.poles; ++i)
            points.push_back({0.0f, 30.0f * static_cast<float>(i), 0.0f});
        LiftEntityData const lift = build(EGameItemSub::Lift_Sitt0, points);
        ASSERT_EQ(lift.poles.size(), c.poles);
        for (std::size_t i = 0; i < c.poles; ++i) {
            // A point 10 m up the pole's axis ends at the scaled height (the ground is flat).
            V3 const top = math::transform_point(lift.poles[i].model, {0, 0, 10});
            EXPECT_NEAR(top.z, 10.0f * c.scales[i], 0.03f) << i;
            EXPECT_EQ(lift.poles[i].is_first, i == 0);
            EXPECT_EQ(lift.poles[i].is_last, i + 1 == c.poles);
        }
    }
}

TEST(LiftGeometry, PolesFaceAlongTheLineAndTheTopStationFacesBack) {
    LiftEntityData const lift = build(EGameItemSub::Lift_Sitt0, {{0, 0, 0}, {0, 30, 0}, {0, 60, 0}});
    // Pole-space +y runs along the line (+y here), except at the turned-round top station.
    V3 const first = math::transform_point(lift.poles[0].model, {0, 1, 0}) - lift.poles[0].position;
    V3 const last = math::transform_point(lift.poles[2].model, {0, 1, 0}) - lift.poles[2].position;
    EXPECT_NEAR(first.y, 1.0f, 1e-3f);
    EXPECT_NEAR(last.y, -1.0f, 1e-3f);
    // The normal matrix undoes the model's half turn and its half height.
    std::array<float, 9> const& nm = lift.poles[2].normal;
    EXPECT_NEAR(nm[0], -1.0f, 1e-3f);
    EXPECT_NEAR(nm[8], 1.0f / 0.5f, 1e-2f);
}

TEST(LiftGeometry, CabinsAreSpreadEvenlyOverTheLoop) {
    // Two end poles on flat ground: the loop is twice the span plus the two half circles.
    struct case_t {
        char const* what;
        EGameItemSub sub;
        float pole_distance;
        std::size_t cabins;
    };
    case_t const cases[] = {
        {"chair lift, loop about 106 m: every 25 m", EGameItemSub::Lift_Sitt0, 45.0f, 4},
        {"chair lift, loop about 616 m", EGameItemSub::Lift_Sitt0, 300.0f, 24},
        {"cable car shorter than its spacing keeps one cabin", EGameItemSub::Lift_CableCar0, 5.0f, 1},
        {"power line", EGameItemSub::Lift_ElLedning0, 300.0f, 0},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        LiftEntityData const lift = build(c.sub, {{0, 0, 0}, {0, c.pole_distance, 0}});
        ASSERT_EQ(lift.cabin_distances.size(), c.cabins);
        for (std::size_t k = 0; k < c.cabins; ++k)
            EXPECT_NEAR(lift.cabin_distances[k], lift.loop_length * k / c.cabins, 1e-3f) << k;
        if (c.cabins > 0)
            EXPECT_EQ(lift.cabin_distances[0], 0.0f);
        else
            EXPECT_TRUE(lift.moving_cable.empty());
    }
}

TEST(LiftGeometry, TypeParameters) {
    using game::ns_liftutil::GetLiftTypeParams;
    auto const sitt1 = GetLiftTypeParams(EGameItemSub::Lift_Sitt1);
    EXPECT_EQ(sitt1.cabin_spacing, 25.0f);
    EXPECT_EQ(sitt1.moving_cable, (std::pair{3.67f, 14.8f}));
    auto const power = GetLiftTypeParams(EGameItemSub::Lift_ElLedning1);
    EXPECT_FALSE(power.cabin_spacing);
    EXPECT_FALSE(power.moving_cable);
    EXPECT_EQ(power.fixed_cables.size(), 2u);
    EXPECT_EQ(power.end_pole_height_scale, 1.0f);
    auto const balloon = GetLiftTypeParams(EGameItemSub::Lift_Luftballong1);
    EXPECT_EQ(balloon.cabin_spacing, 800.0f);
    EXPECT_EQ(balloon.grouping_distance, 800.0f);
    auto const other = GetLiftTypeParams(EGameItemSub::Lift_Proxy_Cabin);
    EXPECT_FALSE(other.cabin_spacing);
    EXPECT_EQ(other.cable_speed, 0.0f);
    EXPECT_EQ(other.end_pole_height_scale, 0.5f);
}

TEST(LiftGeometry, EveryPartsStripIsInTheSharedBuffer) {
    cable_vertex_buffer_t buffer{1.0f, 2.0f, 3.0f};  // another lift's vertex before this one
    LiftEntityData const lift =
        build(EGameItemSub::Lift_Egg0, {{0, 0, 0}, {0, 50, 10}}, buffer);
    std::uint64_t next_vertex = 1;
    std::vector<LiftCablePart> all = lift.moving_cable;
    all.insert(all.end(), lift.fixed_cables.begin(), lift.fixed_cables.end());
    ASSERT_EQ(all.size(), 8u);  // two loops of two spans and two turns
    for (LiftCablePart const& part : all) {
        EXPECT_EQ(part.first_vertex, next_vertex);
        EXPECT_EQ(part.vertex_count, 2 * part.points.size());
        EXPECT_EQ(part.subtype, static_cast<std::uint32_t>(EGameItemSub::Lift_Egg0));
        V3 const p{buffer[3 * part.first_vertex], buffer[3 * part.first_vertex + 1], buffer[3 * part.first_vertex + 2]};
        EXPECT_EQ(p, part.points.front());
        next_vertex += part.vertex_count;
    }
    EXPECT_EQ(buffer.size(), 3 * next_vertex);
}

TEST(LiftGeometry, StripsAreARibbonToTheLeftOfTheCable) {
    LiftCablePart part;
    part.points = {{0, 0, 5}, {10, 0, 5}, {10, 10, 5}};
    std::vector<V3> const strip = game::ns_liftutil::MakeCableStrip(part);
    std::vector<V3> const expected = {{0, 0, 5}, {0, 0.15f, 5}, {10, 0, 5}, {9.85f, 0, 5}, {10, 10, 5}, {9.85f, 10, 5}};
    ASSERT_EQ(strip.size(), expected.size());
    for (std::size_t i = 0; i < strip.size(); ++i)
        EXPECT_LT(math::length(strip[i] - expected[i]), 1e-5f) << i;
    // A vertical step has no horizontal direction: the offset falls back to +y.
    LiftCablePart up;
    up.points = {{1, 1, 0}, {1, 1, 4}};
    EXPECT_EQ(game::ns_liftutil::MakeCableStrip(up)[1], (V3{1, 1.15f, 0}));
}

TEST(LiftGeometry, CabinsArePlacedAtTheirLoopDistance) {
    std::vector<LiftCablePart> const loop = two_part_loop();
    struct case_t {
        float distance;
        std::uint64_t part;
        float part_distance;
        V3 position;
    };
    case_t const cases[] = {
        {2.5f, 0, 2.5f, {2.5f, 0, 0}},
        {7.0f, 0, 7.0f, {7, 0, 0}},
        {14.0f, 1, 4.0f, {10, 4, 0}},
        {25.0f, 0, 10.0f, {10, 0, 0}},  // beyond every part (rounding at the loop's end): end of part 0
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.distance);
        LiftCabin cabin;
        cabin.loop_distance = c.distance;
        cabin.part_index = 1;  // a stale hint from elsewhere on the loop
        cabin.point_index = 1;
        LiftCabin const placed = game::ns_liftutil::PlaceCabinOnCable(loop, cabin);
        EXPECT_EQ(placed.part_index, c.part);
        EXPECT_FLOAT_EQ(placed.part_distance, c.part_distance);
        EXPECT_LT(math::length(placed.position - c.position), 1e-5f);
        EXPECT_EQ(placed.loop_distance, c.distance);
    }
}

TEST(LiftGeometry, TheCabinTurnsATenthOfTheWayTowardsItsTravel) {
    std::vector<LiftCablePart> const loop = two_part_loop();
    LiftCabin cabin;
    cabin.loop_distance = 14.0f;  // travelling +y: heading pi / 2
    cabin.heading = 0.0f;
    cabin = game::ns_liftutil::PlaceCabinOnCable(loop, cabin);
    EXPECT_NEAR(cabin.direction.y, -1.0f, 1e-6f);  // points back against the travel
    EXPECT_EQ(cabin.direction.w, 1.0f);
    EXPECT_NEAR(cabin.heading, 0.1f * std::numbers::pi_v<float> / 2.0f, 1e-5f);
    // The short way round: from just below 2 pi towards pi / 2 it turns up through 2 pi.
    cabin.heading = 2.0f * std::numbers::pi_v<float> - 0.2f;
    cabin = game::ns_liftutil::PlaceCabinOnCable(loop, cabin);
    float const turn = std::numbers::pi_v<float> / 2.0f + 0.2f;
    EXPECT_NEAR(cabin.heading, 2.0f * std::numbers::pi_v<float> - 0.2f + 0.1f * turn, 1e-4f);
}

TEST(LiftGeometry, CabinMeshNamesCarryTheSubTypeName) {
    EXPECT_EQ(game::ns_liftutil::GetLiftCabinMeshName(EGameItemSub::Lift_Sitt0), "LiftCabin_Lift_Sitt0");
    EXPECT_EQ(&game::ns_liftutil::GetLiftCabinMeshName(EGameItemSub::Lift_Egg2),
              &game::ns_liftutil::GetLiftCabinMeshName(EGameItemSub::Lift_Egg2));
}

}  // namespace
