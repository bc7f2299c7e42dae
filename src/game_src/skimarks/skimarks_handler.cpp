#include "game_src/skimarks/skimarks_handler.h"

#include <algorithm>
#include <limits>

namespace game::ns_skimarkshandler {
namespace {

bool Contains(dirty_rect_t const& outer, dirty_rect_t const& inner) {
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

dirty_rect_t Union(dirty_rect_t const& a, dirty_rect_t const& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

std::int64_t Area(dirty_rect_t const& r) {
    return std::int64_t{r.x1 - r.x0} * (r.y1 - r.y0);
}

}  // namespace

void SkimarksHandler::AddDirtyRect(dirty_rect_t const& r) {
    // The bounds are checked before anything listed is dropped: a rectangle reaching past the grid
    // must not take the listed ones with it when it is refused.
    if (r.x1 <= r.x0 || r.y1 <= r.y0)
        return;
    if (r.x0 < 0 || r.y0 < 0 || r.x1 > size_.width || r.y1 > size_.height)
        return;
    std::erase_if(dirty_rects_, [&](dirty_rect_t const& old) { return Contains(r, old); });
    if (std::any_of(dirty_rects_.begin(), dirty_rects_.end(),
                    [&](dirty_rect_t const& old) { return Contains(old, r); }))
        return;
    if (dirty_rects_.size() < kMaxDirtyRects) {
        dirty_rects_.push_back(r);
        return;
    }
    // A full list still must not lose changed cells: the rectangle joins the listed one whose
    // bounding box grows least. (Dropping it, the other choice, leaves the texture stale there until
    // the next full upload.)
    auto best = dirty_rects_.begin();
    std::int64_t best_growth = std::numeric_limits<std::int64_t>::max();
    for (auto it = dirty_rects_.begin(); it != dirty_rects_.end(); ++it) {
        std::int64_t const growth = Area(Union(*it, r)) - Area(*it);
        if (growth < best_growth) {
            best_growth = growth;
            best = it;
        }
    }
    *best = Union(*best, r);
}

}  // namespace game::ns_skimarkshandler
