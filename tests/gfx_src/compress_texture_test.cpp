#include "gfx_src/compress_texture.h"

#include <gtest/gtest.h>

#include <cereal/details/helpers.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "etc2_writer.h"
#include "util_src/exception.h"

namespace {

using gfx::CompressTexture::LoadCompressedTexture;

// Nine levels of a 256 x 128 RGBA container, each filled with its own byte.
gl::CompressedTexture nine_levels() {
    gl::CompressedTexture c{.format = 4, .width = 256, .height = 128, .levels = {}};
    std::uint32_t w = 256, h = 128;
    for (int i = 0; i < 9; ++i) {
        c.levels.emplace_back(std::size_t{(w + 3) / 4} * ((h + 3) / 4) * 16, static_cast<std::uint8_t>(i + 1));
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
    }
    return c;
}

void expect_same(gl::CompressedTexture const& got, gl::CompressedTexture const& want) {
    EXPECT_EQ(got.format, want.format);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.levels, want.levels);
}

// The first use: the bytes of an ".etc2" file in, the levels ready for upload out.
TEST(CompressTexture, ReadsEveryLevelAsWritten) {
    gl::CompressedTexture const written = nine_levels();
    std::vector<unsigned char> const file = etc2::write_container(written);
    ASSERT_EQ(file[0], 1);  // little-endian

    gl::CompressedTexture const c = LoadCompressedTexture(file, "occlusion_soft_r.etc2");
    expect_same(c, written);
    EXPECT_EQ(c.size(), (math::Vec2<std::uint32_t>{256, 128}));
    ASSERT_EQ(c.levels.size(), 9u);
    EXPECT_EQ(c.levels[8].size(), 16u);  // 2 x 1 texels: one block
}

// The layout, byte for byte, in both byte orders: the level bytes themselves are never swapped.
TEST(CompressTexture, ReadsBothByteOrders) {
    std::vector<unsigned char> const little = {
        1,                                   // byte order flag
        3, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0,  // format, width, height
        2, 0, 0, 0, 0, 0, 0, 0,              // level count
        16, 0, 0, 0, 0, 0, 0, 0,             // level 0: byte count ...
        1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
        8, 0, 0, 0, 0, 0, 0, 0,  // level 1
        21, 22, 23, 24, 25, 26, 27, 28,
    };
    std::vector<unsigned char> const big = {
        0,                                   //
        0, 0, 0, 3, 0, 0, 0, 8, 0, 0, 0, 4,  //
        0, 0, 0, 0, 0, 0, 0, 2,              //
        0, 0, 0, 0, 0, 0, 0, 16,             //
        1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
        0, 0, 0, 0, 0, 0, 0, 8,  //
        21, 22, 23, 24, 25, 26, 27, 28,
    };
    gl::CompressedTexture const want{
        .format = 3,
        .width = 8,
        .height = 4,
        .levels = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {21, 22, 23, 24, 25, 26, 27, 28}}};
    expect_same(LoadCompressedTexture(little, "little.etc2"), want);
    expect_same(LoadCompressedTexture(big, "big.etc2"), want);
    // The baker writes exactly this layout.
    EXPECT_EQ(etc2::write_container(want, true), little);
    EXPECT_EQ(etc2::write_container(want, false), big);
}

TEST(CompressTexture, LevelCountZeroGivesNoLevels) {
    gl::CompressedTexture const none{.format = 1, .width = 4, .height = 4, .levels = {}};
    gl::CompressedTexture const c = LoadCompressedTexture(etc2::write_container(none), "none.etc2");
    EXPECT_TRUE(c.levels.empty());
    EXPECT_EQ(c.format, 1);
}

TEST(CompressTexture, IgnoresTrailingBytes) {
    std::vector<unsigned char> file = etc2::write_container(nine_levels());
    file.insert(file.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    expect_same(LoadCompressedTexture(file, "padded.etc2"), nine_levels());
}

TEST(CompressTexture, EmptyInputFailsTheAssertion) {
    try {
        LoadCompressedTexture({}, "empty.etc2");
        FAIL() << "no exception";
    } catch (util::exception const& e) {
        EXPECT_NE(std::string(e.what()).find("idata.empty() == false"), std::string::npos) << e.what();
    }
}

// A container cut anywhere, or claiming more than it holds, is refused with the file named,
// before anything of the claimed size is allocated (the sanitizer would abort a huge allocation).
TEST(CompressTexture, ShortContainersAreAClearErrorNamingTheFile) {
    std::vector<unsigned char> const whole = etc2::write_container(nine_levels());
    std::vector<std::vector<std::uint8_t>> const levels = nine_levels().levels;
    // Header and level count take 21 bytes; each level its 8-byte count and its bytes.
    std::size_t const level3_count_at = 21 + 8 * 3 + levels[0].size() + levels[1].size() + levels[2].size();
    auto with_u64_at = [&](std::size_t at, std::uint64_t value) {
        std::vector<unsigned char> bytes = whole;
        std::memcpy(bytes.data() + at, &value, 8);  // this platform is little-endian, like the file
        return bytes;
    };
    struct case_t {
        char const* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<case_t> const cases = {
        {"inside the header", {whole.begin(), whole.begin() + 7}},
        {"inside the level count", {whole.begin(), whole.begin() + 17}},
        {"inside the byte count of level 3", {whole.begin(), whole.begin() + level3_count_at + 5}},
        {"in the middle of level 3", {whole.begin(), whole.begin() + level3_count_at + 8 + 100}},
        {"one byte short", {whole.begin(), whole.end() - 1}},
        {"a level count of 2^40", with_u64_at(13, std::uint64_t{1} << 40)},
        {"a level count one too many", with_u64_at(13, 10)},
        {"a byte count of 2^62", with_u64_at(21, std::uint64_t{1} << 62)},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            LoadCompressedTexture(c.bytes, "occlusion_hard_r.etc2");
            ADD_FAILURE() << "no exception";
        } catch (cereal::Exception const& e) {
            EXPECT_EQ(std::string(e.what()).rfind("occlusion_hard_r.etc2: .etc2 container ends early", 0), 0u)
                << e.what();
        }
    }
}

}  // namespace
