// Mip levels made on the CPU: each level halves the one before by the rounded mean of 2 x 2
// blocks, byte by byte, down to 1 x 1, and the font atlas carries the whole chain.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gfx_src/font_atlas.h"
#include "gfx_src/mip_chain.h"

namespace {

// One halving step: `level` holds width * height * bytes_per_texel bytes row by row, and
// `expected` holds the next level, whose sides are halved but never fall below 1.
struct halve_case_t {
    char const* what;
    std::int32_t width;
    std::int32_t height;
    std::int32_t bytes_per_texel;
    std::vector<unsigned char> level;
    std::vector<unsigned char> expected;
};

TEST(MipChain, HalvingTakesTheRoundedMeanOfEachBlock) {
    // The sums show the rounding: 0 + 255 * 3 = 765 gives 191.25 and so 191, while 0 + 0 + 1 + 1 =
    // 2 gives 0.5 and so 1. In the three-byte case the last channel is 255, 255, 0, 0, whose mean
    // 127.5 becomes 128.
    std::vector<halve_case_t> const cases = {
        {"2 x 2 to 1 x 1", 2, 2, 1, {0, 255, 255, 255}, {191}},
        {"rounding half up", 2, 2, 1, {0, 0, 1, 1}, {1}},
        {"4 x 2 to 2 x 1", 4, 2, 1, {10, 20, 100, 100, 30, 40, 100, 100}, {25, 100}},
        {"a column of width 1 averages pairs of rows", 1, 4, 1, {0, 200, 50, 50}, {100, 50}},
        {"a row of height 1 averages pairs of texels", 4, 1, 1, {0, 200, 50, 50}, {100, 50}},
        {"an odd side leaves its last texel out", 3, 1, 1, {40, 60, 255}, {50}},
        {"each byte of a texel on its own", 2, 2, 3, {0, 10, 255, 4, 10, 255, 8, 10, 0, 12, 10, 0}, {6, 10, 128}},
        {"rows of three-byte texels", 4, 1, 3, {0, 0, 0, 2, 4, 6, 100, 0, 0, 0, 0, 100}, {1, 2, 3, 50, 0, 50}},
    };
    for (halve_case_t const& c : cases)
        EXPECT_EQ(gfx::HalveTexels(c.level, c.width, c.height, c.bytes_per_texel), c.expected) << c.what;
}

TEST(MipChain, TheChainEndsAtOneTexelWithTheGLsLevelCount) {
    // The expected count leaves out level 0, which the caller already has. For 5 x 3 the chain is
    // 2 x 1, then 1 x 1, so two levels.
    struct chain_case_t {
        std::int32_t width;
        std::int32_t height;
        std::size_t levels_below;  // floor(log2(max side))
    };
    for (chain_case_t const c : {chain_case_t{1, 1, 0}, {8, 2, 3}, {2, 8, 3}, {5, 3, 2}, {4096, 2048, 12}}) {
        // The mean of equal bytes is that byte, so a last level of exactly {7} shows both that it
        // is a single texel and that no foreign bytes were mixed in.
        std::vector<unsigned char> const level0(static_cast<std::size_t>(c.width * c.height), 7);
        std::vector<std::vector<unsigned char>> const mips = gfx::MakeMipChain(level0, c.width, c.height, 1);
        ASSERT_EQ(mips.size(), c.levels_below) << c.width << "x" << c.height;
        // A 1 x 1 image has nothing below it, and back() on an empty vector is undefined.
        if (!mips.empty()) {
            EXPECT_EQ(mips.back(), std::vector<unsigned char>{7}) << "a flat image stays flat";
        }
    }
}

TEST(MipChain, AChainCanStopAfterAGivenLevelCount) {
    std::vector<unsigned char> const level0(64 * 32, 1);
    // The limit counts level 0 but the returned chain does not hold it, so a limit of 3 yields two
    // levels and a limit of 1 yields none.
    EXPECT_EQ(gfx::MakeMipChain(level0, 64, 32, 1, 3).size(), 2u);  // 64 x 32, 32 x 16, 16 x 8
    EXPECT_EQ(gfx::MakeMipChain(level0, 64, 32, 1, 1).size(), 0u);
    EXPECT_EQ(gfx::MakeMipChain(level0, 64, 32, 1, 50).size(), 6u);  // never past 1 x 1
}

TEST(MipChain, FontAtlasMipsAverageItsCoverage) {
    gfx::FontAtlas atlas{.name = "test_rgba", .width = 8, .height = 2, .coverage = {}, .mips = {}};
    for (int i = 0; i < 16; ++i)
        atlas.coverage.push_back(static_cast<unsigned char>(i < 8 ? 0 : 255));  // top row clear, bottom full
    // The coverage must be complete before this call. Each 2 x 2 block holds two 0s and two 255s,
    // a mean of 127.5 rounded to 128, and the levels are 4 x 1, 2 x 1 and 1 x 1.
    gfx::MakeFontAtlasMips(atlas);
    ASSERT_EQ(atlas.mips.size(), 3u);
    EXPECT_EQ(atlas.mips[0], (std::vector<unsigned char>{128, 128, 128, 128}));
    EXPECT_EQ(atlas.mips[1], (std::vector<unsigned char>{128, 128}));
    EXPECT_EQ(atlas.mips[2], (std::vector<unsigned char>{128}));
}

}  // namespace
