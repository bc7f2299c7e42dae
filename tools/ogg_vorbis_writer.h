#pragma once
// Encodes synthesised samples as one Ogg Vorbis stream in memory (libvorbisenc). Used by the sound
// baker and by tests that need Ogg files of a particular shape (another rate, three channels).

#include <cstdint>
#include <span>
#include <vector>

namespace tools {

// `interleaved` holds frames x channels samples in [-1, 1]; `quality` is libvorbis's VBR quality in
// [-0.1, 1]. The stream's serial number is fixed, so the same samples always give the same bytes.
// Throws std::runtime_error when libvorbisenc refuses the format.
std::vector<std::uint8_t> encode_ogg_vorbis(std::span<float const> interleaved, int channels, int rate,
                                            float quality = 0.4f);

}  // namespace tools
