/*
 * Records the framebuffer bound at context creation as the window's, then binds, clears and reads
 * back that one. The name sits in an atomic, so other threads may read it while the GL calls stay
 * on the GL thread. AdoptScreen has to run before another framebuffer is bound, or it would record
 * the wrong name.
 */
#include "gl_src/gl_screen.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"

namespace gl {
namespace {

std::atomic<GLuint> g_default_framebuffer{0};

}  // namespace

namespace detail {

void set_default_framebuffer(GLuint name) { g_default_framebuffer.store(name); }

GLuint default_framebuffer() { return g_default_framebuffer.load(); }

void forget_bound_framebuffer() {
    if (GLGlobalState* state = GLGlobalState::instance_if_constructed())
        state->bound_framebuffer_ = GLGlobalState::kUnknownFramebuffer;
}

}  // namespace detail

void AdoptScreen() {
    GLint name = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
    detail::set_default_framebuffer(static_cast<GLuint>(name));
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
}

void BindScreenAndClear() {
    BindScreen();
    GLGlobalState::instance().clear(true, true);
}

void BindScreen() {
    GLGlobalState& state = GLGlobalState::instance();
    // Zero in the state stands for the window, whatever its GL name: with a default framebuffer of
    // 5, the state holds 0 while GL has 5 bound.
    state.bound_framebuffer_ = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, detail::default_framebuffer());
}

std::vector<std::uint8_t> ReadScreenRGBA(math::Vec2<std::int32_t> size) {
    // Negative sides count as 0, giving an empty result and no read. Widening each side first
    // avoids signed 32-bit overflow; 1920 by 1080 gives 8294400 bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(std::max(size.x, 0)) *
                                     static_cast<std::size_t>(std::max(size.y, 0)) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, detail::default_framebuffer());
    // Rows of four bytes per pixel are tightly packed at an alignment of 4, GL's default, which
    // only the state object changes.
    if (GLGlobalState* state = GLGlobalState::instance_if_constructed()) {
        state->bound_framebuffer_ = 0;
        state->set_pixel_store_alignment(GL_UNSIGNED_BYTE, 4);
    }
    if (!pixels.empty()) glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

}  // namespace gl
