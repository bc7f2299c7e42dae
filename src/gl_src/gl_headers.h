#pragma once
// The one place this area includes the OpenGL ES 3.0 headers. Include it from .cpp files only.

#include <GLES3/gl3.h>

#include <type_traits>

#include "gl_src/gl_types.h"

static_assert(std::is_same_v<gl::GLenum, ::GLenum>);
static_assert(std::is_same_v<gl::GLuint, ::GLuint>);
static_assert(std::is_same_v<gl::GLint, ::GLint>);
static_assert(std::is_same_v<gl::GLsizei, ::GLsizei>);
static_assert(std::is_same_v<gl::GLfloat, ::GLfloat>);
static_assert(std::is_same_v<gl::GLboolean, ::GLboolean>);
static_assert(std::is_same_v<gl::GLbitfield, ::GLbitfield>);
static_assert(std::is_same_v<gl::GLsync, ::GLsync>);
