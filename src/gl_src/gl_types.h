#pragma once
// The OpenGL ES scalar types under their GL names, so that public headers of this area need not
// include the GL headers. gl_headers.h checks that they match the real ones.

struct __GLsync;

namespace gl {

using GLenum = unsigned int;
using GLuint = unsigned int;
using GLint = int;
using GLsizei = int;
using GLfloat = float;
using GLboolean = unsigned char;
using GLbitfield = unsigned int;
using GLsync = ::__GLsync*;

}  // namespace gl
