/*
 * Pins down the behaviour of a two-dimensional grid, its bit-packed boolean counterpart and the
 * checked integer conversion behind the grid's count check. Both grids number their cells as x +
 * width * y, and the tests compare coordinate access with the flat storage to prove that order.
 * Invalid sizes, coordinates and conversions must surface as util::exception. Two tests also match
 * parts of the message text, so rewording those checks in the library breaks them.
 */
#include "math_src/marray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

TEST(Marray, HoldsCellsRowByRow) {
    math::marray<int> grid({3, 2}, {0, 1, 2, 3, 4, 5});
    EXPECT_EQ(grid.size(), (math::marray_size_t{3, 2}));
    EXPECT_EQ(grid.size().product(), 6);
    // With width 3, cell (2, 1) is 2 + 3 * 1 = 5.
    EXPECT_EQ(grid(2, 1), 5);  // the sixth element
    EXPECT_EQ(grid(0, 1), 3);
    grid(1, 0) = 42;
    EXPECT_EQ(grid.data()[1], 42);
    grid.cells()[4] = 7;
    EXPECT_EQ(grid(1, 1), 7);
}

TEST(Marray, EmptyGridIsValid) {
    math::marray<float> const grid({0, 0}, {});
    EXPECT_TRUE(grid.empty());
    EXPECT_EQ(grid.size().product(), 0);
    EXPECT_TRUE(math::marray<float>{}.empty());
}

TEST(Marray, CountMismatchNamesCountAndProductAndReleasesTheCells) {
    std::vector<float> cells(5, 1.0f);
    try {
        // The vector is moved into the constructor before the count check runs, so the caller's
        // copy is empty even though construction throws. The reported numbers are the cell count,
        // then the product.
        math::marray<float> grid({3, 2}, std::move(cells));
        FAIL() << "accepted 5 cells for 3 x 2";
    } catch (util::exception const& e) {
        std::string const what = e.what();
        EXPECT_NE(what.find("data_.size() == math::checked_cast<size_t>(isize.product())"), std::string::npos)
            << what;
        EXPECT_NE(what.find("Msg: [5 6 ]"), std::string::npos) << what;
    }
    EXPECT_TRUE(cells.empty());
}

TEST(Marray, NegativeSidesAndOutOfRangeCellsAreErrors) {
    // The product of -2 and -3 is 6, which matches the six cells, so comparing counts alone would
    // accept this size.
    EXPECT_THROW((math::marray<int>({-2, -3}, std::vector<int>(6))), util::exception);
    EXPECT_THROW((math::marray<int>({-2, 3}, std::vector<int>())), util::exception);

    math::marray<int> const grid({3, 2}, std::vector<int>(6));
    // Coordinate (3, 0) maps to index 3, which lies inside the storage as cell (0, 1); each
    // coordinate must be checked against its own side.
    for (auto [x, y] : {std::pair{3, 0}, {0, 2}, {-1, 0}, {0, -1}}) {
        EXPECT_THROW(grid(x, y), util::exception) << x << "," << y;
    }
}

TEST(Marray, SizeProductDoesNotOverflowThirtyTwoBits) {
    math::marray_size_t const big{70000, 70000};
    // The product exceeds 4294967295, so the multiplication itself has to be done in 64 bits.
    EXPECT_EQ(big.product(), std::int64_t{4900000000});
}

TEST(MarrayBool, PacksSixtyFourCellsToAWord) {
    math::marray_bool bits({10, 7});
    EXPECT_EQ(bits.voxels(), (math::marray_size_t{10, 7}));
    ASSERT_EQ(bits.words().size(), 2u);  // 70 cells
    bits.set(3, 6, true);                // cell 63: top bit of word 0
    bits.set(4, 6, true);                // cell 64: bit 0 of word 1
    EXPECT_EQ(bits.words()[0], std::uint64_t{1} << 63);
    EXPECT_EQ(bits.words()[1], 1u);
    EXPECT_TRUE(bits.get(3, 6));
    // Cell (6, 3) has index 36; reading it as set would mean x and y were swapped.
    EXPECT_FALSE(bits.get(6, 3));
    bits.set(3, 6, false);
    EXPECT_EQ(bits.words()[0], 0u);
    EXPECT_TRUE(bits.get(4, 6));
    EXPECT_THROW(bits.get(10, 0), util::exception);
    EXPECT_TRUE(math::marray_bool({0, 0}).words().empty());
}

TEST(CheckedCast, RefusesValuesThatChange) {
    EXPECT_EQ(math::checked_cast<std::uint64_t>(7), 7u);
    EXPECT_EQ(math::checked_cast<std::int8_t>(-128), -128);
    EXPECT_EQ(math::checked_cast<std::uint32_t>(std::int64_t{4294967295}), 4294967295u);
    EXPECT_EQ(math::checked_cast<int>(std::uint64_t{2147483647}), 2147483647);

    // A round trip alone misses this case: -1 becomes the largest 64-bit value and converts back
    // to -1, so the sign must be compared too.
    EXPECT_THROW(math::checked_cast<std::uint64_t>(-1), util::exception);
    EXPECT_THROW(math::checked_cast<std::uint32_t>(std::int64_t{-1}), util::exception);
    EXPECT_THROW(math::checked_cast<std::uint8_t>(300), util::exception);
    EXPECT_THROW(math::checked_cast<int>(std::uint64_t{2147483648}), util::exception);
    EXPECT_THROW(math::checked_cast<int>(std::numeric_limits<std::uint32_t>::max()), util::exception);
    EXPECT_THROW(math::checked_cast<std::int32_t>(std::int64_t{1} << 40), util::exception);
}

TEST(CheckedCast, ReportsTheRoundTripCheck) {
    try {
        // 300 wraps to 44 as a byte, and 44 differs from 300 when cast back.
        math::checked_cast<std::uint8_t>(300);
        FAIL() << "accepted 300 as a byte";
    } catch (util::exception const& e) {
        std::string const what = e.what();
        EXPECT_NE(what.find("src_value == cast_back"), std::string::npos) << what;
        EXPECT_NE(what.find("checked_cast_throw"), std::string::npos) << what;
    }
}

}  // namespace
