/*
 * Checks how height grids stored as quantised blocks are turned back into floats, and how files of
 * such blocks are written and read. Single blocks go through decompress_block for scaling,
 * resampling and validity checks; sets of blocks go through to_marrayf_par, which places each at
 * its offset, clips it to the grid and refuses overlaps. The file tests send generated heights
 * through compressing, writing, reading and expanding, then feed hand-built files to the reader.
 * The helpers write those files field by field, so they must follow the reader's field order.
 */
#include "game_src/serialization/compressed_height.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "game_src/serialization/binary_io.h"
#include "util_src/exception.h"

namespace {

using game::ns_compressed_hdata::block_t;
using game::ns_compressed_hdata::CompressedHeightDataBlocks;
using game::ns_compressed_hdata::decompress_block;

// Builds a block of w x h 8-bit samples at offset (0, 0). When the full size is omitted, the
// stored size serves as the full size, so the block needs no resampling.
block_t block8(std::int32_t w, std::int32_t h, std::vector<unsigned char> q, float lo, float hi,
               std::uint8_t bits = 8, math::marray_size_t full = {}) {
    block_t b;
    b.offset_ = {0, 0};
    b.original_size_ = full.product() > 0 ? full : math::marray_size_t{w, h};
    b.minmax_ = {lo, hi};
    b.bits_per_value_ = bits;
    b.data8_ = math::marray<unsigned char>({w, h}, std::move(q));
    return b;
}

TEST(CompressedHeights, BlocksDequantiseBetweenTheirMinimumAndMaximum) {
    struct case_t {
        char const* what;
        block_t block;
        std::vector<float> want;
    };
    block_t twelve;
    twelve.original_size_ = {2, 1};
    twelve.minmax_ = {0, 4095};
    twelve.bits_per_value_ = 12;
    twelve.data16_ = math::marray<unsigned short>({2, 1}, {4095, 100});
    // A sample q becomes min + q / (2^bits - 1) * (max - min): 51 of 255 between 10 and 20 gives
    // 12. A sample of 9 with 2 bits is held to 3, the top of that range, and a one-cell block
    // gives its minimum 3 although its sample is 255.
    case_t const cases[] = {
        {"8 bits: 0 and 255 give the ends exactly", block8(3, 1, {0, 255, 51}, 10, 20), {10, 20, 12}},
        {"equal ends fill the block whatever the samples", block8(2, 2, {9, 200, 3, 4}, 7, 7), {7, 7, 7, 7}},
        {"one cell is the minimum", block8(1, 1, {255}, 3, 9), {3}},
        {"values past 2^bits - 1 are clamped", block8(2, 1, {3, 9}, 0, 3, 2), {3, 3}},
        {"12 bits read from the 16-bit samples", twelve, {4095, 100}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        math::marray<float> const grid = decompress_block(c.block);
        ASSERT_EQ(grid.data().size(), c.want.size());
        for (std::size_t i = 0; i < c.want.size(); ++i)
            EXPECT_FLOAT_EQ(grid.data()[i], c.want[i]) << i;
    }
}

TEST(CompressedHeights, ASmallerStoredBlockIsResampledBilinearly) {
    // Stored 2 x 2, full 4 x 4: the full cells sample the stored grid at 0, 0.5, 1, 1.5.
    block_t const b = block8(2, 2, {0, 255, 0, 255}, 0, 100, 8, {4, 4});
    math::marray<float> const grid = decompress_block(b);
    ASSERT_EQ(grid.size(), (math::marray_size_t{4, 4}));
    // Both stored rows are 0, 255, so the full rows come out alike. Column 1 samples at 0.5 and
    // gives 50; column 3 samples at 1.5, past the last stored column, and keeps that column's 100.
    float const want[4] = {0, 50, 100, 100};
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 4; ++x)
            EXPECT_FLOAT_EQ(grid(x, y), want[x]) << x << "," << y;
    }
}

TEST(CompressedHeights, BrokenBlocksFailTheirChecks) {
    struct case_t {
        char const* what;
        block_t block;
        char const* expression;
    };
    block_t no_samples = block8(1, 1, {0}, 0, 1);
    no_samples.data8_ = {};
    block_t no_size = block8(2, 1, {0, 1}, 0, 4);
    no_size.original_size_ = {0, 3};
    // Each block breaks one rule, and the message must contain the text of the failed condition,
    // so rewording a check means changing its text here too. In the size case {0, 3} has a product
    // of 0.
    case_t const cases[] = {
        {"maximum below minimum", block8(2, 1, {0, 1}, 5, 4), "block.minmax_.first <= block.minmax_.second"},
        {"no bits", block8(2, 1, {0, 1}, 0, 4, 0), "block.bits_per_value_ >= 1"},
        {"more than 16 bits", block8(2, 1, {0, 1}, 0, 4, 17), "block.bits_per_value_ <= 16"},
        {"no sample grid", no_samples, "!block.data8_.empty() || !block.data16_.empty()"},
        {"no size", no_size, "block.original_size_.product() > 0"},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            decompress_block(c.block);
            ADD_FAILURE() << "no error";
        } catch (util::exception const& e) {
            EXPECT_NE(std::string(e.what()).find(c.expression), std::string::npos) << e.what();
        }
    }
}

