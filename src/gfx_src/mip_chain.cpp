/*
 * Builds smaller copies of an image by repeated halving on the CPU and gives them to a GL texture.
 * MakeMipChain feeds each level's bytes to HalveTexels to get the next, and UploadMipChainGL
 * repeats the same size steps, so the sizes it tells GL match the bytes made earlier.
 */
#include "gfx_src/mip_chain.h"

#include <algorithm>
#include <cstddef>

#include "gl_src/gl_headers.h"
#include "gl_src/gl_texture_holder.h"

namespace gfx {

math::Vec2<std::int32_t> NextMipSize(math::Vec2<std::int32_t> size) {
    return {std::max(size.x / 2, 1), std::max(size.y / 2, 1)};
}

std::vector<unsigned char> HalveTexels(std::span<unsigned char const> level, std::int32_t width,
                                       std::int32_t height, std::int32_t bytes_per_texel) {
    math::Vec2<std::int32_t> const next = NextMipSize({width, height});
    auto const bpt = static_cast<std::size_t>(bytes_per_texel);
    auto const row = static_cast<std::size_t>(width) * bpt;
    std::vector<unsigned char> out(static_cast<std::size_t>(next.x) * static_cast<std::size_t>(next.y) * bpt);
    unsigned char* dst = out.data();
    for (std::int32_t y = 0; y < next.y; ++y) {
        // The clamp to the last row matters only when the height is 1, where both rows are row 0.
        // A height of 5 reads rows 0 to 3 and leaves out row 4.
        unsigned char const* row0 = level.data() + static_cast<std::size_t>(std::min(2 * y, height - 1)) * row;
        unsigned char const* row1 = level.data() + static_cast<std::size_t>(std::min(2 * y + 1, height - 1)) * row;
        for (std::int32_t x = 0; x < next.x; ++x) {
            std::size_t const x0 = static_cast<std::size_t>(std::min(2 * x, width - 1)) * bpt;
            std::size_t const x1 = static_cast<std::size_t>(std::min(2 * x + 1, width - 1)) * bpt;
            for (std::size_t c = 0; c < bpt; ++c) {
                // Adding 2 before the division rounds to nearest: bytes 0, 0, 1, 1 give (2 + 2) /
                // 4 = 1. Four bytes of 255 give 1022 / 4 = 255, so the cast loses nothing.
                unsigned const sum = row0[x0 + c] + row0[x1 + c] + row1[x0 + c] + row1[x1 + c];
                *dst++ = static_cast<unsigned char>((sum + 2) / 4);
            }
        }
    }
    return out;
}

std::vector<std::vector<unsigned char>> MakeMipChain(std::span<unsigned char const> level0, std::int32_t width,
                                                     std::int32_t height, std::int32_t bytes_per_texel,
                                                     std::int32_t max_levels) {
    std::vector<std::vector<unsigned char>> mips;
    math::Vec2<std::int32_t> size{width, height};
    // The 1 counts level 0: with max_levels 3 two mips are made, with 1 none.
    auto const room = [&] { return max_levels <= 0 || static_cast<std::int32_t>(mips.size()) + 1 < max_levels; };
    while ((size.x > 1 || size.y > 1) && room()) {
        // The span looks into the last level's own bytes, and the new level is finished before
        // push_back can move the list.
        mips.push_back(HalveTexels(mips.empty() ? level0 : std::span<unsigned char const>(mips.back()), size.x,
                                    size.y, bytes_per_texel));
        size = NextMipSize(size);
    }
    return mips;
}

void UploadMipChainGL(gl::GLTextureHolder& texture, math::Vec2<std::int32_t> size, unsigned char const* level0,
                      std::vector<std::vector<unsigned char>> const& mips, unsigned format, unsigned internal_format,
                      std::string_view label) {
    auto const levels = static_cast<std::int32_t>(mips.size()) + 1;
    // Null data reserves the storage of all levels first; the region uploads below then fill it.
    texture.upload_impl(levels, size, GL_UNSIGNED_BYTE, nullptr, format, internal_format, GL_TEXTURE_2D, label);
    texture.upload_region({0, 0}, size, GL_UNSIGNED_BYTE, level0, format, label, 0);
    for (std::int32_t level = 1; level < levels; ++level) {
        size = NextMipSize(size);
        texture.upload_region({0, 0}, size, GL_UNSIGNED_BYTE, mips[static_cast<std::size_t>(level - 1)].data(),
                              format, label, level);
    }
}

}  // namespace gfx
