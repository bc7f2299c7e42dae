#pragma once
// Decoding images into pixel arrays. Each loader takes the file's bytes and releases them before it
// converts, so the compressed file and the decoded pixels are never both held longer than needed.
// Any thread; `load_png_rgba_f` runs its conversion on threads of its own (util::par_for).

#include <cstdint>
#include <vector>

#include "math_src/marray.h"
#include "math_src/vec.h"

namespace misc {

// A PNG of any colour type as RGBA in [0, 1], 16 bits per channel before the conversion (65535 gives
// 1.0). Size (width, height), rows top to bottom. A decoder error fails the assertion "error == 0"
// with LodePNG's code and text; a header declaring more than `max_image_side` or `max_image_pixels`
// throws before decoding.
math::marray<math::Vec4<float>> load_png_rgba_f(std::vector<unsigned char> bytes);

// The largest image the loaders decode. Textures, font atlases and image parts cover a scene at about a metre a pixel at
// most, and the ski-mark texture is shrunk to the hardware's limit anyway; a header declaring more is
// a damaged file, refused before decoding (which costs in proportion to the declared size, not to
// the file's length).
inline constexpr int max_image_side = 8192;
inline constexpr std::int64_t max_image_pixels = std::int64_t{4096} * 4096;

// An image reduced to one 8-bit grey channel by stb_image (so any format stb_image reads), size
// (width, height). Bytes that do not decode throw util::exception "Load png error"; so does a JPEG
// whose Huffman tables stb_image cannot hold or a PNG with a chunk past the file's end, both checked
// before stb_image reads them. An image larger
// than `max_image_side` or `max_image_pixels` throws util::exception "image of W x H
// pixels, larger than an image part may be".
math::marray<unsigned char> load_png_grey_u8_or_throw(std::vector<unsigned char> bytes);
// The same, except that bytes that do not decode give an array of size (0, 0); a too large image
// still throws.
math::marray<unsigned char> load_png_grey_u8(std::vector<unsigned char> bytes);

// An image as 8-bit RGBA, the form an RGBA8 texture takes without conversion.
struct rgba8_image_t {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<unsigned char> texels;  // four bytes per pixel, rows top to bottom
};
// Any image stb_image reads, as 8-bit RGBA, with the checks and errors of load_png_grey_u8_or_throw.
// About three times faster than LodePNG's 8-bit decode and ten times faster than load_png_rgba_f
// on the 2048 x 2048 font atlas (benchmarks/startup_bench.cpp).
rgba8_image_t load_png_rgba8_or_throw(std::vector<unsigned char> bytes);

}  // namespace misc