TEST(CompressedHeights, ExpansionPlacesClipsAndLeavesGapsAtZero) {
    CompressedHeightDataBlocks data;
    data.grid_size_ = {5, 3};
    block_t a = block8(2, 2, {0, 255, 255, 0}, 1, 2);
    a.offset_ = {0, 0};
    block_t b = block8(3, 3, std::vector<unsigned char>(9, 255), 9, 9);  // reaches past the grid
    b.offset_ = {3, 1};
    block_t c = block8(1, 1, {0}, 5, 5);
    c.offset_ = {40, 40};  // outside: contributes nothing
    data.blocks_ = {a, b, c};
    math::marray<float> const grid = data.to_marrayf_par();
    // Block b is 3 x 3 at (3, 1) in a grid of 5 x 3, so columns 3 and 4 of rows 1 and 2 survive, 4
    // of its 9 cells. Cells no block covers stay 0, as in column 2.
    std::vector<float> const want = {1, 2, 0, 0, 0,  //
                                     2, 1, 0, 9, 9,  //
                                     0, 0, 0, 9, 9};
    EXPECT_EQ(grid.data(), want);

    data.blocks_.push_back(block8(1, 1, {0}, 4, 4));  // at (0, 0) again
    // Cell (1, 1) already belongs to block a, so the added block overlaps it and the expansion
    // must throw instead of letting one of them win.
    data.blocks_.back().offset_ = {1, 1};
    EXPECT_THROW(data.to_marrayf_par(), util::exception);
}

TEST(CompressedHeights, FileRoundTripKeepsHeightsWithinAQuantum) {
    std::vector<float> cells;
    for (std::int32_t y = 0; y < 70; ++y) {
        for (std::int32_t x = 0; x < 90; ++x)
            cells.push_back(100.0f + 0.5f * x - 0.3f * y + 3.0f * std::sin(x * 0.2f));
    }
    math::marray<float> const heights({90, 70}, std::vector<float>(cells));
    for (std::int32_t bits : {16, 12, 8, 3}) {
        SCOPED_TRACE(bits);
        auto const blocks =
            game::ns_compressed_hdata::CompressHeights(heights, {.block_cells = 32, .bits = bits});
        std::vector<unsigned char> const file = game::ns_compressed_hdata::WriteCompressedHeights(blocks);
        std::string const text(file.begin(), file.end());
        std::istringstream in(text);
        auto const back = game::ns_compressed_hdata::ReadCompressedHeights(in, "heights.pbin");
        // Blocks of 32 cells need 3 columns for 90 cells and 3 rows for 70, the last ones partial,
        // hence 9.
        ASSERT_EQ(back.blocks_.size(), 9u);
        math::marray<float> const grid = back.to_marrayf_par();
        ASSERT_EQ(grid.size(), heights.size());
        // One quantiser step bounds the error: about 0.0009 for 16 bits and 60 / 7, about 8.6, for
        // 3 bits. Within a block the slopes add at most 15.5 + 9.3 and the sine 6, so the true
        // range stays below 31 and the bound is loose.
        float const quantum = 60.0f / static_cast<float>((1 << bits) - 1);  // block ranges stay below 60 m
        for (std::size_t i = 0; i < cells.size(); ++i)
            ASSERT_NEAR(grid.data()[i], cells[i], quantum) << i;
    }
}

// A file of one block at (0, 0) with the given header fields and as many sample bytes as given.
std::string height_file(std::int32_t gw, std::int32_t gh, std::uint64_t blocks, std::uint8_t sw,
                        std::uint8_t sh, std::size_t sample_bytes, std::uint8_t bits = 8,
                        std::uint16_t offset = 0) {
    std::ostringstream out;
    {
        game::ns_serialization::PartWriter w(out);
        w.scalar(std::uint32_t{0});
        w.scalar(gw);
        w.scalar(gh);
        w.scalar(blocks);
        w.scalar(offset);
        w.scalar(offset);
        w.scalar(std::uint8_t{0});  // size absent: the stored size is the full size
        w.scalar(0.0f);
        w.scalar(10.0f);
        w.scalar(bits);
        w.scalar(sw);
        w.scalar(sh);
        // The number of sample bytes is independent of sw, sh and bits, so a header can promise
        // more than the file holds.
        for (std::size_t i = 0; i < sample_bytes; ++i)
            w.scalar(std::uint8_t{128});
    }
    return out.str();
}

