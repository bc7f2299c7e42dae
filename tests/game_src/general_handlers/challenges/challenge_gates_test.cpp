// Gate lines crossed, missed and left behind.

#include <gtest/gtest.h>

#include <vector>

#include "game_src/general_handlers/challenges/challenge_gates.h"

namespace {

using game::EGateCrossing;
using V2 = math::Vec2<float>;

// A course down the y axis: gates 10 wide at y = 0, -50, -100.
std::vector<game::gate_segment_t> Course() {
    // The poles stand at x = -5 and x = 5, and the course runs towards negative y, so a forward
    // crossing goes from higher to lower y.
    return {{{-5, 0, 0}, {5, 0, 0}}, {{-5, -50, 0}, {5, -50, 0}}, {{-5, -100, 0}, {5, -100, 0}}};
}

TEST(ChallengeGates, CrossingTowardsTheCourseBetweenThePolesPasses) {
    auto const gates = Course();
    // The aim point tells the crossing test which side of the line is forward. For gate 0 it lies
    // halfway to gate 1: (0 + -50) / 2 = -25.
    V2 const aim = game::GateAimPoint(gates, 0);
    EXPECT_FLOAT_EQ(aim.y, -25.0f);
    struct case_t {
        V2 from;
        V2 to;
        EGateCrossing result;
    };
    case_t const cases[] = {
        {{0, 2}, {0, -2}, EGateCrossing::Passed},
        {{0, -2}, {0, 2}, EGateCrossing::None},     // backwards
        {{8, 2}, {8, -2}, EGateCrossing::Missed},   // beside the poles
        {{0, 4}, {0, 2}, EGateCrossing::None},      // not yet there
        {{3, 0.1f}, {3, 0.1f}, EGateCrossing::Passed},  // standing on the line
    };
    for (case_t const& c : cases)
        EXPECT_EQ(game::CrossedGateLine(gates[0], c.from, c.to, aim), c.result) << c.from.x << " " << c.from.y;
}

TEST(ChallengeGates, TheLastGateAimsBeyondItAwayFromTheGateBefore) {
    auto const gates = Course();
    // Gate 2 has no successor to aim at, so the direction from gate 1 to gate 2 is carried on past
    // y = -100 by kGateAimBeyondLast.
    V2 const aim = game::GateAimPoint(gates, 2);
    EXPECT_NEAR(aim.x, 0.0f, 1e-5f);
    EXPECT_NEAR(aim.y, -100.0f - game::kGateAimBeyondLast, 1e-5f);
}

TEST(ChallengeGates, GoingPastTheNextGateWithoutCrossingItIsAMiss) {
    // The second argument of CheckNextGate is the last gate passed, so 0 makes it examine gate 1
    // at y = -50.
    auto const gates = Course();
    // Gate 0 passed; the rider is found far below gate 1 without having been seen crossing its line.
    game::next_gate_t const past = game::CheckNextGate(gates, 0, {20, -114}, {20, -120});
    EXPECT_EQ(past.gate, 1u);
    EXPECT_EQ(past.result, EGateCrossing::Missed);
    // This move does cross the line y = -50, but at x = 20, well outside the pole at x = 5.
    game::next_gate_t const beside = game::CheckNextGate(gates, 0, {20, -48}, {20, -52});
    EXPECT_EQ(beside.result, EGateCrossing::Missed);
    game::next_gate_t const before = game::CheckNextGate(gates, 0, {0, -30}, {0, -40});
    EXPECT_EQ(before.result, EGateCrossing::None);
    game::next_gate_t const through = game::CheckNextGate(gates, 0, {0, -48}, {0, -52});
    EXPECT_EQ(through.result, EGateCrossing::Passed);
    // With gate 2 passed the next index would be 3, which a course of three gates lacks, so even a
    // move through gate 2's line reports nothing.
    EXPECT_EQ(game::CheckNextGate(gates, 2, {0, -98}, {0, -102}).result, EGateCrossing::None);  // all passed
}

TEST(ChallengeGates, MovingAwayMoreThan35BeyondTheClosestApproachLeavesTheCourse) {
    auto const gates = Course();
    // Holds one entry per gate and carries the closest approach from call to call, so the order of
    // the calls matters. The first call sets 10 as the closest distance to gate 1, which puts the
    // limit at 10 + 35 = 45: exactly 45 still counts as on the course, 46 does not.
    std::vector<game::gate_approach_t> approach(gates.size());
    EXPECT_TRUE(game::TrackGateApproach(approach, gates, 1, {0, -40}));   // 10 away
    EXPECT_TRUE(game::TrackGateApproach(approach, gates, 1, {0, -20}));   // 30 away
    EXPECT_TRUE(game::TrackGateApproach(approach, gates, 1, {0, -5}));    // 45: 35 beyond, still on
    EXPECT_FALSE(game::TrackGateApproach(approach, gates, 1, {0, -4}));   // 46
    EXPECT_TRUE(game::TrackGateApproach(approach, gates, 7, {0, 500}));   // no such gate
}

TEST(ChallengeGates, CourseFraction) {
    // The gates are evenly spaced, so gate 1 gives 0.5 both by count (1 of 2) and by length (50 of
    // 100); this course cannot tell the two measures apart.
    auto const gates = Course();
    EXPECT_FLOAT_EQ(game::CourseFractionAtGate(gates, 0), 0.0f);
    EXPECT_FLOAT_EQ(game::CourseFractionAtGate(gates, 1), 0.5f);
    EXPECT_FLOAT_EQ(game::CourseFractionAtGate(gates, 2), 1.0f);
}

}  // namespace
