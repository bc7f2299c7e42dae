#pragma once
// Two-dimensional grids of values in one flat vector: terrain heights, material indices, masks,
// decoded images, minimap pictures.
//
// Cells are stored row by row, x fastest: cell (x, y) is element x + width * y. The element count
// always equals width * height; the constructor checks it and nothing can change it afterwards.
//
//   math::marray<float> heights({3, 2}, std::vector<float>(6, 0.0f));
//   heights(2, 1) = 12.5f;   // the sixth element

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "math_src/checked_cast.h"
#include "util_src/exception.h"

namespace math {

// Width and height in cells, never negative.
struct marray_size_t {
    std::int32_t width = 0;
    std::int32_t height = 0;

    // 64-bit so that two large 32-bit sides cannot overflow.
    std::int64_t product() const { return std::int64_t{width} * height; }
    bool contains(std::int32_t x, std::int32_t y) const {
        return x >= 0 && y >= 0 && x < width && y < height;
    }
    friend bool operator==(marray_size_t const&, marray_size_t const&) = default;
};

// The element of cell (x, y) in row order, x + width * y. The cell must lie inside (assertion,
// naming the cell and the size).
inline std::size_t grid_index(marray_size_t const& size, std::int32_t x, std::int32_t y) {
    KESTEL_ASSERT_MSG(size.contains(x, y),
                      "x:" << x << "y:" << y << "width:" << size.width << "height:" << size.height);
    return static_cast<std::size_t>(x) + static_cast<std::size_t>(size.width) * static_cast<std::size_t>(y);
}

template <typename T>
class marray {
public:
    marray() = default;

    // Takes the cells, width * height of them in row order. On a count mismatch the assertion's
    // message is the element count followed by the product, and the taken cells are released.
    marray(marray_size_t size, std::vector<T>&& cells) : data_(std::move(cells)), isize(size) {
        KESTEL_ASSERT_MSG(isize.width >= 0 && isize.height >= 0,
                          "width:" << isize.width << "height:" << isize.height);
        KESTEL_ASSERT_MSG(data_.size() == math::checked_cast<size_t>(isize.product()),
                          data_.size() << isize.product());
    }

    marray_size_t const& size() const { return isize; }
    bool empty() const { return data_.empty(); }

    std::vector<T> const& data() const { return data_; }
    // Writable cells; the count is fixed.
    std::span<T> cells() { return data_; }

    T& operator()(std::int32_t x, std::int32_t y) { return data_[grid_index(isize, x, y)]; }
    T const& operator()(std::int32_t x, std::int32_t y) const { return data_[grid_index(isize, x, y)]; }

private:
    std::vector<T> data_;
    marray_size_t isize;
};

// One bit per cell, packed 64 to a word: cell (x, y) has bit index i = x + width * y, stored in bit
// i mod 64 of word i / 64. Bits past the last cell stay 0.
class marray_bool {
public:
    marray_bool() = default;
    // All cells clear.
    explicit marray_bool(marray_size_t size) : isize(size) {
        KESTEL_ASSERT_MSG(isize.width >= 0 && isize.height >= 0,
                          "width:" << isize.width << "height:" << isize.height);
        words_.assign(math::checked_cast<size_t>((isize.product() + 63) / 64), 0);
    }

    marray_size_t const& voxels() const { return isize; }
    std::vector<std::uint64_t> const& words() const { return words_; }

    bool get(std::int32_t x, std::int32_t y) const {
        std::size_t const i = grid_index(isize, x, y);
        return (words_[i / 64] >> (i % 64)) & 1u;
    }
    void set(std::int32_t x, std::int32_t y, bool value) {
        std::size_t const i = grid_index(isize, x, y);
        std::uint64_t const bit = std::uint64_t{1} << (i % 64);
        words_[i / 64] = value ? (words_[i / 64] | bit) : (words_[i / 64] & ~bit);
    }

private:
    std::vector<std::uint64_t> words_;
    marray_size_t isize;
};

}  // namespace math
