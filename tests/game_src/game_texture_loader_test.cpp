// Textures by first name: the channel rule of the PNG's path, the bytes each channel count
// uploads (the 8-bit shortcut must give exactly what the float decode gives), the preference for
// ".etc2" containers, and the failures, with files handed in through texture_files_t.

#include "game_src/loading/game_texture_loader.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>
#include <lodepng.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "etc2_writer.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_texture_holder.h"
#include "gl_src/texture_readback.h"
#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

using game::ns_texture_pixels::ChannelCountOfPath;
using game::ns_texture_pixels::PngBitDepth;
using game::ns_texture_pixels::UploadBytes;

// The three patterns are "_r.png", "_rg.png" and "_rgb.png". Underscore and extension belong to
// the pattern, so none of them contains another, and the order of the rules matters only when a
// path holds more than one, as in the row with a folder named "a_r.png".
TEST(GameTextureLoader, ChannelCountComesFromTheFirstSuffixInThePathIgnoringCase) {
    struct case_t {
        char const* path;
        std::int32_t channels;
    };
    case_t const cases[] = {
        {"textures/icon_play_r.png", 1},
        {"textures/ICON_PLAY_R.PNG", 1},
        {"textures/noisy_normals_rg.png", 2},
        {"textures/noisy_normals4_rgb.png", 3},
        {"textures/Backdrop_RGB.Png", 3},
        {"textures/zuv_logotype_rgba.png", 4},   // "_rgba.png" contains none of the three
        {"textures/minimap_icon_star.png", 4},   // no suffix: four channels
        {"fonts/lobster_rgba.png", 4},
        {"a_r.png/b_rgb.png", 1},                // the first rule that matches anywhere wins
        {"textures/stars_r.pngx", 1},            // a substring, not an ending
        {"textures/bar_r.jpg", 4},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(ChannelCountOfPath(c.path), c.channels) << c.path;
}

math::marray<math::Vec4<float>> float_image(std::vector<math::Vec4<float>> pixels) {
    // The size is read before the vector is moved into the array; afterwards it could no longer be
    // relied on. The image is a single row of n pixels.
    auto const n = static_cast<std::int32_t>(pixels.size());
    return math::marray<math::Vec4<float>>({n, 1}, std::move(pixels));
}

TEST(GameTextureLoader, FloatPixelsBecomeBytesPerChannelCount) {
    struct case_t {
        math::Vec4<float> pixel;
        std::int32_t channels;
        std::vector<unsigned char> bytes;
    };
    // Values are limited to 0..1, scaled by 255 and rounded. Pure red in one channel gives 255 / 3
    // = 85, and 0.2, 0.4 and 0.6 give 51, 102 and 153. Alpha counts only with four channels, where
    // 0.5 becomes 127.5 and so 128; the opaque and the fully transparent single-channel rows show
    // that it does not affect the mean.
    case_t const cases[] = {
        {{1, 0, 0, 1}, 1, {85}},  // one channel is the mean of r, g and b
        {{1, 1, 1, 0}, 1, {255}},
        {{0.5f, 0.5f, 0.5f, 1}, 1, {128}},  // 127.5 rounds away from zero
        {{2, 2, 2, 1}, 1, {255}},
        {{-1, -1, -1, 1}, 1, {0}},
        {{0.2f, 0.4f, 0.6f, 0.5f}, 4, {51, 102, 153, 128}},  // colour kept as is, not multiplied by alpha
        {{1.5f, -0.5f, 0.5f, 1}, 4, {255, 0, 128, 255}},
        {{0.2f, 0.4f, 0.6f, 0.1f}, 3, {51, 102, 153}},  // alpha dropped
        {{0.2f, 0.4f, 0.6f, 0.1f}, 2, {51, 102, 153}},  // two channels upload three
    };
    for (case_t const& c : cases)
        EXPECT_EQ(UploadBytes(float_image({c.pixel}), c.channels), c.bytes)
            << c.pixel.x << "," << c.pixel.y << "," << c.pixel.z << "," << c.pixel.w << " in " << c.channels;
}

// 256 x 4 pixels whose channels run through every byte value in different orders.
std::vector<unsigned char> test_pixels(int channels) {
    // Channel c advances by 2c + 1 per pixel. An odd step shares no factor with 256, so each row
    // of 256 pixels meets every byte value once in each channel. For example x = 1, y = 1, c = 1
    // gives 3 + 61 + 17 = 81.
    std::vector<unsigned char> p;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x)
            for (int c = 0; c < channels; ++c) p.push_back(static_cast<unsigned char>((x * (2 * c + 1) + y * 61 + c * 17) & 0xFF));
    return p;
}

