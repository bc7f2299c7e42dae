// The textures the content build bakes (tools/texture_gen.cpp), read from the asset folder the way
// the game reads them and uploaded into a real GL context.

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gfx_src/compress_texture.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_screen.h"
#include "gl_src/gl_task_list.h"
#include "gl_src/gl_texture.h"
#include "gl_src/gl_texture_holder.h"
#include "gl_src/texture_readback.h"
#include "kestel_src/assets.h"
#include "misc_src/png_io.h"
#include "support/gl_state.h"
#include "support/test_support.h"

namespace {

struct baked_t {
    std::string name;  // first name: the file name without ".png"
    int channels;      // from the name's suffix
};

std::vector<baked_t> baked_pngs() {
    std::vector<baked_t> out = {{"flat_ambient_occlusion_bevel_r", 1},
                                {"flat_ambient_occlusion_bevel_noise_r", 1},
                                {"noisy_normals4_rgb", 3},
                                {"minimap_snow_r", 1}};
    for (int i = 0; i < 7; ++i) out.push_back({"snowflake" + std::to_string(i) + "_r", 1});
    return out;
}

std::vector<unsigned char> asset(std::string const& file) {
    std::optional<std::vector<unsigned char>> bytes = kestel::assets::load_raw_found(file);
    if (!bytes) throw std::runtime_error(file + " is not in the assets");
    return *bytes;
}

// The PNG's first `channels` channels as bytes, rows as stored (row 0 uploads to t = 0).
struct png_u8_t {
    int width = 0, height = 0;
    std::vector<std::uint8_t> texels;
};
png_u8_t load_png(std::string const& name, int channels) {
    math::marray<math::Vec4<float>> const img = misc::load_png_rgba_f(asset(name + ".png"));
    png_u8_t out{img.size().width, img.size().height, {}};
    for (math::Vec4<float> const& p : img.data()) {
        float const rgba[4] = {p.x, p.y, p.z, p.w};
        for (int c = 0; c < channels; ++c) out.texels.push_back(static_cast<std::uint8_t>(std::lround(rgba[c] * 255.0f)));
    }
    return out;
}

std::vector<std::uint8_t> as_rgba(std::vector<std::uint8_t> const& texels, int channels) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < texels.size(); i += channels)
        for (int c = 0; c < 4; ++c) out.push_back(c < channels ? texels[i + c] : c == 3 ? 255 : 0);
    return out;
}

gl::GLTextureHolder upload_png(png_u8_t const& png, int channels, std::string const& label) {
    GLenum const formats[][2] = {{GL_RED, GL_R8}, {GL_RG, GL_RG8}, {GL_RGB, GL_RGB8}, {GL_RGBA, GL_RGBA8}};
    gl::GLTextureHolder t;
    t.upload_impl(0, {png.width, png.height}, GL_UNSIGNED_BYTE, png.texels.data(), formats[channels - 1][0],
                  formats[channels - 1][1], GL_TEXTURE_2D, label);
    return t;
}

