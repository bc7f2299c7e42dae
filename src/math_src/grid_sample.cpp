/*
 * Reads grids at places that need not match their cells. The height sample clamps its position
 * first and then blends the four surrounding cells, while the byte resize walks the target row by
 * row and takes each source index from one rounding helper. Neither changes the grid it reads.
 */
#include "math_src/grid_sample.h"

#include <cmath>
#include <vector>

#include "util_src/exception.h"

namespace {

// Clamps into [0, hi]; NaN gives 0, so the cell index below is always defined.
float clamp_cell(float v, float hi) {
    return v > 0.0f ? (v < hi ? v : hi) : 0.0f;
}

}  // namespace

namespace math {

float grid_sample_bilinear(math::marray<float> const& grid, float x, float y) {
    math::marray_size_t const size = grid.size();
    KESTEL_ASSERT_MSG(size.product() > 0, "width:" << size.width << "height:" << size.height);
    x = clamp_cell(x, static_cast<float>(size.width - 1));
    y = clamp_cell(y, static_cast<float>(size.height - 1));

    auto const x0 = static_cast<std::int32_t>(std::floor(x));
    // The ceiling, unlike x0 + 1, stays inside on the last column: with width 4 and x = 3, x0 and
    // x1 are both 3 and fx is 0.
    auto const x1 = static_cast<std::int32_t>(std::ceil(x));
    auto const y0 = static_cast<std::int32_t>(std::floor(y));
    auto const y1 = static_cast<std::int32_t>(std::ceil(y));
    float const fx = x - static_cast<float>(x0);
    float const fy = y - static_cast<float>(y0);

    float const top = grid(x0, y0) + (grid(x1, y0) - grid(x0, y0)) * fx;
    float const bottom = grid(x0, y1) + (grid(x1, y1) - grid(x0, y1)) * fx;
    return top + (bottom - top) * fy;
}



namespace {

// The nearest source index for the target index `j` of `n`, over a source side of `w` cells.
std::int32_t nearest_source(std::int32_t w, std::int32_t j, std::int32_t n) {
    float const s = static_cast<float>(w) * static_cast<float>(j) / static_cast<float>(n);
    auto const r = static_cast<std::int64_t>(std::round(s));
    if (r < 0)
        return 0;
    // Enlarging 2 cells to 4 gives s = 0, 0.5, 1 and 1.5, which round to 0, 1, 1 and 2; the 2 is
    // past the end and becomes 1.
    if (r >= w)
        return w - 1;
    return static_cast<std::int32_t>(r);
}

}  // namespace

marray<unsigned char> resample_grid_u8(marray<unsigned char> const& source, std::int32_t new_width,
                                       std::int32_t new_height) {
    marray_size_t const target_size{new_width, new_height};
    marray<unsigned char> target(
        target_size, std::vector<unsigned char>(checked_cast<std::size_t>(target_size.product()), 0));
    marray_size_t const src = source.size();
    // Must come before the loops: for a side of 0 cells nearest_source would return -1, and the
    // cell access would assert.
    if (src.product() == 0)
        return target;
    for (std::int32_t i = 0; i < new_height; ++i) {
        std::int32_t const sy = nearest_source(src.height, i, new_height);
        for (std::int32_t j = 0; j < new_width; ++j) {
            target(j, i) = source(nearest_source(src.width, j, new_width), sy);
        }
    }
    return target;
}

}  // namespace math
