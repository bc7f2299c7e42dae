/*
 * Checks how a two-axis stepping range gets its end: each axis is moved up to begin plus a whole
 * number of steps, so that a loop can stop on equality. Begin and step must come back unchanged,
 * and an end that no longer fits 32 bits must throw.
 */
#include "math_src/step_range.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "util_src/exception.h"

namespace {

using I2 = math::Vec2<std::int32_t>;

TEST(StepRange, EndMovesToTheFirstStepAtOrPastIt) {
    struct case_t {
        char const* what;
        I2 begin;
        I2 end;
        I2 step;
        I2 want_end;
    };
    // For begin -7, end 0 and step 3, the span 7 needs three steps, so the end becomes -7 + 9 = 2.
    // The last row skips alignment on both axes, which leaves its end below its begin.
    case_t const cases[] = {
        {"x rounded up, y already aligned", {0, 0}, {10, 10}, {4, 1}, {12, 10}},
        {"unit steps leave the end", {0, 0}, {10, 10}, {1, 1}, {10, 10}},
        {"empty range collapses to begin", {5, 5}, {3, 3}, {2, 2}, {5, 5}},
        {"exact multiple stays", {2, 2}, {10, 14}, {4, 3}, {10, 14}},
        {"negative begin", {-7, 0}, {0, 5}, {3, 5}, {2, 5}},
        {"a zero step collapses its axis", {2, 3}, {10, 10}, {0, 4}, {2, 11}},
        {"steps at most 1 are not aligned at all", {5, 5}, {3, 3}, {0, 1}, {3, 3}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        math::step_range2_t const r = math::make_step_range2(c.begin, c.end, c.step);
        EXPECT_EQ(r.begin, c.begin);
        EXPECT_EQ(r.step, c.step);
        EXPECT_EQ(r.end, c.want_end);
    }
}

TEST(StepRange, AnEndBeyondThirtyTwoBitsIsAnError) {
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    // Two steps of 2^30 are needed, and they land on 2^31, one past the maximum.
    EXPECT_THROW(math::make_step_range2({0, 0}, {max, 1}, {1 << 30, 2}), util::exception);
    // The whole 32-bit span is counted without overflow; only the aligned end fails to fit.
    EXPECT_THROW(math::make_step_range2({min, 0}, {max, 1}, {2, 2}), util::exception);
    // The span 2^32 - 2 is even, so the end is already aligned and stays.
    math::step_range2_t const r = math::make_step_range2({min, 0}, {max - 1, 1}, {2, 2});
    EXPECT_EQ(r.end.x, max - 1);
}

}  // namespace
