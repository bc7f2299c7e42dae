#pragma once
// One pre-compressed ETC2/EAC image with all its mip levels, as an ".etc2" container holds it.
//
// The type lives in gl_src, below the reader (gfx_src/compress_texture.h), because the texture
// upload of this area consumes it and gl_src must not reach up into gfx_src. Plain values: any
// thread may build, move or read one.

#include <cstdint>
#include <vector>

#include "math_src/vec.h"

namespace gl {

struct CompressedTexture {
    // Channel count and compression: 1 GL_COMPRESSED_R11_EAC, 2 GL_COMPRESSED_RG11_EAC,
    // 3 GL_COMPRESSED_RGB8_ETC2, 4 GL_COMPRESSED_RGBA8_ETC2_EAC. Not checked by the reader; the
    // upload turns any other value into a GL error.
    std::int32_t format = 0;
    std::uint32_t width = 0;  // texels of level 0
    std::uint32_t height = 0;
    // Compressed blocks of each level, level 0 (full size) first; level i is level 0 halved i
    // times, each dimension at least 1.
    std::vector<std::vector<std::uint8_t>> levels;

    math::Vec2<std::uint32_t> size() const { return {width, height}; }
};

}  // namespace gl
