/*
 * Samples small grids whose cell values make the right answer easy to work out by hand. Bilinear
 * sampling is checked on a linear ramp, a checker cell and the smallest grids, and nearest-cell
 * resampling on grids whose cells hold their own index.
 */
#include "math_src/grid_sample.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "util_src/exception.h"

namespace {

// 4 x 4 grid with g(x, y) = x + 10 y.
math::marray<float> ramp_grid() {
    std::vector<float> cells;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            cells.push_back(static_cast<float>(x + 10 * y));
    }
    return math::marray<float>({4, 4}, std::move(cells));
}

TEST(GridSampleBilinear, InterpolatesInsideAndClampsOutside) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct case_t {
        float x, y, want;
    };
    // Inside the grid the result is x + 10 y, so (1.5, 2.25) gives 1.5 + 22.5 = 24. Outside, each
    // coordinate clamps to 0..3 by itself: (-1, 100) reads (0, 3), which is 30. A NaN coordinate
    // counts as 0, so (nan, 1.5) gives 15.
    case_t const cases[] = {
        {0, 0, 0},    {3, 3, 33},    {1, 2, 21},      {1.5f, 2.25f, 24}, {2.75f, 0.5f, 7.75f}, {-1, 100, 30},
        {100, -1, 3}, {3.5f, 1, 13}, {-inf, inf, 30}, {nan, 1.5f, 15},   {2, nan, 2},
    };
    math::marray<float> const grid = ramp_grid();
    for (case_t const& c : cases)
        EXPECT_FLOAT_EQ(math::grid_sample_bilinear(grid, c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(GridSampleBilinear, IsBilinearNotLinearOnACheckerCell) {
    // Corners 0, 1 / 1, 0: a plane fit would give 0.5 everywhere; the bilinear surface saddles.
    math::marray<float> const grid({2, 2}, {0.0f, 1.0f, 1.0f, 0.0f});
    EXPECT_FLOAT_EQ(math::grid_sample_bilinear(grid, 0.5f, 0.5f), 0.5f);
    // The two corners of value 1 each weigh 0.25 * 0.75, so the sum is 0.1875 + 0.1875 = 0.375.
    EXPECT_FLOAT_EQ(math::grid_sample_bilinear(grid, 0.25f, 0.25f), 0.375f);
}

TEST(GridSampleBilinear, SingleCellGridIsConstantAndEmptyGridIsAnError) {
    math::marray<float> const one({1, 1}, {4.5f});
    EXPECT_FLOAT_EQ(math::grid_sample_bilinear(one, 0.7f, -3.0f), 4.5f);
    EXPECT_THROW(math::grid_sample_bilinear(math::marray<float>{}, 0.0f, 0.0f), util::exception);
}

// Each cell holds its row-major index, so a resampled value names the source cell it came from.
// Beyond 256 cells the values would wrap and repeat.
math::marray<unsigned char> numbered(std::int32_t w, std::int32_t h) {
    std::vector<unsigned char> cells;
    for (int i = 0; i < w * h; ++i)
        cells.push_back(static_cast<unsigned char>(i));
    return math::marray<unsigned char>({w, h}, std::move(cells));
}

TEST(ResampleGridU8, TakesTheNearestCellRoundingHalvesAwayFromZero) {
    math::marray<unsigned char> const src = numbered(4, 2);  // rows 0 1 2 3 / 4 5 6 7

    // Halving steps through the source by 2, so columns 0 and 2 of row 0 are taken; nothing is
    // averaged.
    math::marray<unsigned char> const half = math::resample_grid_u8(src, 2, 1);
    EXPECT_EQ(half.size(), (math::marray_size_t{2, 1}));
    EXPECT_EQ(half.data(), (std::vector<unsigned char>{0, 2}));

    // 2 x 2 up to 4 x 4: source positions 0, 0.5, 1, 1.5 round to 0, 1, 1, 2 and 2 clamps to 1.
    math::marray<unsigned char> const up = math::resample_grid_u8(numbered(2, 2), 4, 4);
    EXPECT_EQ(up.data(), (std::vector<unsigned char>{0, 1, 1, 1,  //
                                                     2, 3, 3, 3,  //
                                                     2, 3, 3, 3,  //
                                                     2, 3, 3, 3}));

    EXPECT_EQ(math::resample_grid_u8(src, 4, 2).data(), src.data());
}

TEST(ResampleGridU8, EmptyCasesAndBadSizes) {
    EXPECT_TRUE(math::resample_grid_u8(numbered(3, 3), 0, 0).empty());
    math::marray<unsigned char> const from_empty =
        math::resample_grid_u8(math::marray<unsigned char>{}, 2, 3);
    EXPECT_EQ(from_empty.data(), std::vector<unsigned char>(6, 0));
    EXPECT_THROW(math::resample_grid_u8(numbered(3, 3), -2, 3), util::exception);
    // Two negative sizes have a positive product, 6, so a check on the cell count alone would let
    // this case through.
    EXPECT_THROW(math::resample_grid_u8(numbered(3, 3), -2, -3), util::exception);
}

}  // namespace