std::vector<unsigned char> encode(std::vector<unsigned char> const& pixels, LodePNGColorType type, unsigned depth,
                                  bool colour_key = false) {
    lodepng::State state;
    // The raw and the file colour modes are set alike, and automatic conversion is turned off.
    // Otherwise lodepng may choose a smaller colour type for the file, and the test would no
    // longer decode the format named in its table. The pixels must fill 256 x 4 at that type and
    // depth.
    state.info_raw.colortype = type;
    state.info_raw.bitdepth = depth;
    state.info_png.color.colortype = type;
    state.info_png.color.bitdepth = depth;
    state.encoder.auto_convert = 0;
    if (colour_key) {
        state.info_png.color.key_defined = 1;
        // A PNG pixel equal to the key decodes as fully transparent. Setting all three components
        // to 61 lets the same code serve grey and rgb; in the grey image the value 61 occurs once
        // in each row, so the key does take effect there.
        state.info_png.color.key_r = state.info_png.color.key_g = state.info_png.color.key_b = 61;
    }
    std::vector<unsigned char> png;
    unsigned const error = lodepng::encode(png, pixels, 256, 4, state);
    EXPECT_EQ(error, 0u) << lodepng_error_text(error);
    return png;
}

std::vector<unsigned char> encode_palette() {
    lodepng::State state;
    for (int i = 0; i < 256; ++i) {
        auto const v = static_cast<unsigned char>(i);
        // The palette goes into both the file mode and the raw mode, since lodepng treats modes
        // with different palettes as needing a conversion. Entry 100 is (100, 155, 188, 20): 700
        // and 1300 are reduced modulo 256.
        lodepng_palette_add(&state.info_png.color, v, static_cast<unsigned char>(255 - i), static_cast<unsigned char>(i * 7),
                            static_cast<unsigned char>(i * 13));
        lodepng_palette_add(&state.info_raw, v, static_cast<unsigned char>(255 - i), static_cast<unsigned char>(i * 7),
                            static_cast<unsigned char>(i * 13));
    }
    state.info_png.color.colortype = state.info_raw.colortype = LCT_PALETTE;
    state.info_png.color.bitdepth = state.info_raw.bitdepth = 8;
    state.encoder.auto_convert = 0;
    std::vector<unsigned char> png;
    // The single-channel test bytes serve as palette indices here, and because each row runs
    // through all 256 values, every entry is used.
    EXPECT_EQ(lodepng::encode(png, test_pixels(1), 256, 4, state), 0u);
    return png;
}

TEST(GameTextureLoader, EightBitDecodeUploadsExactlyWhatTheFloatDecodeUploads) {
    struct case_t {
        char const* what;
        std::vector<unsigned char> png;
    };
    case_t const cases[] = {
        {"grey", encode(test_pixels(1), LCT_GREY, 8)},
        {"grey with a colour key", encode(test_pixels(1), LCT_GREY, 8, true)},
        {"grey and alpha", encode(test_pixels(2), LCT_GREY_ALPHA, 8)},
        {"rgb", encode(test_pixels(3), LCT_RGB, 8)},
        {"rgb with a colour key", encode(test_pixels(3), LCT_RGB, 8, true)},
        {"rgba", encode(test_pixels(4), LCT_RGBA, 8)},
        {"palette with alpha", encode_palette()},
    };
    for (case_t const& c : cases) {
        // Makes sure that the encoder really kept 8 bits, the depth for which the two decoders
        // have to agree.
        ASSERT_EQ(PngBitDepth(c.png), 8) << c.what;
        math::marray<math::Vec4<float>> const wide = misc::load_png_rgba_f(c.png);
        misc::rgba8_image_t const narrow = misc::load_png_rgba8_or_throw(c.png);
        // The sizes are compared separately because the byte vectors below would not tell 256 x 4
        // from 4 x 256.
        ASSERT_EQ(narrow.width, wide.size().width) << c.what;
        ASSERT_EQ(narrow.height, wide.size().height) << c.what;
        for (std::int32_t channels = 1; channels <= 4; ++channels)
            EXPECT_EQ(UploadBytes(narrow, channels), UploadBytes(wide, channels)) << c.what << " in " << channels;
    }
}

