#pragma once
// Unpacking ETC2/EAC blocks into plain 8-bit texels on the CPU, on any thread.
//
// The software renderer keeps no compressed textures: it unpacks every ETC2 level inside the
// upload, on the GL thread. Unpacking on loading threads instead, in parallel, leaves the GL thread
// plain copies (game_src/texture_prefetch.h).
//
//   std::vector<std::uint8_t> rgba = gfx::DecodeEtc2Level(4, 64, 32, container.levels[0]);
//
// Formats are the container's channel counts (gl_src/compressed_texture.h); the texels come out
// with that many bytes each, rows in order (row 0 first), tightly packed:
//   1 R11 EAC        -> R     (the 11-bit value rounded to 8 bits)
//   2 RG11 EAC       -> R, G  (the same per channel)
//   3 RGB8 ETC2      -> R, G, B
//   4 RGBA8 ETC2 EAC -> R, G, B, A

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace gfx {

// Bytes of one 4 x 4 block of `format` (8 or 16); 0 for a format that is none of the four.
std::size_t Etc2BlockBytes(std::int32_t format);

// The texels of one (width x height) level from its blocks (row by row of 4 x 4 blocks; the
// texels of edge blocks past the level are dropped). An unknown format or a block count that does
// not fit the size throws util::exception naming `label`.
std::vector<std::uint8_t> DecodeEtc2Level(std::int32_t format, std::uint32_t width, std::uint32_t height,
                                          std::span<std::uint8_t const> blocks, std::string_view label = {});

}  // namespace gfx
