#pragma once
// The "topngzip" container: an arbitrary byte string stored as a compressed PNG, the saved game's
// on-disc and cloud form.
//
//   offset 0   8 bytes  "topngzip" (no terminator)
//   offset 8   4 bytes  checksum: the sum of the data bytes modulo 2^32, little-endian
//   offset 12  4 bytes  zero (not examined when reading)
//   offset 16  rest     a PNG, 8-bit grey, width = data size, height 1, pixels = the data bytes;
//                       absent for empty data
//
// The reader treats its input as untrusted (it comes from the saved game or the cloud copy): the PNG
// header must describe one row of at most `raw_container_max_bytes` pixels before anything is decoded.
// Any thread.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace misc {

// The saved game's key-value text is kilobytes; 8 MiB leaves ample room and keeps the decoder's
// buffers below 64 MiB even for a 16-bit RGBA row.
inline constexpr std::size_t raw_container_max_bytes = std::size_t{8} << 20;

// Throws util::exception "lode png encoder error <code>: <text>" when LodePNG cannot encode.
std::vector<unsigned char> raw_compress(std::string_view data);

// None for fewer than 16 bytes or another magic (without a log line); an empty vector for exactly the
// 16 header bytes; otherwise the decoded bytes, or none with a warning when the PNG does not decode,
// is not one row of 1 to `raw_container_max_bytes` pixels, or fails the checksum ("Checksum error").
std::optional<std::vector<unsigned char>> raw_decompress(std::span<unsigned char const> bytes);

}  // namespace misc
