// Unpacking ETC2/EAC on the CPU gives the texels the GL gives for the same blocks: random blocks
// (every colour mode, every EAC table and multiplier) are uploaded compressed into a headless
// context, read back, and compared with the CPU's unpacking.

#include "gfx_src/etc2_decode.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "gl_src/compressed_texture.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_texture_holder.h"
#include "gl_src/texture_readback.h"
#include "support/gl_state.h"
#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

class Etc2Decode : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetGLForNewContext();
        gl::GLGlobalState::construct(gl::GLHardwareInfo::MakeGL());
    }
    void TearDown() override { test::TearDownGLState(); }

    test::HeadlessGL context_{64, 64};
};

std::vector<std::uint8_t> random_blocks(std::size_t bytes, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out(bytes);
    for (std::uint8_t& b : out)
        b = static_cast<std::uint8_t>(rng());
    return out;
}

// Channels the format lacks read back as 0 (colour) and 255 (alpha).
std::vector<std::uint8_t> as_rgba(std::vector<std::uint8_t> const& texels, std::size_t channels) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < texels.size(); i += channels)
        for (std::size_t c = 0; c < 4; ++c)
            out.push_back(c < channels ? texels[i + c] : c == 3 ? 255 : 0);
    return out;
}

TEST_F(Etc2Decode, RandomBlocksUnpackAsTheGLUnpacksThem) {
    struct case_t {
        std::int32_t format;
        std::uint32_t width, height;  // 16 x 16 texels are 16 blocks; 13 x 6 ends inside edge blocks
        int tolerance;                // 11-bit values reach 8 bits through the GL's own rounding
    };
    case_t const cases[] = {{1, 16, 16, 1}, {2, 16, 16, 1}, {3, 16, 16, 0}, {4, 16, 16, 0},
                            {3, 13, 6, 0},  {4, 13, 6, 0},  {1, 13, 6, 1}};
    std::uint32_t seed = 1;
    for (case_t const& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + ", " + std::to_string(c.width) + " x " +
                     std::to_string(c.height));
        gl::CompressedTexture container{.format = c.format, .width = c.width, .height = c.height, .levels = {}};
        container.levels.push_back(
            random_blocks((c.width + 3) / 4 * ((c.height + 3) / 4) * gfx::Etc2BlockBytes(c.format), seed++));
        gl::GLTextureHolder const texture = gl::GLTextureHolder::upload_compressed(container, "random blocks");
        std::vector<std::uint8_t> const expected = test::read_texture_level(texture, 0);
        std::vector<std::uint8_t> const decoded =
            as_rgba(gfx::DecodeEtc2Level(c.format, c.width, c.height, container.levels[0]),
                    static_cast<std::size_t>(c.format));
        ASSERT_EQ(decoded.size(), expected.size());
        int mismatches = 0;
        for (std::size_t i = 0; i < decoded.size(); ++i)
            if (std::abs(int{decoded[i]} - int{expected[i]}) > c.tolerance && ++mismatches <= 5)
                ADD_FAILURE() << "texel " << i / 4 << " channel " << i % 4 << ": " << int{decoded[i]} << ", GL "
                              << int{expected[i]};
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(Etc2DecodeErrors, UnknownFormatsAndShortLevelsNameTheTexture) {
    std::vector<std::uint8_t> const one_block(8);
    struct case_t {
        std::int32_t format;
        std::uint32_t width, height;
        std::size_t bytes;
    };
    // The last rows are sides near 2^32: 2^30 x 2^30 blocks of 16 bytes are 2^64 bytes, which wraps
    // to none at all in 64 bits.
    case_t const cases[] = {{0, 4, 4, 8},
                            {5, 4, 4, 8},
                            {3, 8, 4, 8},
                            {4, 4, 4, 8},
                            {1, 4, 4, 7},
                            {4, 4294967295u, 4294967295u, 0},
                            {2, 4294967293u, 4294967294u, 0},
                            {1, 4294967295u, 4294967295u, 0},
                            {3, 4294967295u, 4, 8}};
    for (case_t const& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + ", " + std::to_string(c.width) + " x " +
                     std::to_string(c.height));
        try {
            (void)gfx::DecodeEtc2Level(c.format, c.width, c.height, std::span(one_block).first(c.bytes), "icon_x");
            ADD_FAILURE() << "no exception";
        } catch (util::exception const& e) {
            EXPECT_NE(std::string(e.what()).find("icon_x"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
