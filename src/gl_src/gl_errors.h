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

namespace gl {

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

}  // namespace gl
