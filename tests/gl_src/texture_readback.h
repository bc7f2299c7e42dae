#pragma once
// Seeing what a texture holds: its texels fetched one for one into a framebuffer and read back, or
// the texture drawn into a rectangle of the bound framebuffer. GL thread, GL state constructed. Both
// bind the texture through the texture-unit cache (GLTextureHolder::bind) and leave the
// framebuffer and program caches unknown, so later pushes and program uses bind again.

#include <cstdint>
#include <vector>

#include "gl_src/gl_texture_holder.h"

namespace test {

// RGBA8 texels of one level, rows in texture order (row 0 is t = 0). Channels a format lacks read
// as 0 (colour) and 255 (alpha).
std::vector<std::uint8_t> read_texture_level(gl::GLTextureHolder const& texture, int level);

// Draws the texture, linearly filtered from its mipmaps, into the rectangle (x, y, width, height)
// in pixels of the bound framebuffer; `grey` shows the red channel as grey.
void draw_texture(gl::GLTextureHolder const& texture, int x, int y, int width, int height, bool grey);

}  // namespace test
