#pragma once
// The marks in the snow of one scene: an 8-bit grid over the editor scene's ski-mark rectangle,
// 255 for untouched snow, lower values darker. It starts as the scene's ski-mark image read by the
// scene loader; the stamping operations and the uploads build on this record.

#include <cstdint>
#include <utility>
#include <vector>

#include "math_src/marray.h"

namespace game::ns_skimarkshandler {

// Changed cells x0 <= x < x1, y0 <= y < y1.
struct dirty_rect_t {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    friend bool operator==(dirty_rect_t const&, dirty_rect_t const&) = default;
};

struct SkimarksHandler {
    // 8 x 8 cells of untouched snow, no dirty rectangle, a full upload pending.
    SkimarksHandler() : marks_(8 * 8, 255), size_{8, 8}, needs_full_upload_(true) {}
    // The grid of a scene's ski-mark image as loaded (ns_serialization::loaded_scene_t), no dirty
    // rectangle, a full upload pending.
    explicit SkimarksHandler(util::marray<unsigned char> const& image)
        : marks_(image.data()), size_(image.size()), needs_full_upload_(true) {}

    void swap(SkimarksHandler& other) noexcept {
        marks_.swap(other.marks_);
        std::swap(size_, other.size_);
        dirty_rects_.swap(other.dirty_rects_);
        std::swap(needs_full_upload_, other.needs_full_upload_);
    }

    std::vector<std::uint8_t> marks_;        // row-major, x fastest
    util::marray_size_t size_;               // cells
    std::vector<dirty_rect_t> dirty_rects_;  // at most 64
    bool needs_full_upload_ = true;
};

}  // namespace game::ns_skimarkshandler
