/*
 * Turns GL's error flags into log lines or exceptions, and reads the context's limits into one
 * record. DrainGLErrors is the shared core: the logging check and the throwing check both empty
 * the flags through it, so whichever runs next sees only newer errors. A GL call is bracketed by
 * the logging check before it and the throwing check after it; GenGLName does the first half and
 * leaves the second to its caller.
 */
#include "gl_src/gl_errors.h"

#include <array>

#include "gl_src/gl_headers.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace gl {
namespace {

// A Windows-style path is cut at its last '\' even when a '/' follows; only a path without any
// '\' is cut at its last '/'.
std::string_view file_tail(std::string_view path) {
    std::size_t cut = path.rfind('\\');
    if (cut == std::string_view::npos) cut = path.rfind('/');
    // The result is a view into the argument: "src/a.cpp" gives "/a.cpp", and a path without a
    // separator comes back whole.
    return cut == std::string_view::npos ? path : path.substr(cut);
}

std::string_view function_tail(std::string_view function) {
    // "gl::detail::Foo" gives "::Foo"; __func__ holds an unqualified name, so positions from
    // GL_POS pass through unchanged.
    std::size_t const cut = function.rfind("::");
    return cut == std::string_view::npos ? function : function.substr(cut);
}

}  // namespace

GLException::GLException(std::string_view file, std::string_view function, int line, std::string_view text) {
    message_ = "glerror:";
    message_ += file_tail(file);
    message_ += ':';
    message_ += function_tail(function);
    message_ += ':';
    message_ += std::to_string(line);
    message_ += ':';
    message_ += text;
}

GLHardwareInfo GLHardwareInfo::MakeGL() {
    struct query_t {
        GLenum pname;
        std::int64_t GLHardwareInfo::*field;
    };
    // The binary format count comes last: it is the one limit that may be 0.
    static constexpr std::array<query_t, 8> queries{{
        {GL_MAX_TEXTURE_SIZE, &GLHardwareInfo::max_texture_size},
        {GL_MAX_VERTEX_ATTRIBS, &GLHardwareInfo::max_vertex_attribs},
        {GL_MAX_TEXTURE_IMAGE_UNITS, &GLHardwareInfo::max_texture_image_units},
        {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &GLHardwareInfo::max_combined_texture_image_units},
        {GL_MAX_ELEMENTS_VERTICES, &GLHardwareInfo::max_elements_vertices},
        {GL_MAX_UNIFORM_BLOCK_SIZE, &GLHardwareInfo::max_uniform_block_size},
        {GL_MAX_PROGRAM_TEXEL_OFFSET, &GLHardwareInfo::max_program_texel_offset},
        {GL_NUM_PROGRAM_BINARY_FORMATS, &GLHardwareInfo::program_binary_format_count},
    }};
    GLHardwareInfo info;
    for (std::size_t i = 0; i < queries.size(); ++i) {
        GLint fetched = 0;
        glGetIntegerv(queries[i].pname, &fetched);
        // Index 7 is exempt because i + 1 equals 8 there, so a new limit that must be positive
        // belongs before the last entry. A query GL rejects leaves fetched at 0 and fails here
        // too.
        if (i + 1 < queries.size()) KESTEL_ASSERT_MSG(fetched > 0, "pname:" << queries[i].pname);
        info.*queries[i].field = fetched;
    }
    return info;
}

namespace detail {

std::string_view gl_error_name(std::uint32_t code) {
    switch (code) {
        case GL_NO_ERROR: return "GL_NO_ERROR";
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
        default: return "Unknown glerror";
    }
}

std::vector<std::uint32_t> DrainGLErrors() {
    std::vector<std::uint32_t> codes;
    // glGetError clears the flag it returns, which is what ends the loop.
    for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError()) codes.push_back(code);
    return codes;
}

void LogGLErrors(char const* file, char const* function, int line) {
    for (std::uint32_t const code : DrainGLErrors())
        util::log_site(file, function, line, static_cast<int>(util::ELogLevel::Error))
            << "GLError" << code << gl_error_name(code);
}

std::optional<GLuint> GenGLName(void (*gen)(GLsizei, GLuint*), char const* file, char const* function, int line) {
    LogGLErrors(file, function, line);
    GLuint name = 0;
    gen(1, &name);
    // 0 is never a generated name, so an untouched 0 means the call gave none.
    if (name == 0) return std::nullopt;
    return name;
}

void ThrowGLErrors(char const* file, char const* function, int line, std::string_view message) {
    std::vector<std::uint32_t> const codes = DrainGLErrors();
    if (codes.empty()) return;
    std::string text;
    for (std::uint32_t const code : codes) {
        // Code 1280 with the message "glGenBuffers" gives "GL_INVALID_ENUM:1280,", a newline, then
        // "msg:glGenBuffers".
        text += gl_error_name(code);
        text += ':';
        text += std::to_string(code);
        text += ",\n";
    }
    if (!message.empty()) {
        text += "msg:";
        text += message;
    }
    throw GLException(file, function, line, text);
}

}  // namespace detail
}  // namespace gl
