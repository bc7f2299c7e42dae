#pragma once
// The GL bookkeeping around a test's headless context (test::HeadlessGL): what a fresh context
// needs before the GL state is built over it, and what a test leaves behind after tearing it down.
// Main thread. For test programs that link gl_src.

#include "gl_src/gl_global_state.h"
#include "gl_src/gl_screen.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/gl_task_list.h"

namespace test {

// Clears the context-lost and state-destroyed flags that a teardown or a lost context leaves set.
inline void ClearGLFlags() {
    gl::detail::context_lost = false;
    gl::detail::state_destroyed = false;
}

// A fresh context: the flags cleared and framebuffer 0 the default framebuffer.
inline void ResetGLForNewContext() {
    ClearGLFlags();
    gl::detail::set_default_framebuffer(0);
}

// The GL state built over the current context, with the shipped programs read from the baked,
// scrambled assets as the loading sequence reads them.
inline void ConstructGLStateWithShippedPrograms() {
    gl::GLGlobalState::construct();
    gl::GLShaderFetcher::EnsureCache();
    gl::GLShaderFetcher::scrambled_sources = true;
}

// The GL state torn down and the flags its teardown sets cleared.
inline void TearDownGLState() {
    gl::GLGlobalState::teardown();
    ClearGLFlags();
}

}  // namespace test