TEST(GameTextureLoader, BitDepthIsReadFromThePngHeaderOnly) {
    std::vector<unsigned char> const eight = encode(test_pixels(3), LCT_RGB, 8);
    // One 16-bit grey sample takes two bytes, hence the factor 2 for 256 x 4 pixels.
    std::vector<unsigned char> sixteen(256 * 4 * 2, 0x40);
    EXPECT_EQ(PngBitDepth(eight), 8);
    EXPECT_EQ(PngBitDepth(encode(sixteen, LCT_GREY, 16)), 16);
    // The depth is the byte at offset 24, after the 8-byte signature, the chunk's length and type,
    // and the width and height at 4 bytes each. The first 24 bytes therefore end just before it.
    EXPECT_EQ(PngBitDepth(std::vector<unsigned char>(eight.begin(), eight.begin() + 24)), std::nullopt);
    std::vector<unsigned char> not_png = eight;
    // Byte 1 is the 'P' of the PNG signature. The header behind it is intact, so the result shows
    // that the signature is checked before the depth is taken.
    not_png[1] = 'Q';
    EXPECT_EQ(PngBitDepth(not_png), std::nullopt);
    EXPECT_EQ(PngBitDepth({}), std::nullopt);
}

// In-memory files by vpath, found by file name (the part after the last "/") ignoring case, as the
// asset list finds them; reads are recorded.
struct fake_files_t {
    std::map<std::string, std::vector<unsigned char>> files;
    std::vector<std::string> unreadable;  // listed, but reads fail
    std::vector<std::string> reads;

    // Both callbacks capture this, so the fake must stay alive and in place for as long as the
    // returned source is used. Files added after the call are still found, because the maps are
    // searched at each lookup.
    game::texture_files_t source() {
        return {.find_vpath = [this](std::string_view name) -> std::optional<std::string> {
                    auto matches = [&](std::string const& vpath) {
                        // Without a "/" in the path rfind returns npos, and npos + 1 wraps to 0,
                        // so the whole path counts as the file name.
                        return lower(vpath.substr(vpath.rfind('/') + 1)) == lower(std::string(name));
                    };
                    for (auto const& [vpath, bytes] : files)
                        if (matches(vpath)) return vpath;
                    // Searched after the readable files, and only by name. Such a path is then
                    // absent from files, so load_raw returns nothing for it: the file is listed
                    // but cannot be read.
                    for (auto const& vpath : unreadable)
                        if (matches(vpath)) return vpath;
                    return std::nullopt;
                },
                .load_raw = [this](std::string_view vpath) -> std::optional<std::vector<unsigned char>> {
                    // Recorded before the lookup, so that failed reads appear in the list too.
                    reads.emplace_back(vpath);
                    auto const it = files.find(std::string(vpath));
                    if (it == files.end()) return std::nullopt;
                    return it->second;
                }};
    }

    static std::string lower(std::string s) {
        // std::tolower is undefined for negative values other than EOF, and char may be signed, so
        // each character goes through unsigned char first.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
};

std::vector<unsigned char> png_of(unsigned width, unsigned height, std::vector<unsigned char> const& rgba) {
    std::vector<unsigned char> png;
    EXPECT_EQ(lodepng::encode(png, rgba, width, height, LCT_RGBA, 8), 0u);
    return png;
}

// 8 x 4, pure red in row 0, white in row 1, rows 2 and 3 a ramp of half-transparent blue.
std::vector<unsigned char> pattern_rgba() {
    std::vector<unsigned char> p;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            // Indexed by row, so all eight pixels of a row are equal and its first texel can stand
            // for the row. The top and bottom rows differ, so an upload with the rows flipped
            // would be noticed.
            unsigned char const px[4][4] = {{255, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 255, 128}, {0, 0, 255, 128}};
            for (int c = 0; c < 4; ++c) p.push_back(px[y][c]);
        }
    return p;
}

