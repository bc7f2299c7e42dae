#pragma once
// Reading a one-channel texture back in tests: level 0's red channel, row by row from row 0,
// through a framebuffer. GL thread, GL state constructed.

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gl_src/gl_global_state.h"
#include "gl_src/gl_texture_holder.h"

namespace test {

inline std::vector<std::uint8_t> read_texture_red(gl::GLTextureHolder const& texture) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.texture.value_or(0),
                           0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(texture.width) *
                                   static_cast<std::size_t>(texture.height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, texture.width, texture.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    // The framebuffer binding changed behind the state cache's back.
    gl::GLGlobalState::instance().mark_out_of_sync();
    std::vector<std::uint8_t> red;
    red.reserve(rgba.size() / 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        red.push_back(rgba[i]);
    return red;
}

}  // namespace test
