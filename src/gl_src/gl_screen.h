#pragma once
// The window's framebuffer: which GL name it has, binding and clearing it, reading it back.

#include <cstdint>
#include <vector>

#include "gl_src/gl_types.h"
#include "math_src/vec.h"

namespace gl {

namespace detail {

// The framebuffer of the window: 0 under SDL/EGL. Set once by whoever creates the context, from
// GL_FRAMEBUFFER_BINDING right after creation; 0 until then. Any thread.
void set_default_framebuffer(GLuint name);
GLuint default_framebuffer();

// For code that binds a framebuffer with GL directly: the bound-framebuffer cache becomes unknown,
// so the next push or BindScreenAndClear binds again. GL thread; nothing happens when no GL state
// exists.
void forget_bound_framebuffer();

}  // namespace detail

// Right after the context is created, before any GL state object exists: records the window's
// framebuffer (GL_FRAMEBUFFER_BINDING) as detail::default_framebuffer and clears it to opaque
// black, so nothing stale shows before the first frame. GL thread, context current.
void AdoptScreen();

// Binds the window's framebuffer (detail::default_framebuffer) and clears its colour and depth
// under the requested render state. GL thread only.
void BindScreenAndClear();

// Binds the window's framebuffer and leaves its contents: for a draw that writes every pixel anyway.
// GL thread only.
void BindScreen();

// The window's pixels, `size` of them, as RGBA bytes in tightly packed rows, bottom row first.
// Binds the window's framebuffer. GL thread only.
std::vector<std::uint8_t> ReadScreenRGBA(math::Vec2<std::int32_t> size);

}  // namespace gl
