// The shipped 2D and occlusion programs drawn into the default framebuffer and read back. Each test
// writes a PNG to the test output folder for a person to look at.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "gl_src/gl_global_state.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/gl_shader_use.h"
#include "gl_test_fixture.h"
#include "support/test_support.h"

namespace {

using rgba_t = std::array<int, 4>;

class ShippedProgramDrawTest : public test::GLStateTest {
protected:
    void SetUp() override {
        GLStateTest::SetUp();
        gl::GLShaderFetcher::EnsureCache();
        gl::GLShaderFetcher::scrambled_sources = true;
        gl::RenderState& want = state().requested();
        want.viewport_x = 0;
        want.viewport_y = 0;
        want.viewport_width = context_.width();
        want.viewport_height = context_.height();
        want.mask = "rgbad";
        want.clear_depth = 1.0f;
        want.blend = true;
        want.blend_src = GL_SRC_ALPHA;
        want.blend_dst = GL_ONE_MINUS_SRC_ALPHA;
        want.cull = false;
        want.depth_test = false;
        state().mark_out_of_sync();
        state().apply_render_state();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override {
        gl::GLShaderFetcher::scrambled_sources = false;
        GLStateTest::TearDown();
    }

    // The pixel at (x, y) from the top-left corner.
    rgba_t pixel(std::vector<unsigned char> const& pixels, int x, int y) const {
        std::size_t const at = (std::size_t(context_.height() - 1 - y) * context_.width() + x) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

    test::LogCapture quiet_;
};

// A texture of w x h RGBA texels given top row first.
gl::GLTextureHolder make_rgba_texture(int w, int h, std::vector<unsigned char> const& texels) {
    gl::GLTextureHolder texture = test::make_texture(w, h);
    glBindTexture(GL_TEXTURE_2D, *texture.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// Corners of the unit square, one stream of two floats.
gl::GLVBOHolder make_quad(std::vector<math::Vec2<float>> const& corners) {
    gl::GLVBOHolder quad(gl::VertexData{
        .vertex_count = static_cast<std::uint32_t>(corners.size()),
        .streams = {{corners.data(), 8, 2, GL_FLOAT, 4}},
    });
    quad.flush_raw_dataGL_();
    return quad;
}

void expect_near(rgba_t const& got, rgba_t const& want, char const* where) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 3) << where << " channel " << c;
}

// Sprites in screen fractions: the whole texture on the top-left quarter, one texel of it half
// transparent on the bottom-right quarter, and a red-channel bar turned by a quarter turn.
TEST_F(ShippedProgramDrawTest, SpritesArePlacedTexturedTintedAndTurned) {
    // Red, green / blue, white.
    gl::GLTextureHolder texture =
        make_rgba_texture(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    gl::GLVBOHolder quad = make_quad({{0, 0}, {1, 0}, {1, 1}, {0, 1}});  // drawn as a fan

    {
        gl::ShaderUse use = gl::GLShaderFetcher::UseShader("SimpleTexturePlaced_Instanced:GFX_QUALITY 5");
        std::vector<math::Vec4<float>> const dst = {{0, 0, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}};
        std::vector<math::Vec4<float>> const src = {{0, 0, 1, 1}, {0.5f, 0, 0.5f, 0.5f}};
        std::vector<math::Vec4<float>> const colours = {{1, 1, 1, 1}, {1, 1, 1, 0.5f}};
        std::vector<float> const rotations = {0, 0};
        use.SetFloat("uScreenRatioWDivH", 1.0f).SetSampler("uTexture", texture);
        use.EnableAttribute("aVertex", quad, 0);
        use.DisableUnusedAttributes();
        use.SetVec4Array("uDstRects", 2, dst.data()).SetVec4Array("uSrcRects", 2, src.data());
        use.SetVec4Array("uColors", 2, colours.data()).SetFloatArray("uRotations", 2, rotations.data());
        gl::DrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, 2, false);
    }
    {
        gl::ShaderUse use = gl::GLShaderFetcher::UseShader("GlyphTextureRed_Instanced:GFX_QUALITY 5");
        // A bar 0.4 wide and 0.1 high centred at (0.75, 0.25), turned upright.
        math::Vec4<float> const dst{0.55f, 0.2f, 0.4f, 0.1f};
        math::Vec4<float> const src{0.75f, 0.75f, 0, 0};  // the centre of the white texel: full coverage
        math::Vec4<float> const yellow{1, 1, 0, 1};
        float const turn = std::numbers::pi_v<float> / 2;
        use.SetFloat("uScreenRatioWDivH", 1.0f).SetSampler("uTexture", texture);
        use.EnableAttribute("aVertex", quad, 0);
        use.DisableUnusedAttributes();
        use.SetVec4Array("uDstRects", 1, &dst).SetVec4Array("uSrcRects", 1, &src);
        use.SetVec4Array("uColors", 1, &yellow).SetFloatArray("uRotations", 1, &turn);
        gl::DrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, 1, false);
    }
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    context_.write_png("shipped_programs_sprites");

    auto const pixels = context_.read_pixels();
    expect_near(pixel(pixels, 4, 4), {255, 0, 0}, "top left texel");
    expect_near(pixel(pixels, 27, 4), {0, 255, 0}, "top right texel");
    expect_near(pixel(pixels, 4, 27), {0, 0, 255}, "bottom left texel");
    expect_near(pixel(pixels, 27, 27), {255, 255, 255}, "bottom right texel");
    expect_near(pixel(pixels, 48, 48), {0, 128, 0}, "half-transparent green quarter");
    expect_near(pixel(pixels, 48, 4), {255, 255, 0}, "upright bar, top end");
    expect_near(pixel(pixels, 48, 27), {255, 255, 0}, "upright bar, lower end");
    expect_near(pixel(pixels, 38, 16), {0, 0, 0}, "where the unturned bar would be");
    expect_near(pixel(pixels, 58, 16), {0, 0, 0}, "where the unturned bar would be");
}

// Two glyphs of a 4 x 2 font texture: the left 2 x 2 texels are an opaque white glyph, the right
// ones transparent. Glyph rectangles are canvas pixels, y downwards.
TEST_F(ShippedProgramDrawTest, TextGlyphsTakeTheTextColourWhereTheFontIsOpaque) {
    std::vector<unsigned char> texels(4 * 2 * 4, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 4; ++c) texels[(y * 4 + x) * 4 + c] = 255;
    gl::GLTextureHolder font = make_rgba_texture(4, 2, texels);
    gl::GLVBOHolder glyph_quad = make_quad({{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}});

    std::vector<math::Vec4<float>> const screen = {{8, 40, 16, 16}, {40, 40, 16, 16}};
    std::vector<math::Vec4<float>> const texture_rects = {{0, 0, 2, 2}, {2, 0, 2, 2}};
    gl::ShaderUse use = gl::GLShaderFetcher::UseShader("Text_Blit:GFX_QUALITY 3");
    use.EnableAttribute("aVertex", glyph_quad, 0);
    use.SetSampler("uFontTexture", font);
    use.SetVec2("uFontTextureSizeInverse", {1.0f / 4, 1.0f / 2}).SetVec2("uCanvasSize", {64, 64});
    use.SetVec4("uColorAlpha", {0, 1, 1, 1});
    use.DisableUnusedAttributes();
    use.SetVec4Array("uCharScreenRect", 2, screen.data()).SetVec4Array("uCharTextureRect", 2, texture_rects.data());
    gl::DrawArraysInstanced(GL_TRIANGLES, 0, 6, 2, false);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    context_.write_png("shipped_programs_text");

    auto const pixels = context_.read_pixels();
    expect_near(pixel(pixels, 16, 48), {0, 255, 255}, "opaque glyph");
    expect_near(pixel(pixels, 9, 41), {0, 255, 255}, "opaque glyph, near its corner");
    expect_near(pixel(pixels, 48, 48), {0, 0, 0}, "transparent glyph");
    expect_near(pixel(pixels, 16, 30), {0, 0, 0}, "above the glyphs");
    expect_near(pixel(pixels, 30, 48), {0, 0, 0}, "between the glyphs");
}

// The occlusion pass writes depth only. A unit square placed by its model matrix and the camera's
// view-projection into the band x in [-0.5, 0] (pixel columns 16 to 31) at depth 0.25 then hides a
// full-screen sprite drawn at depth 0.5 behind it.
TEST_F(ShippedProgramDrawTest, OcclusionDepthHidesWhatLiesBehind) {
    std::vector<math::Vec3<float>> const corners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    gl::GLVBOHolder square(gl::VertexData{.vertex_count = 4, .streams = {{corners.data(), 12, 3, GL_FLOAT, 4}}});
    square.flush_raw_dataGL_();

    math::Mat4 model = math::mat4_identity();  // x - 1, 2y - 1, z - 0.5
    model.m[3] = -1;
    model.m[5] = 2;
    model.m[7] = -1;
    model.m[11] = -0.5f;
    math::Camera sun;
    sun.view_projection.m[0] = 0.5f;  // halves x

    gl::RenderState& want = state().requested();
    want.mask = "d";
    want.depth_test = true;
    state().mark_out_of_sync();
    {
        gl::ShaderUse use = gl::GLShaderFetcher::UseShader("DefaultOcclusion:GFX_QUALITY 7");
        use.SetCamera(sun);
        use.SetMat4("uModelMatrices", math::mat4_transpose(model));  // instance 0, upload order
        use.EnableAttribute("aVertex", square, 0);
        use.DrawFan();
    }

    want.mask = "rgb";
    state().mark_out_of_sync();
    gl::GLTextureHolder white = make_rgba_texture(1, 1, {255, 255, 255, 255});
    gl::GLVBOHolder quad = make_quad({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    {
        gl::ShaderUse use = gl::GLShaderFetcher::UseShader("SimpleTexturePlaced_Instanced:GFX_QUALITY 7");
        math::Vec4<float> const full{0, 0, 1, 1};
        math::Vec4<float> const opaque{1, 1, 1, 1};
        float const no_turn = 0;
        use.SetFloat("uScreenRatioWDivH", 1.0f).SetSampler("uTexture", white);
        use.EnableAttribute("aVertex", quad, 0);
        use.DisableUnusedAttributes();
        use.SetVec4Array("uDstRects", 1, &full).SetVec4Array("uSrcRects", 1, &full);
        use.SetVec4Array("uColors", 1, &opaque).SetFloatArray("uRotations", 1, &no_turn);
        gl::DrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, 1, false);
    }
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    context_.write_png("shipped_programs_occlusion");

    auto const pixels = context_.read_pixels();
    for (int const y : {2, 32, 61}) {
        SCOPED_TRACE(y);
        expect_near(pixel(pixels, 8, y), {255, 255, 255}, "left of the occluder");
        expect_near(pixel(pixels, 17, y), {0, 0, 0}, "occluded, left edge");
        expect_near(pixel(pixels, 30, y), {0, 0, 0}, "occluded, right edge");
        expect_near(pixel(pixels, 40, y), {255, 255, 255}, "right of the occluder");
    }
}

}  // namespace

namespace {

// The frames draw the nets at quality 3 for now; the holes of quality 5 and the softened cords of
// quality 7 are only built here, so a fault in their branches shows before a frame asks for them.
TEST_F(ShippedProgramDrawTest, TheNetProgramBuildsAtEveryQuality) {
    for (char const* name : {"Net:GFX_QUALITY 3", "Net:GFX_QUALITY 5", "Net:GFX_QUALITY 7"}) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW({ gl::ShaderUse use = gl::GLShaderFetcher::UseShader(name); });
    }
}

}  // namespace