// A container whose header claims sides near 2^32 fails as a texture that does not load, naming its
// file, when its levels are unpacked ahead of the upload; the count of blocks such sides need does
// not fit in 64 bits.
TEST(GameTextureLoader, ContainersWithTamperedSidesFailNamingTheFile) {
    struct case_t {
        std::int32_t format;
        std::uint32_t width, height;
        std::size_t level_bytes;
    };
    // Rounded up to blocks of 4, both sides give 2^30, and 2^30 * 2^30 * 16 is 2^64, which wraps
    // to 0 in 64 bits. A wrapped size would seem to match a level of 0 bytes, so the first two
    // rows must still fail. The last row is large in one direction only: 2^30 blocks of 8 bytes
    // wanted, 8 bytes given.
    case_t const cases[] = {
        {4, 4294967295u, 4294967295u, 0},   // 2^30 x 2^30 blocks of 16 bytes
        {2, 4294967293u, 4294967294u, 0},   // the same block counts
        {4, 4294967295u, 4294967295u, 16},  // one block given
        {3, 4294967295u, 4294967295u, 8},   // 8-byte blocks: 2^63 bytes wanted
        {1, 4294967295u, 1, 8},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + ", " + std::to_string(c.width) + " x " +
                     std::to_string(c.height));
        gl::CompressedTexture tampered{.format = c.format, .width = c.width, .height = c.height, .levels = {}};
        // Adds one level of level_bytes filler bytes; with 0 the level exists but is empty.
        tampered.levels.emplace_back(c.level_bytes, std::uint8_t{0x5a});
        fake_files_t fake;
        fake.files["textures/huge_rgba.etc2"] = etc2::write_container(tampered);
        // Only util::exception is accepted. An allocation failure from trying to reserve the
        // claimed size would escape the handler and fail the test.
        try {
            (void)game::DecodeTextureByFirstname("huge_rgba", fake.source());
            ADD_FAILURE() << "decoded";
        } catch (util::exception const& e) {
            EXPECT_NE(std::string(e.what()).find("textures/huge_rgba.etc2"), std::string::npos) << e.what();
        }
    }
}

class GameTextureLoaderGL : public ::testing::Test {
protected:
    // The context_ member is constructed with the fixture, before SetUp, and destroyed after
    // TearDown. The global state is thus set up and torn down while the context exists, and
    // textures local to a test body are released before either goes away.
    void SetUp() override { gl::GLGlobalState::construct(); }
    void TearDown() override { gl::GLGlobalState::teardown(); }
    test::HeadlessGL context_;
};

