#pragma once
// Writing ".etc2" containers: a small ETC2/EAC block encoder, the mip chain, and the container's
// cereal portable binary layout (read back by gfx::CompressTexture::LoadCompressedTexture).
//
// Used by the texture baker and by tests that need containers of a given shape. The encoder aims
// at plausible quality, not the best: colour blocks use the ETC1-compatible individual and
// differential modes only, alpha and R/RG blocks a short search over the EAC tables.
//
//   etc2::image_u8_t img{.width = 256, .height = 256, .channels = 3, .texels = rgb};
//   gl::CompressedTexture c = etc2::compress_with_mips(img);
//   std::vector<unsigned char> file = etc2::write_container(c);

#include <array>
#include <cstdint>
#include <vector>

#include "gl_src/compressed_texture.h"

namespace etc2 {

// 8-bit texels, rows in order (row 0 first), `channels` bytes per texel.
struct image_u8_t {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t channels = 0;  // 1..4
    std::vector<std::uint8_t> texels;

    std::uint8_t at(std::int32_t x, std::int32_t y, std::int32_t c) const {
        return texels[(static_cast<std::size_t>(y) * width + x) * channels + c];
    }
};

// One ETC2 RGB block (8 bytes) of 16 texels, texel (x, y) at index y * 4 + x.
std::array<std::uint8_t, 8> encode_rgb_block(std::array<std::array<std::uint8_t, 3>, 16> const& texels);
// One EAC block (8 bytes) of 16 values, index as above: 8-bit alpha of RGBA8 ETC2 EAC when
// `eleven_bit` is false, else an unsigned R11 channel (the 8-bit value scaled to 0..2047).
std::array<std::uint8_t, 8> encode_eac_block(std::array<std::uint8_t, 16> const& values, bool eleven_bit);

// The blocks of one level, row by row of 4 x 4 blocks; texels past the edge repeat the edge.
// Channels 1: R11 EAC, 2: RG11 EAC, 3: RGB8 ETC2, 4: RGBA8 ETC2 EAC.
std::vector<std::uint8_t> compress_level(image_u8_t const& image);

// Half the size (each dimension at least 1), averaging 2 x 2 texels.
image_u8_t half_size(image_u8_t const& image);

// The full mip chain of `level0` compressed; format = channel count.
gl::CompressedTexture compress_with_mips(image_u8_t const& level0);

// The container's bytes, multi-byte fields in little- or big-endian order.
std::vector<unsigned char> write_container(gl::CompressedTexture const& texture, bool little_endian = true);

}  // namespace etc2
