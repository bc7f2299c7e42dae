/*
 * Checks that whole degrees, negative or beyond one turn, map to one of 40 sectors, each centred
 * on a multiple of nine degrees.
 */
#include "math_src/sector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(AngleToSector40, RoundsToTheNearestNineDegrees) {
    struct case_t {
        std::int32_t degrees;
        std::int32_t sector;
    };
    // The top half-sector wraps: 355 / 9 is 39.4 and gives 39, but 356 / 9 is 39.6, rounds to 40
    // and becomes 0.
    case_t const cases[] = {
        {0, 0},    {4, 0},     {5, 1},     {9, 1},     {13, 1},    {14, 2},  {180, 20},
        {351, 39}, {355, 39},  {356, 0},   {359, 0},   {360, 0},   {720, 0}, {725, 1},
        {-1, 0},   {-4, 0},    {-5, 39},   {-9, 39},   {-360, 0},  {-725, 39},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(math::AngleToSector40(c.degrees), c.sector);
    }
}

TEST(AngleToSector40, ExtremeAnglesStayInRange) {
    // 2147483647 is 127 degrees past whole turns, -2147483648 is 232.
    EXPECT_EQ(math::AngleToSector40(std::numeric_limits<std::int32_t>::max()), 14);
    // 232 / 9 is 25.8, hence 26.
    EXPECT_EQ(math::AngleToSector40(std::numeric_limits<std::int32_t>::min()), 26);
}

}  // namespace
