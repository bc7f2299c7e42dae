/*
 * Draws one large triangle with a small shader program, either to copy a texture level into bytes
 * or to show the texture in a rectangle. Both functions hold a scoped_program, which makes the
 * program current, binds the texture and, when destroyed, puts the viewport back. The readback
 * renders into a temporary framebuffer of its own, while the drawing goes to the one already
 * bound. These GL calls bypass the state cached in GLGlobalState, so the cached program and
 * framebuffer are reset afterwards.
 */
#include "texture_readback.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "gl_src/gl_global_state.h"
#include "gl_src/gl_screen.h"

namespace test {
namespace {

// One triangle that covers the whole viewport, from gl_VertexID alone (no buffers).
char const* const kVertexShader = R"(#version 300 es
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(p, 0.0, 1.0);
})";

// texelFetch takes whole texel coordinates and does no filtering. Pixel centres lie at halves, so
// 3.5 truncates to texel 3 and each pixel gets exactly one texel.
char const* const kFetchShader = R"(#version 300 es
precision highp float;
uniform highp sampler2D uTexture;
uniform int uLevel;
out vec4 oColor;
void main() { oColor = texelFetch(uTexture, ivec2(gl_FragCoord.xy), uLevel); })";

char const* const kDrawShader = R"(#version 300 es
precision highp float;
uniform highp sampler2D uTexture;
uniform vec4 uRect;
uniform int uGrey;
out vec4 oColor;
void main() {
    vec4 c = texture(uTexture, (gl_FragCoord.xy - uRect.xy) / uRect.zw);
    oColor = uGrey == 1 ? vec4(c.rrr, 1.0) : vec4(c.rgb, 1.0);
})";

GLuint compile(GLenum kind, char const* source) {
    GLuint const shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zero-filled, so the text is terminated even if GL writes no log.
        std::array<char, 1024> log{};
        glGetShaderInfoLog(shader, log.size(), nullptr, log.data());
        throw std::runtime_error(std::string("test shader: ") + log.data());
    }
    return shader;
}

// A program current for the lifetime of the object, with the texture on "uTexture".
class scoped_program {
public:
    scoped_program(char const* fragment, gl::GLTextureHolder const& texture) {
        GLuint const vs = compile(GL_VERTEX_SHADER, kVertexShader);
        GLuint const fs = compile(GL_FRAGMENT_SHADER, fragment);
        program_ = glCreateProgram();
        glAttachShader(program_, vs);
        glAttachShader(program_, fs);
        glLinkProgram(program_);
        // The shaders are still attached, so GL only marks them here and frees them together with
        // the program.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &ok);
        if (!ok) throw std::runtime_error("test program does not link");
        glUseProgram(program_);
        // Saved before either caller sets its own viewport; the destructor restores it.
        glGetIntegerv(GL_VIEWPORT, viewport_.data());
        std::int32_t const unit = texture.bind({.filter = std::nullopt, .wrap = GL_CLAMP_TO_EDGE});
        // glUniform1i writes to the current program, so this has to follow glUseProgram.
        glUniform1i(location("uTexture"), unit);
    }
    ~scoped_program() {
        // A program that is still current would only be marked for deletion, so it is released
        // first.
        glUseProgram(0);
        glDeleteProgram(program_);
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        // Matches the glUseProgram(0) above; a stale cached id could make a later use of that
        // program look redundant.
        gl::GLGlobalState::instance().current_program_ = 0;
    }
    // A copy would delete the same program twice.
    scoped_program(scoped_program const&) = delete;
    scoped_program& operator=(scoped_program const&) = delete;

    GLint location(char const* name) const { return glGetUniformLocation(program_, name); }

private:
    GLuint program_ = 0;
    std::array<GLint, 4> viewport_{};
};

}  // namespace

std::vector<std::uint8_t> read_texture_level(gl::GLTextureHolder const& texture, int level) {
    // Each level halves the size but never goes below 1: an 8 x 2 texture at level 2 is 2 x 1.
    int const width = std::max(texture.width >> level, 1);
    int const height = std::max(texture.height >> level, 1);
    scoped_program const program(kFetchShader, texture);
    glUniform1i(program.location("uLevel"), level);

    GLuint framebuffer = 0;
    GLuint colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("readback framebuffer incomplete");
    glViewport(0, 0, width, height);
    // Vertex ids 0, 1 and 2 give the corners (-1, -1), (3, -1) and (-1, 3), which enclose the
    // whole clip square.
    glDrawArrays(GL_TRIANGLES, 0, 3);

    std::vector<std::uint8_t> texels(static_cast<std::size_t>(width) * height * 4);
    gl::GLGlobalState::instance().set_pixel_store_alignment(GL_UNSIGNED_BYTE, 4);  // RGBA8 rows: no padding
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());

    // Leaves the default framebuffer bound, whatever was bound before the call.
    glBindFramebuffer(GL_FRAMEBUFFER, gl::detail::default_framebuffer());
    gl::detail::forget_bound_framebuffer();
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &framebuffer);
    return texels;
}

void draw_texture(gl::GLTextureHolder const& texture, int x, int y, int width, int height, bool grey) {
    scoped_program const program(kDrawShader, texture);
    glUniform4f(program.location("uRect"), float(x), float(y), float(width), float(height));
    glUniform1i(program.location("uGrey"), grey ? 1 : 0);
    // The triangle is clipped to the clip square, which the viewport maps onto this rectangle, so
    // pixels outside it stay untouched.
    glViewport(x, y, width, height);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace test
