#pragma once
// A headless context of a chosen size with the GL state constructed and the shipped programs read
// from the baked, scrambled assets, for tests that draw with the sprite batch, the instanced batch
// drawer and the lit-material binding. Holders must be locals of the test body or members of the
// derived fixture declared after context_, so that they are dropped before the state is torn down.

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <vector>

#include "gl_src/gl_call_log.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_screen.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/gl_task_list.h"
#include "gl_src/gl_texture_holder.h"
#include "support/gl_state.h"
#include "support/test_support.h"

namespace test {

template <int Width, int Height>
class GLDrawTest : public ::testing::Test {
protected:
    static constexpr int kWidth = Width;
    static constexpr int kHeight = Height;

    void SetUp() override {
        clear_gl_fakes();
        ResetGLForNewContext();
        ConstructGLStateWithShippedPrograms();
        gl::RenderState& want = state().requested();
        want.viewport_x = 0;
        want.viewport_y = 0;
        want.viewport_width = Width;
        want.viewport_height = Height;
        // The frame's 2D passes blend with straight alpha; the draws leave the function alone.
        want.blend_src = GL_SRC_ALPHA;
        want.blend_dst = GL_ONE_MINUS_SRC_ALPHA;
        state().mark_out_of_sync();
        state().apply_render_state();
        clear_gl_calls();
    }
    void TearDown() override {
        gl::GLShaderFetcher::scrambled_sources = false;
        TearDownGLState();
    }

    static gl::GLGlobalState& state() { return gl::GLGlobalState::instance(); }

    // Clears colour (with the given alpha) and depth through the state cache.
    void clear(std::array<float, 4> rgba) {
        state().requested().mask = "rgbad";
        state().requested().clear_depth = 1.0f;
        state().mark_out_of_sync();
        state().apply_render_state();
        glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The pixel at (x, y) from the top-left corner, of rows read bottom first.
    static std::array<int, 4> pixel(std::vector<unsigned char> const& rows, int x, int y) {
        std::size_t const at =
            (static_cast<std::size_t>(Height - 1 - y) * Width + static_cast<std::size_t>(x)) * 4;
        return {rows[at], rows[at + 1], rows[at + 2], rows[at + 3]};
    }

    HeadlessGL context_{Width, Height};
    LogCapture log_;  // program builds log; tests read warnings from it
};

// A texture of w x h texels given top row first, in `format` (GL_RGBA or GL_RED), one mip level.
inline gl::GLTextureHolder make_texture_from(int w, int h, GLenum format,
                                             std::vector<unsigned char> const& texels) {
    gl::GLTextureHolder texture;
    texture.upload_impl(1, {w, h}, GL_UNSIGNED_BYTE, texels.data(), format,
                        format == GL_RED ? GL_R8 : GL_RGBA8, GL_TEXTURE_2D, "test texture");
    return texture;
}

}  // namespace test
