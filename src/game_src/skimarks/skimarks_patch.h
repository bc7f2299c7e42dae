#pragma once
// The ski-mark cells one frame changed, cut from the session's grid by the render-data job (worker)
// and uploaded into the ski-mark texture by the render pass (main thread). Plain values, so the
// frame's render data can carry it; refilled every frame with clear(), keeping its capacity.

#include <cstdint>
#include <vector>

#include "game_src/skimarks/skimarks_handler.h"

namespace game::ns_skimarkshandler {

struct skimarks_patch_t {
    math::marray_size_t grid_size;    // the grid the cells were cut from
    std::int32_t grid_id = 0;         // and its SkimarksHandler::grid_id_
    std::vector<dirty_rect_t> rects;  // exclusive upper bounds
    std::vector<std::uint8_t> cells;  // each rectangle's rows in turn, x fastest

    void clear() {
        grid_size = {};
        grid_id = 0;
        rects.clear();
        cells.clear();
    }
};

}  // namespace game::ns_skimarkshandler