double mean_abs_difference(std::vector<std::uint8_t> const& a, std::vector<std::uint8_t> const& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

// A context large enough for a contact sheet, with the GL state object.
class BakedTextures : public ::testing::Test {
protected:
    static constexpr int kWidth = 768;
    static constexpr int kHeight = 288;

    void SetUp() override {
        test::ResetGLForNewContext();
        gl::GLGlobalState::construct(gl::GLHardwareInfo::MakeGL());
    }
    void TearDown() override {
        test::TearDownGLState();
    }

    test::HeadlessGL context_{kWidth, kHeight};
};

TEST_F(BakedTextures, PngTexturesUploadTexelForTexel) {
    for (baked_t const& b : baked_pngs()) {
        SCOPED_TRACE(b.name);
        png_u8_t const png = load_png(b.name, b.channels);
        ASSERT_GT(png.width, 0);
        auto const [lo, hi] = std::minmax_element(png.texels.begin(), png.texels.end());
        EXPECT_GT(*hi - *lo, 100) << "a texture without contrast";

        gl::GLTextureHolder const tex = upload_png(png, b.channels, b.name);
        EXPECT_EQ(tex.mip_count, gl::full_mip_chain_length(png.width, png.height));
        EXPECT_EQ(test::read_texture_level(tex, 0), as_rgba(png.texels, b.channels));
    }
}

TEST_F(BakedTextures, CompressedContainerDecodesCloseToItsPng) {
    gl::CompressedTexture const c =
        gfx::CompressTexture::LoadCompressedTexture(asset("noisy_normals4_rgb.etc2"), "noisy_normals4_rgb.etc2");
    EXPECT_EQ(c.format, 3);
    EXPECT_EQ(c.size(), (math::Vec2<std::uint32_t>{256, 256}));
    ASSERT_EQ(c.levels.size(), 9u);
    EXPECT_EQ(c.levels[0].size(), 64u * 64u * 8u);

    gl::GLTextureHolder const tex = gl::GLTextureHolder::upload_compressed(c, "noisy_normals4_rgb");
    std::vector<std::uint8_t> const decoded = test::read_texture_level(tex, 0);
    std::vector<std::uint8_t> const original = as_rgba(load_png("noisy_normals4_rgb", 3).texels, 3);
    ASSERT_EQ(decoded.size(), original.size());
    EXPECT_LT(mean_abs_difference(decoded, original), 4.0);
}

// Every baked texture drawn into one frame, written for a person to look at: the bevel and its
// noisy variant, the snow normals from the PNG and from the ".etc2" container side by side, the
// powder flake and the seven crystals.
TEST_F(BakedTextures, ContactSheet) {
    std::vector<gl::GLTextureHolder> textures;
    for (baked_t const& b : baked_pngs()) textures.push_back(upload_png(load_png(b.name, b.channels), b.channels, b.name));
    gl::GLTextureHolder const etc = gl::GLTextureHolder::upload_compressed(
        gfx::CompressTexture::LoadCompressedTexture(asset("noisy_normals4_rgb.etc2"), "noisy_normals4_rgb.etc2"),
        "noisy_normals4_rgb");

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0.1f, 0.15f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Top row (y from the bottom of the frame: 96): four 192-pixel tiles; bottom row: eight of 96.
    test::draw_texture(textures[0], 0, 96, 192, 192, true);
    test::draw_texture(textures[1], 192, 96, 192, 192, true);
    test::draw_texture(textures[2], 384, 96, 192, 192, false);
    test::draw_texture(etc, 576, 96, 192, 192, false);
    for (int i = 3; i < 11; ++i) test::draw_texture(textures[i], (i - 3) * 96, 0, 96, 96, true);
    std::string const path = context_.write_png("baked_textures");
    SCOPED_TRACE(path);

    // Pixels of a tile, bottom row first.
    std::vector<unsigned char> const frame = context_.read_pixels();
    auto tile = [&](int x0, int y0, int size) {
        std::vector<std::uint8_t> out;
        for (int y = y0; y < y0 + size; ++y)
            for (int x = x0; x < x0 + size; ++x)
                for (int c = 0; c < 3; ++c) out.push_back(frame[(std::size_t(y) * kWidth + x) * 4 + c]);
        return out;
    };
    // The two normal maps look alike, and the bevel is no flat grey.
    EXPECT_LT(mean_abs_difference(tile(384, 96, 192), tile(576, 96, 192)), 4.0);
    std::vector<std::uint8_t> const bevel = tile(0, 96, 192);
    auto const [lo, hi] = std::minmax_element(bevel.begin(), bevel.end());
    EXPECT_GT(*hi - *lo, 100);
    // A crystal's centre is bright and its corner dark (the clear colour shows nowhere in a tile).
    std::vector<std::uint8_t> const crystal = tile(96, 0, 96);
    EXPECT_GT(crystal[(48 * 96 + 48) * 3], 200);
    EXPECT_LT(crystal[0], 40);
}

}  // namespace
