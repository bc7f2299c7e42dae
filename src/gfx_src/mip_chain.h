#pragma once
// Mip levels made on the CPU, uploaded level by level. On the software renderer the GL's own
// mipmap generation first compiles a blit program for each texture format (~60 ms the first time)
// and then renders every level on the GL thread; halving bytes here costs a few milliseconds for
// the largest font atlas and can run on a loading thread.
//
//   std::vector<std::vector<unsigned char>> mips = gfx::MakeMipChain(texels, width, height, 4);  // any thread
//   gfx::UploadMipChainGL(texture, {width, height}, texels.data(), mips, GL_RGBA, GL_RGBA8, "name");  // GL thread

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "math_src/vec.h"

namespace gl {
class GLTextureHolder;
}

namespace gfx {

// The level after one of (width x height): max(1, width / 2) x max(1, height / 2).
math::Vec2<std::int32_t> NextMipSize(math::Vec2<std::int32_t> size);

// The next level of a (width x height) image of `bytes_per_texel` bytes a texel, rows tightly
// packed: each byte the rounded mean of the same byte of its 2 x 2 block (the last row or column
// repeated where a side is 1; the odd one out of an odd side is left out).
std::vector<unsigned char> HalveTexels(std::span<unsigned char const> level, std::int32_t width,
                                       std::int32_t height, std::int32_t bytes_per_texel);

// Levels 1, 2, ... of the full chain below `level0`, down to 1 x 1 (empty for a 1 x 1 image), or
// only as many as make `max_levels` levels with level 0 when that is above 0.
std::vector<std::vector<unsigned char>> MakeMipChain(std::span<unsigned char const> level0, std::int32_t width,
                                                     std::int32_t height, std::int32_t bytes_per_texel,
                                                     std::int32_t max_levels = 0);

// A new texture (into `texture`) with storage for level 0 and every level of `mips`, each uploaded
// from its bytes (unsigned bytes of `format`). GL thread; throws GLException naming `label`.
void UploadMipChainGL(gl::GLTextureHolder& texture, math::Vec2<std::int32_t> size, unsigned char const* level0,
                      std::vector<std::vector<unsigned char>> const& mips, unsigned format, unsigned internal_format,
                      std::string_view label);

}  // namespace gfx
