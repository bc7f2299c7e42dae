#pragma once
// Compressed terrain heights ("game_height_data_compressed"/"pbin"): the height grid cut into blocks
// of at most 255 x 255 cells, each quantised between its own minimum and maximum with 1 to 16 bits
// per sample and possibly stored at a lower resolution. Loading expands the blocks, in parallel,
// into the editor scene's height grid (metres).
//
// The file, after the archive's byte-order flag: a leading 32-bit value (ignored), grid width and
// height (i32), block count (u64), then per block: offset x, y (u16), size-present byte (1: full
// width and height follow as u8), minimum and maximum (f32), bits per value (u8), stored width and
// height (u8), and the stored samples row by row, x fastest: one byte each up to 8 bits per value,
// else one u16 each.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "math_src/marray.h"
#include "math_src/vec.h"

namespace game::ns_compressed_hdata {

struct block_t {
    math::Vec2<std::int32_t> offset_{-666, -666};  // grid cell of the block's first sample
    math::marray_size_t original_size_;            // cells the block covers
    std::pair<float, float> minmax_;               // heights of quantised 0 and of the largest value
    math::marray<unsigned char> data8_;            // samples at 8 or fewer bits per value
    math::marray<unsigned short> data16_;          // samples at 9 or more bits per value
    std::uint8_t bits_per_value_ = 0;              // 1..16
};

struct CompressedHeightDataBlocks {
    math::marray_size_t grid_size_;
    std::vector<block_t> blocks_;

    // The full grid of grid_size_, blocks expanded concurrently (util::par_foreach); cells that no
    // block covers are 0, block cells past the grid are clipped. Overlapping blocks are refused
    // (they would be written by two threads at once).
    math::marray<float> to_marrayf_par() const;
};

// One block as a float grid of original_size_: samples dequantised, then resampled bilinearly when
// stored at another size. Asserts a sample grid, a positive size, minimum <= maximum and 1 to 16 bits
// per value.
math::marray<float> decompress_block(block_t const& block);

// The largest height grid a file may describe: 8192 cells a side (256 MiB of floats), far above any
// mountain's grid (a 2 m grid of 16 km). A file of a few bytes may declare any grid, since cells no
// block covers read 0, so without this cap it could make the loader size one of gigabytes.
inline constexpr std::int32_t max_height_grid_side = 8192;

// Reads the file; `file` names it in error texts. Counts and sample sizes are checked against the
// bytes that remain, and a grid with a negative side or a side above `max_height_grid_side` is
// refused, before anything is sized. Blocks need not cover the grid: trailing rows and columns that
// no block reaches read 0.
CompressedHeightDataBlocks ReadCompressedHeights(std::istream& in, std::string const& file);

// How the content tools cut and quantise a height grid.
struct compress_options_t {
    std::int32_t block_cells = 64;  // full block side, at most 255
    std::int32_t bits = 16;         // 1..16
    std::int32_t downsample = 1;    // stored side = ceil(full side / downsample)
};
CompressedHeightDataBlocks CompressHeights(math::marray<float> const& heights,
                                           compress_options_t const& options);
std::vector<unsigned char> WriteCompressedHeights(CompressedHeightDataBlocks const& blocks);

}  // namespace game::ns_compressed_hdata
