#pragma once
// GL errors as exceptions: a check before a GL call logs and clears what earlier calls left behind,
// a check after it throws `gl::GLException` with the source position.
//
//   gl::detail::LogGLErrors(GL_POS);
//   glGenBuffers(1, &name);
//   gl::detail::ThrowGLErrors(GL_POS, "glGenBuffers");

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gl_src/gl_types.h"

namespace gl {

// A GL call failed. The text reads "glerror:" file ":" function ":" line ":" error list, where file
// is the path from its last '\' on (else from its last '/' on, separator included) and function the
// name from its last "::" on.
class GLException : public std::exception {
public:
    GLException(std::string_view file, std::string_view function, int line, std::string_view text);
    char const* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A shader failed to compile or link. Header-only, so that code below the GL layer (the loading
// queue) can catch it by type without linking GL.
class GLShaderException : public std::exception {
public:
    explicit GLShaderException(std::string message) : message_(std::move(message)) {}
    char const* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// The limits the caches and textures are sized by, read once from the current context. Each field
// holds the queried 32-bit value sign-extended.
struct GLHardwareInfo {
    std::int64_t max_texture_size = 0;  // texels; kept as the driver reports it
    std::int64_t max_vertex_attribs = 0;
    std::int64_t max_texture_image_units = 0;
    std::int64_t max_combined_texture_image_units = 0;
    std::int64_t max_elements_vertices = 0;
    std::int64_t max_uniform_block_size = 0;  // bytes
    std::int64_t max_program_texel_offset = 0;
    std::int64_t program_binary_format_count = 0;  // may be 0

    // GL thread, context current. A limit other than the binary format count that reads 0 or less
    // fails the assertion "fetched > 0": the context is unusable for the game.
    static GLHardwareInfo MakeGL();
};

namespace detail {

// The name of a glGetError code, e.g. "GL_INVALID_ENUM"; "Unknown glerror" outside the table.
std::string_view gl_error_name(std::uint32_t code);

// glGetError until it returns GL_NO_ERROR, in the order GL reports the flags. GL thread.
std::vector<std::uint32_t> DrainGLErrors();

// The check before a GL call: logs each pending error ("GLError", code, name) at error level with
// the given position, and clears it. Never throws. GL thread.
void LogGLErrors(char const* file, char const* function, int line);

// The check after a GL call: throws GLException listing every pending error as name ":" code ","
// newline, followed by "msg:" and the message unless the message is empty. GL thread.
void ThrowGLErrors(char const* file, char const* function, int line, std::string_view message);

// LogGLErrors with the given position, then one new object name from `gen` (glGenBuffers,
// glGenFramebuffers, ...); empty when GL gives none. The caller checks the call with ThrowGLErrors:
//   if (!buffer_) {
//       buffer_ = gl::detail::GenGLName(glGenBuffers, GL_POS);
//       gl::detail::ThrowGLErrors(GL_POS, "glGenBuffers");
//   }
// GL thread.
std::optional<GLuint> GenGLName(void (*gen)(GLsizei, GLuint*), char const* file, char const* function, int line);

}  // namespace detail
}  // namespace gl

// The source position handed to the checks.
#define GL_POS __FILE__, __func__, __LINE__
