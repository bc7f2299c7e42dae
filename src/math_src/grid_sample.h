#pragma once
// Sampling of two-dimensional grids: the bilinear height sample of terrain and the nearest-cell
// resize of byte masks.

#include <cstdint>

#include "math_src/marray.h"

namespace math {

// Bilinear sample at the fractional cell position (x, y), in cells. Positions outside the grid are
// clamped to its border cells, and NaN counts as 0, so any position gives a value. The grid must not
// be empty (assertion).
float grid_sample_bilinear(math::marray<float> const& grid, float x, float y);



// A new_width x new_height copy of `source` by nearest sampling: target cell (j, i) takes source
// cell (round(w * j / new_width), round(h * i / new_height)), halves rounded away from zero and
// clamped into the source. An empty source gives a grid of zeros. Negative sizes are an assertion.
marray<unsigned char> resample_grid_u8(marray<unsigned char> const& source, std::int32_t new_width,
                                       std::int32_t new_height);

}  // namespace math