TEST_F(GameTextureLoaderGL, NameSuffixPicksTheStorageAndRowsUploadInFileOrder) {
    fake_files_t fake;
    std::vector<unsigned char> const png = png_of(8, 4, pattern_rgba());
    for (char const* vpath : {"textures/a_r.png", "textures/b_rg.png", "textures/c_rgb.png", "textures/d.png",
                              "textures/e_rgba.png", "textures/F_R.PNG"})
        fake.files[vpath] = png;
    // The read-back always has four channels, and those the storage lacks come back as 0 for
    // colour and 255 for alpha. A red pixel in GL_R8 is therefore {85, 0, 0, 255}, and the blue of
    // row 2 keeps its alpha of 128 only in GL_RGBA8.
    struct case_t {
        char const* name;
        GLenum format;
        GLenum internal_format;
        std::vector<std::uint8_t> row0_texel, row1_texel, row2_texel;  // as read back: RGBA
    };
    case_t const cases[] = {
        {"a_r", GL_RED, GL_R8, {85, 0, 0, 255}, {255, 0, 0, 255}, {85, 0, 0, 255}},
        {"b_rg", GL_RGB, GL_RGB8, {255, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 255, 255}},
        {"c_rgb", GL_RGB, GL_RGB8, {255, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 255, 255}},
        {"d", GL_RGBA, GL_RGBA8, {255, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 255, 128}},
        {"e_rgba", GL_RGBA, GL_RGBA8, {255, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 255, 128}},
        {"F_R", GL_RED, GL_R8, {85, 0, 0, 255}, {255, 0, 0, 255}, {85, 0, 0, 255}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        gl::GLTextureHolder const t = game::LoadTextureByFirstnameGL(c.name, fake.source());
        EXPECT_EQ(t.format, c.format);
        EXPECT_EQ(t.internal_format, c.internal_format);
        EXPECT_EQ(t.gl_type, static_cast<GLenum>(GL_UNSIGNED_BYTE));
        EXPECT_EQ(t.width, 8);
        EXPECT_EQ(t.height, 4);
        // The levels are 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
        EXPECT_EQ(t.mip_count, 4);  // the full chain of 8 x 4
        std::vector<std::uint8_t> const texels = test::read_texture_level(t, 0);
        ASSERT_EQ(texels.size(), 8u * 4 * 4);
        EXPECT_EQ(std::vector<std::uint8_t>(texels.begin(), texels.begin() + 4), c.row0_texel);
        // A row is 8 texels of 4 bytes, so row 1 starts at byte 32 and row 2 at byte 64.
        EXPECT_EQ(std::vector<std::uint8_t>(texels.begin() + 32, texels.begin() + 36), c.row1_texel);
        EXPECT_EQ(std::vector<std::uint8_t>(texels.begin() + 64, texels.begin() + 68), c.row2_texel);
    }
}

TEST_F(GameTextureLoaderGL, AContainerIsPreferredAndThePngIsNotRead) {
    fake_files_t fake;
    // An 8 x 8 image, while the PNG of the same name is 8 x 4 and has other contents.
    etc2::image_u8_t const grey{.width = 8, .height = 8, .channels = 1, .texels = std::vector<std::uint8_t>(64, 200)};
    fake.files["textures/both_r.etc2"] = etc2::write_container(etc2::compress_with_mips(grey));
    fake.files["textures/both_r.png"] = png_of(8, 4, pattern_rgba());
    gl::GLTextureHolder const t = game::LoadTextureByFirstnameGL("both_r", fake.source());
    EXPECT_EQ(t.internal_format, static_cast<GLenum>(GL_COMPRESSED_R11_EAC));
    EXPECT_EQ(t.width, 8);
    EXPECT_EQ(t.mip_count, 4);
    // Comparing the whole list proves both that the container was read once and that the PNG was
    // never opened.
    EXPECT_EQ(fake.reads, std::vector<std::string>{"textures/both_r.etc2"});
}

// Decoded on the CPU and uploaded plain, a texture reads back as the loader's own upload does, at
// every level: containers as the GL unpacks them (11-bit channels within one step of 8 bits), PNGs
// texel for texel; the container is still preferred.
TEST_F(GameTextureLoaderGL, DecodedPixelsReadBackAsTheLoadedTexture) {
    fake_files_t fake;
    // One container for each channel count, 12 x 8 with a varied pattern, so that every block
    // format is unpacked with differing texels. The chain has the levels 12 x 8, 6 x 4, 3 x 2 and
    // 1 x 1.
    for (int channels = 1; channels <= 4; ++channels) {
        etc2::image_u8_t image{.width = 12, .height = 8, .channels = channels, .texels = {}};
        for (int i = 0; i < image.width * image.height * channels; ++i)
            image.texels.push_back(static_cast<std::uint8_t>((i * 37 + (i / 24) * 91) % 256));
        fake.files["textures/packed" + std::to_string(channels) + ".etc2"] =
            etc2::write_container(etc2::compress_with_mips(image));
    }
    // Shares its first name with a container, so that the last check of this test can show that
    // neither way of loading reads it.
    fake.files["textures/packed1.png"] = png_of(8, 4, pattern_rgba());
    for (char const* vpath : {"textures/a_r.png", "textures/c_rgb.png", "textures/d.png"})
        fake.files[vpath] = png_of(8, 4, pattern_rgba());
    struct case_t {
        char const* name;
        GLenum internal_format;  // of the plain upload
        int tolerance;
    };
    // A two-channel container becomes GL_RG8 here, unlike a PNG named "_rg", which uploads three
    // channels. The tolerance of 1 applies to the formats with 11-bit channels; the others must
    // match exactly.
    case_t const cases[] = {{"packed1", GL_R8, 1}, {"packed2", GL_RG8, 1}, {"packed3", GL_RGB8, 0},
                            {"packed4", GL_RGBA8, 0}, {"a_r", GL_R8, 0},      {"c_rgb", GL_RGB8, 0},
                            {"d", GL_RGBA8, 0}};
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        gl::GLTextureHolder const loaded = game::LoadTextureByFirstnameGL(c.name, fake.source());
        game::texture_pixels_t const pixels = game::DecodeTextureByFirstname(c.name, fake.source());
        gl::GLTextureHolder const plain = game::UploadTexturePixelsGL(pixels, c.name);
        EXPECT_EQ(plain.internal_format, c.internal_format);
        EXPECT_EQ(plain.width, loaded.width);
        EXPECT_EQ(plain.height, loaded.height);
        // Stops the test on a mismatch, since the loop below reads every level from both textures.
        ASSERT_EQ(plain.mip_count, loaded.mip_count);
        for (int level = 0; level < loaded.mip_count; ++level) {
            SCOPED_TRACE(level);
            std::vector<std::uint8_t> const want = test::read_texture_level(loaded, level);
            std::vector<std::uint8_t> const got = test::read_texture_level(plain, level);
            ASSERT_EQ(got.size(), want.size());
            // The bytes are widened to int before subtracting, so a difference in either direction
            // is measured correctly. The assertion ends the test at the first byte out of
            // tolerance instead of reporting every one.
            for (std::size_t i = 0; i < got.size(); ++i)
                ASSERT_LE(std::abs(int{got[i]} - int{want[i]}), c.tolerance) << "byte " << i;
        }
    }
    EXPECT_EQ(std::count(fake.reads.begin(), fake.reads.end(), "textures/packed1.png"), 0);
}

