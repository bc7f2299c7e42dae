#include "gl_src/gl_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "gl_call_log.h"
#include "gl_src/gl_fbo_holder.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_texture_holder.h"
#include "gl_test_fixture.h"
#include "support/test_support.h"

namespace {

using test::GLContextTest;
using test::GLStateTest;

// Every mask on and the whole window as the viewport, for the next clear.
void request_whole_window(gl::GLGlobalState& state, test::HeadlessGL const& context) {
    gl::RenderState& want = state.requested();
    want.mask = "rgbad";
    want.viewport_x = want.viewport_y = 0;
    want.viewport_width = context.width();
    want.viewport_height = context.height();
    state.mark_out_of_sync();
}
using test::make_texture;

// The screen is the window's framebuffer as queried at start-up, never a fixed name.
TEST_F(GLStateTest, BindScreenAndClearBindsTheDefaultFramebuffer) {
    gl::GLFBOHolder offscreen;
    gl::GLTextureHolder color = make_texture(8, 8);
    offscreen.set_texture_attachment(GL_COLOR_ATTACHMENT0, color);
    offscreen.push();  // a real framebuffer object exists now (under Mesa, name 1)

    gl::GLFBOHolder stand_in;  // plays a window system whose framebuffer is not 0
    gl::GLTextureHolder stand_in_color = make_texture(8, 8);
    stand_in.set_texture_attachment(GL_COLOR_ATTACHMENT0, stand_in_color);
    stand_in.push();

    for (GLuint const screen : {GLuint{0}, *stand_in.framebuffer()}) {
        SCOPED_TRACE(screen);
        gl::detail::set_default_framebuffer(screen);
        offscreen.push();
        test::clear_gl_calls();
        gl::BindScreenAndClear();
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(bound, static_cast<GLint>(screen));
        EXPECT_EQ(state().bound_framebuffer_, 0);
        auto const clears = test::gl_calls_named("glClear");
        ASSERT_EQ(clears.size(), 1u);
        EXPECT_EQ(clears[0].args[0], double(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    }
    gl::detail::set_default_framebuffer(0);

    // The cache now says "screen", so pushing the offscreen framebuffer binds it again.
    test::clear_gl_calls();
    offscreen.push();
    EXPECT_EQ(test::gl_call_count("glBindFramebuffer"), 1u);

    // The clear really reaches the window, under the requested state.
    glClearColor(0, 1, 0, 1);
    request_whole_window(state(), context_);
    gl::BindScreenAndClear();
    auto const pixels = context_.read_pixels();
    context_.write_png("bind_screen_and_clear");
    std::size_t green = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        green += pixels[i] == 0 && pixels[i + 1] == 255 && pixels[i + 2] == 0 && pixels[i + 3] == 255;
    EXPECT_EQ(green, pixels.size() / 4);
}

TEST_F(GLStateTest, ForgettingTheBoundFramebufferMakesTheNextPushBind) {
    gl::GLFBOHolder fbo;
    fbo.push();
    test::clear_gl_calls();
    fbo.push();
    EXPECT_EQ(test::gl_call_count("glBindFramebuffer"), 0u);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);  // e.g. a screenshot reading the window
    gl::detail::forget_bound_framebuffer();
    fbo.push();
    auto const binds = test::gl_calls_named("glBindFramebuffer");
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_EQ(binds[1].args[1], double(*fbo.framebuffer()));
}


// Right after context creation: the window's framebuffer is asked for, never assumed, and the
// window starts black.
TEST_F(GLContextTest, AdoptScreenRecordsTheWindowsFramebufferAndClearsItBlack) {
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    test::fake_gl_integer(GL_FRAMEBUFFER_BINDING, 7);  // a window system whose framebuffer is not 0
    gl::AdoptScreen();
    test::fake_gl_integer(GL_FRAMEBUFFER_BINDING, std::nullopt);
    EXPECT_EQ(gl::detail::default_framebuffer(), 7u);
    auto const pixels = context_.read_pixels();
    std::size_t black = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        black += pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == 0 && pixels[i + 3] == 255;
    EXPECT_EQ(black, pixels.size() / 4);
}

// A screenshot reads the window whatever framebuffer and pixel-store alignment were in force, and
// leaves the caches telling the truth about both.
TEST_F(GLStateTest, ReadScreenRGBAReadsTheWindowInTightRows) {
    request_whole_window(state(), context_);
    state().set_clear_colour({1.0f, 0.0f, 0.0f, 1.0f});
    gl::BindScreenAndClear();

    gl::GLFBOHolder offscreen;
    gl::GLTextureHolder colour = make_texture(8, 8);
    offscreen.set_texture_attachment(GL_COLOR_ATTACHMENT0, colour);
    offscreen.push();
    // Rows of 4-byte pixels padded to 8 bytes would overrun a tightly sized buffer at odd widths.
    state().set_pixel_store_alignment(GL_FLOAT, 2);

    std::vector<std::uint8_t> const pixels = gl::ReadScreenRGBA({5, 3});
    ASSERT_EQ(pixels.size(), 5u * 3u * 4u);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin() + i, pixels.begin() + i + 4),
                  (std::vector<std::uint8_t>{255, 0, 0, 255})) << i;
    EXPECT_EQ(state().bound_framebuffer_, 0);
    EXPECT_EQ(state().pixel_store_alignment_, 4);
    GLint pack = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    EXPECT_EQ(pack, 4);

    // The cache says "screen", so pushing the offscreen framebuffer binds it again.
    test::clear_gl_calls();
    offscreen.push();
    EXPECT_EQ(test::gl_call_count("glBindFramebuffer"), 1u);
}

}  // namespace
