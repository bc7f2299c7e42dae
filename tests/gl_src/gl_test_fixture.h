#pragma once
// Fixtures for tests that need a GL context (and, for most, the GL state object), plus small
// builders of real GL objects in holders.

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include "gl_call_log.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_screen.h"
#include "gl_src/gl_task_list.h"
#include "gl_src/gl_texture_holder.h"
#include "gl_src/gl_vbo_holder.h"
#include "support/gl_state.h"
#include "support/test_support.h"
#include "util_src/object_id.h"

namespace test {

// A headless GLES 3 context current on the test thread, no GL state object, clean call log.
class GLContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        clear_gl_fakes();
        while (glGetError() != GL_NO_ERROR) {
        }
        ResetGLForNewContext();
        clear_gl_calls();
    }
    void TearDown() override {
        TearDownGLState();
        clear_gl_fakes();
    }

    HeadlessGL context_{64, 64};
};

// The same with the GL state object constructed from the context's real limits. Holders must be
// locals of the test body, so that they are dropped before the state is torn down.
class GLStateTest : public GLContextTest {
protected:
    void SetUp() override {
        GLContextTest::SetUp();
        gl::GLGlobalState::construct(gl::GLHardwareInfo::MakeGL());
        clear_gl_calls();
    }

    static gl::GLGlobalState& state() { return gl::GLGlobalState::instance(); }
};

// A texture with storage, in a holder filled the way an upload fills it. Binds through the current
// unit directly, so make textures before the texture-unit cache is exercised.
inline gl::GLTextureHolder make_texture(int width, int height, GLenum internal_format = GL_RGBA8) {
    gl::GLTextureHolder t;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexStorage2D(GL_TEXTURE_2D, 1, internal_format, width, height);
    glBindTexture(GL_TEXTURE_2D, 0);
    t.texture = name;
    t.width = width;
    t.height = height;
    t.internal_format = internal_format;
    t.format = internal_format == GL_RGBA8 ? GL_RGBA : GL_DEPTH_COMPONENT;
    t.gl_type = internal_format == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_UNSIGNED_INT;
    t.target = GL_TEXTURE_2D;
    t.mip_count = 1;
    t.generation = util::next_object_id();  // a storage allocation renews it
    return t;
}

// A vertex holder of `n` vertices of one float each (4 bytes per vertex), not flushed.
inline gl::GLVBOHolder make_vbo(std::uint32_t n = 4) {
    std::vector<std::uint8_t> bytes(std::size_t{n} * 4);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
    return gl::GLVBOHolder(std::move(bytes), n, {gl::VertexAttribLayout{0, 1, 4, GL_FLOAT}});
}

}  // namespace test
