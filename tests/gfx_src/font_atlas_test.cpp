// The uncompressed font atlas: its header and texels read back, and every malformed file refused
// with the file named before anything is sized from it.

#include "gfx_src/font_atlas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util_src/exception.h"

namespace {

// Builds a file of the magic, both sides as 32-bit little-endian numbers and then the texels, 12
// header bytes in all for a four-letter magic. The texel count is independent of the sides, so a
// test can make the two disagree.
std::vector<unsigned char> raw_atlas(std::string const& magic, std::uint32_t width, std::uint32_t height,
                                     std::size_t texels) {
    std::vector<unsigned char> bytes(magic.begin(), magic.end());
    for (std::uint32_t side : {width, height})
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<unsigned char>(side >> shift));
    // Texel i holds i * 7, so a shifted or reordered read shows up: six texels give 0, 7, 14, 21,
    // 28, 35.
    for (std::size_t i = 0; i < texels; ++i)
        bytes.push_back(static_cast<unsigned char>(i * 7));
    return bytes;
}

TEST(RawFontAtlas, HeaderAndTexelsReadBack) {
    gfx::FontAtlas const atlas = gfx::ParseRawFontAtlas(raw_atlas("ZR8A", 3, 2, 6), "tiny_rgba", "tiny_rgba.r8");
    EXPECT_EQ(atlas.name, "tiny_rgba");
    EXPECT_EQ(atlas.width, 3);
    EXPECT_EQ(atlas.height, 2);
    EXPECT_EQ(atlas.coverage, (std::vector<unsigned char>{0, 7, 14, 21, 28, 35}));
    EXPECT_TRUE(atlas.mips.empty());
}

TEST(RawFontAtlas, MalformedFilesNameTheFile) {
    struct case_t {
        char const* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<unsigned char> const short_header = {'Z', 'R', '8', 'A', 1, 0, 0};
    // With a zero width, the expected texel count is 0 and the length agrees, so only a check of
    // the side itself can refuse it. Multiplied in 32 bits, the two largest sides would wrap to 1.
    // The last two rows miss the required 3 * 2 = 6 texels by one either way.
    case_t const cases[] = {
        {"empty", {}},
        {"short header", short_header},
        {"other magic", raw_atlas("PNG!", 3, 2, 6)},
        {"zero width", raw_atlas("ZR8A", 0, 2, 0)},
        {"side past the largest image", raw_atlas("ZR8A", 100000, 1, 0)},
        {"sides overflowing 32 bits", raw_atlas("ZR8A", 0xFFFFFFFFu, 0xFFFFFFFFu, 4)},
        {"texels missing", raw_atlas("ZR8A", 3, 2, 5)},
        {"texels to spare", raw_atlas("ZR8A", 3, 2, 7)},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            (void)gfx::ParseRawFontAtlas(c.bytes, "mplus_rgba", "mplus_rgba.r8");
            ADD_FAILURE() << "parsed";
        } catch (util::exception const& e) {
            // The atlas name lacks the ".r8" ending, so finding the full string shows that the
            // file name reached the message.
            EXPECT_NE(std::string(e.what()).find("mplus_rgba.r8"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
