/*
 * Checks the helpers that find the signed turn from one angle to another, in radians and degrees,
 * and the one that wraps an angle into a single turn. Tables pin down chosen values, above all at
 * the seam and at exactly half a turn, where two answers are equally short. A sweep over many
 * pairs then checks the general rule without listing results.
 */
#include "math_src/angle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using math::kPi;
using math::kTwoPi;

struct turn_case_t {
    float from, to, want;
};

TEST(ShortestTurn, TurnsTheShortWayWithHalfATurnPositive) {
    turn_case_t const cases[] = {
        {0, 1, 1},
        {1, 0, -1},
        {3, -3, kTwoPi - 6},  // across the seam at pi
        {-3, 3, 6 - kTwoPi},
        {0, kPi, kPi},  // exactly half a turn, either way, is +pi
        {0, -kPi, kPi},
        {kPi, 0, kPi},
        {-kPi, kPi, 0},
        {0, kTwoPi, 0},
        {0, -kTwoPi, 0},
        {0, 4 * kTwoPi, 0},
        {5 * kTwoPi, 0.5f, 0.5f},
        {0, 1000, 0.973508f},  // 159 turns and a bit
        {1000, 0, -0.973508f},
        {-1000, 1000, 1.947017f},
    };
    for (turn_case_t const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        // The tolerance allows for large inputs: near 1000 neighbouring floats are about 6e-5
        // apart, and that error survives the removal of 159 whole turns.
        EXPECT_NEAR(math::shortest_turn(c.from, c.to), c.want, 2e-4f);
    }
}

TEST(ShortestTurn, StaysWithinHalfATurnAndLandsOnTheTarget) {
    // Covers a little over three turns to each side of zero, in two different step sizes so that
    // the pairs do not repeat the same differences.
    for (float from = -20.0f; from <= 20.0f; from += 0.37f) {
        for (float to = -20.0f; to <= 20.0f; to += 0.41f) {
            float const d = math::shortest_turn(from, to);
            // The range is open at -pi and closed at +pi, so half a turn has a single answer.
            ASSERT_GT(d, -kPi) << from << " -> " << to;
            ASSERT_LE(d, kPi) << from << " -> " << to;
            // Cosine and sine together fix an angle up to whole turns; the cosine alone would also
            // accept the mirrored angle.
            ASSERT_NEAR(std::cos(from + d), std::cos(to), 1e-4f) << from << " -> " << to;
            ASSERT_NEAR(std::sin(from + d), std::sin(to), 1e-4f) << from << " -> " << to;
        }
    }
}

TEST(ShortestTurnFlippingHalf, MatchesTheShortestTurnExceptOnAPositiveHalfTurn) {
    turn_case_t const cases[] = {
        {0, 1, 1},
        {1, 0, -1},
        {3, -3, kTwoPi - 6},
        {-3, 3, 6 - kTwoPi},
        {0, kPi, -kPi},  // the one place it differs
        {0, -kPi, kPi},
        {0, kTwoPi, 0},
        {0, 1000, 0.973508f},
        {1000, 0, -0.973508f},
    };
    for (turn_case_t const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        EXPECT_NEAR(math::shortest_turn_flipping_half(c.from, c.to), c.want, 2e-4f);
    }
}

TEST(ShortestTurnDegrees, TurnsTheShortWayInDegrees) {
    turn_case_t const cases[] = {
        {350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {0, -180, 180}, {0, 720, 0}, {-725, 0, 5}, {90, -90, 180},
    };
    for (turn_case_t const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        // Whole degrees are exact in a float, so no wide tolerance is needed: from -725 to 0 is
        // 725, less two turns of 360, which leaves 5.
        EXPECT_FLOAT_EQ(math::shortest_turn_degrees(c.from, c.to), c.want);
    }
}

TEST(WrapOneTurn, BringsAnyAngleIntoOneTurnFromZero) {
    struct case_t {
        float a, want;
    };
    case_t const cases[] = {
        {0, 0},
        {1, 1},
        {kTwoPi, 0},
        {-kTwoPi, 0},
        {-1, kTwoPi - 1},
        {7, 7 - kTwoPi},
        {-3 * kTwoPi + 0.5f, 0.5f},
        {-1e-9f, kTwoPi},  // the sum rounds up to the top end
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.a);
        EXPECT_NEAR(math::wrap_one_turn(c.a), c.want, 1e-5f);
    }
}

}  // namespace