// A grid of blocks x blocks full blocks of 255 x 255 cells, each stored as one sample.
std::string tiled_file(std::int32_t blocks) {
    std::ostringstream out;
    game::ns_serialization::PartWriter w(out);
    w.scalar(std::uint32_t{0});
    w.scalar(blocks * 255);
    w.scalar(blocks * 255);
    w.scalar(static_cast<std::uint64_t>(blocks * blocks));
    // Each block takes 19 bytes but stands for 65025 cells, so 32 x 32 blocks describe about 66.6
    // million cells in under 20 KB.
    for (std::int32_t y = 0; y < blocks; ++y) {
        for (std::int32_t x = 0; x < blocks; ++x) {
            w.scalar(static_cast<std::uint16_t>(x * 255));
            w.scalar(static_cast<std::uint16_t>(y * 255));
            w.scalar(std::uint8_t{1});  // full size 255 x 255 follows
            w.scalar(std::uint8_t{255});
            w.scalar(std::uint8_t{255});
            w.scalar(0.0f);
            w.scalar(1.0f);
            w.scalar(std::uint8_t{1});  // bits
            w.scalar(std::uint8_t{1});  // stored 1 x 1
            w.scalar(std::uint8_t{1});
            w.scalar(std::uint8_t{1});
        }
    }
    return out.str();
}

TEST(CompressedHeights, ATiledGridUpToTheLimitReads) {
    std::istringstream in(tiled_file(32));  // 8160 x 8160 cells, just below 8192 a side
    EXPECT_EQ(game::ns_compressed_hdata::ReadCompressedHeights(in, "gen_.x.h.gq3.pbin").grid_size_,
              (math::marray_size_t{8160, 8160}));
}

// The writer need not tile the whole grid: rows and columns past the last block read 0.
TEST(CompressedHeights, TrailingRowsAndColumnsNoBlockCoversReadZero) {
    std::istringstream in(height_file(6, 5, 1, 4, 4, 16));  // one 4 x 4 block of 128 between 0 and 10
    math::marray<float> const grid =
        game::ns_compressed_hdata::ReadCompressedHeights(in, "gen_.x.h.gq3.pbin").to_marrayf_par();
    ASSERT_EQ(grid.size(), (math::marray_size_t{6, 5}));
    for (std::int32_t y = 0; y < 5; ++y) {
        for (std::int32_t x = 0; x < 6; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            float const cell = grid.data()[static_cast<std::size_t>(y) * 6 + x];
            if (x < 4 && y < 4)
                EXPECT_NEAR(cell, 10.0f * 128.0f / 255.0f, 1e-4f);
            else
                EXPECT_EQ(cell, 0.0f);
        }
    }
}

TEST(CompressedHeights, TruncatedOrLyingFilesFailNamingTheFile) {
    struct case_t {
        char const* what;
        std::string bytes;
        bool ok;
    };
    std::string const good = height_file(4, 4, 1, 4, 4, 16);
    // The good file has 37 bytes ahead of its 16 samples. At 12 bits a sample takes two bytes, so
    // 4 x 4 needs 32 and the 16 present fall short. In the far-block case offset 65535 plus 4
    // cells ends exactly at 65539, so the block does reach the grid's corner and the size itself
    // has to be refused. The tiled grid of 33 blocks has a side of 33 * 255 = 8415.
    case_t const cases[] = {
        {"a good file", good, true},
        {"cut in the samples", good.substr(0, good.size() - 3), false},
        {"cut in the header", good.substr(0, 7), false},
        {"a block count beyond the bytes", height_file(4, 4, 1ull << 40, 4, 4, 16), false},
        {"samples beyond the bytes", height_file(4, 4, 1, 255, 255, 16), false},
        {"16-bit samples beyond the bytes", height_file(4, 4, 1, 4, 4, 16, 12), false},
        {"a grid beyond its blocks", height_file(100000, 100000, 1, 4, 4, 16), false},
        // One far block reaches a grid of 4.3e9 cells, which the expansion would have allocated.
        {"a grid larger than its blocks cover", height_file(65539, 65539, 1, 4, 4, 16, 8, 65535), false},
        {"a tiny file declaring 60000 x 60000 cells", height_file(60000, 60000, 1, 4, 4, 16), false},
        {"a side of 8193 cells", height_file(8193, 4, 1, 4, 4, 16), false},
        {"a tiled grid above 8192 a side", tiled_file(33), false},
        {"a negative grid", height_file(-4, 4, 1, 4, 4, 16), false},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.bytes);
        if (c.ok) {
            EXPECT_EQ(game::ns_compressed_hdata::ReadCompressedHeights(in, "gen_.x.h.gq3.pbin")
                          .to_marrayf_par()
                          .size(),
                      (math::marray_size_t{4, 4}));
            continue;
        }
        // The reader itself must fail, before any expansion. A util::exception has to name the
        // file, while a stream that ends inside a field may raise cereal's exception, which is
        // checked for its short-read text instead.
        try {
            game::ns_compressed_hdata::ReadCompressedHeights(in, "gen_.x.h.gq3.pbin");
            ADD_FAILURE() << "no error";
        } catch (util::exception const& e) {
            EXPECT_NE(std::string(e.what()).find("gen_.x.h.gq3.pbin"), std::string::npos) << e.what();
        } catch (cereal::Exception const& e) {
            EXPECT_NE(std::string(e.what()).find("Failed to read "), std::string::npos);
        }
    }
}

}  // namespace