TEST_F(GameTextureLoaderGL, FourChannelPngsLogWhetherTheyAreFontAtlases) {
    fake_files_t fake;
    fake.files["fonts/lobster_rgba.png"] = png_of(8, 4, pattern_rgba());
    fake.files["textures/zuv_logotype_rgba.png"] = png_of(8, 4, pattern_rgba());
    fake.files["textures/grey_r.png"] = png_of(8, 4, pattern_rgba());
    // Has to exist before the first load, since the lines are collected while the textures load.
    test::LogCapture log;
    game::LoadTextureByFirstnameGL("lobster_rgba", fake.source());
    game::LoadTextureByFirstnameGL("zuv_logotype_rgba", fake.source());
    game::LoadTextureByFirstnameGL("grey_r", fake.source());
    std::vector<std::string> const lines = log.lines_with("is_font");
    // Three textures are loaded but only two lines are expected: the single-channel one must not
    // log at all. The lines are checked in the order of the loads.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("is_font 1 fonts/lobster_rgba.png"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("is_font 0 textures/zuv_logotype_rgba.png"), std::string::npos) << lines[1];
}

TEST_F(GameTextureLoaderGL, FailuresNameTheTexture) {
    fake_files_t fake;
    // The name is found but the read gives nothing, so this fails at a later step than a name that
    // is not listed, and with a different message.
    fake.unreadable = {"textures/gone_r.etc2"};
    // Starts like a PNG but ends inside the signature, whereas the next file is a valid image cut
    // to half its length. Together they cover a file that is no PNG and one that breaks off.
    fake.files["textures/broken_r.png"] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    std::vector<unsigned char> truncated = png_of(8, 4, pattern_rgba());
    truncated.resize(truncated.size() / 2);
    fake.files["textures/half.png"] = truncated;
    fake.files["textures/bad.etc2"] = {1, 2, 3};
    struct case_t {
        char const* name;
        // Every one of these texts must appear in the message. An entry such as
        // "vpath.has_value()" is the failed condition itself, which tells a name that was not
        // found from a file that could not be read.
        std::vector<char const*> in_message;
    };
    case_t const cases[] = {
        {"minimap_icon_nothing", {"vpath.has_value()", "minimap_icon_nothing"}},
        {"", {"vpath.has_value()"}},
        {"gone_r", {"raw.has_value()", "gone_r"}},
        {"broken_r", {"broken_r", "textures/broken_r.png"}},
        {"half", {"half", "textures/half.png"}},
        {"bad", {"bad.etc2"}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            game::LoadTextureByFirstnameGL(c.name, fake.source());
            // Reached only if nothing was thrown. By default ADD_FAILURE records the failure
            // without throwing, so the handler below does not swallow it and the remaining cases
            // still run.
            ADD_FAILURE() << "loaded";
        } catch (std::exception const& e) {
            for (char const* text : c.in_message) EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
        // Decoding ahead of the upload fails the same way.
        try {
            (void)game::DecodeTextureByFirstname(c.name, fake.source());
            ADD_FAILURE() << "decoded";
        } catch (std::exception const& e) {
            for (char const* text : c.in_message) EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
    }
}

}  // namespace
