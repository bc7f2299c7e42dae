#pragma once
// The marks in the snow of one scene: an 8-bit grid over the editor scene's ski-mark rectangle,
// 255 for untouched snow, lower values darker. It starts as the scene's ski-mark image read by the
// scene loader; the stamping operations (skimarks_stamps.h) darken cells and report what they changed
// with AddDirtyRect, and the uploads (skimarks_upload.h) bring it to the GL.
//
// Worker thread while the frame's jobs run, main thread only while the worker is idle: the record
// has no lock (the frame driver's WorkerIdle keeps the two apart).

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
    explicit SkimarksHandler(math::marray<unsigned char> const& image)
        : marks_(image.data()), size_(image.size()), needs_full_upload_(true) {}

    // Records the changed cells [x0, x1) x [y0, y1). Ignored when empty, reaching past the grid or
    // when 64 rectangles are listed already; it replaces the listed rectangles it contains and is
    // dropped when a listed one contains it.
    void AddDirtyRect(dirty_rect_t const& rect);

    // The grid holds at least one cell and as many bytes as cells. Stamps and uploads do nothing on
    // any other grid (an image that did not decode is 0 x 0).
    bool HasCells() const {
        return size_.width > 0 && size_.height > 0 &&
               marks_.size() == static_cast<std::size_t>(size_.product());
    }

    static constexpr std::size_t kMaxDirtyRects = 64;

    void swap(SkimarksHandler& other) noexcept {
        marks_.swap(other.marks_);
        std::swap(size_, other.size_);
        dirty_rects_.swap(other.dirty_rects_);
        std::swap(needs_full_upload_, other.needs_full_upload_);
        std::swap(grid_id_, other.grid_id_);
    }

    std::vector<std::uint8_t> marks_;        // row-major, x fastest
    math::marray_size_t size_;               // cells
    std::vector<dirty_rect_t> dirty_rects_;  // at most 64
    bool needs_full_upload_ = true;
    // Names the grid's contents: renewed whenever they are replaced whole (a new scene), so that
    // changed cells cut from an earlier grid are never written over the texture of a later one.
    std::int32_t grid_id_ = 0;
};

}  // namespace game::ns_skimarkshandler
