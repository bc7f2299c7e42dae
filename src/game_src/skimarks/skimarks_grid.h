#pragma once
// The grid arithmetic every stamp shares: world metres to cells of the ski-mark grid laid over the
// ski-mark rectangle (cell 0 on the lower edge, cell n - 1 on the upper edge of each axis), rounding,
// wrapping into the rectangle and the cell bounds of a set of points. Internal to the ski marks.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "game_src/skimarks/skimarks_handler.h"
#include "math_src/vec.h"

namespace game::ns_skimarkshandler::detail {

// Cell coordinate of p on an axis of n cells over [lo, hi], clamped to [0, n - 1]. A rectangle
// without extent and NaN give 0.
inline float ToCell(float p, float lo, float hi, std::int32_t n) {
    if (n <= 1 || !(hi > lo))
        return 0.0f;
    float const c = (p - lo) * static_cast<float>(n - 1) / (hi - lo);
    if (!(c > 0.0f))
        return 0.0f;
    return std::min(c, static_cast<float>(n - 1));
}

// Halves away from zero.
inline std::int32_t RoundCell(float c) {
    return static_cast<std::int32_t>(c >= 0.0f ? c + 0.5f : c - 0.5f);
}

// The world point's cell coordinates (floats) and its nearest cell.
struct grid_map_t {
    math::Vec2<float> lo;
    math::Vec2<float> hi;
    std::int32_t width = 0;
    std::int32_t height = 0;

    math::Vec2<float> ToCells(math::Vec2<float> p) const {
        return {ToCell(p.x, lo.x, hi.x, width), ToCell(p.y, lo.y, hi.y, height)};
    }
    math::Vec2<std::int32_t> Cell(math::Vec2<float> p) const {
        math::Vec2<float> const c = ToCells(p);
        return {RoundCell(c.x), RoundCell(c.y)};
    }
    // The world position of a cell, clamped to the rectangle.
    math::Vec2<float> ToWorld(std::int32_t x, std::int32_t y) const {
        auto axis = [](std::int32_t i, float l, float h, std::int32_t n) {
            if (n <= 1)
                return l;
            return std::clamp(l + (h - l) * static_cast<float>(i) / static_cast<float>(n - 1), l, h);
        };
        return {axis(x, lo.x, hi.x, width), axis(y, lo.y, hi.y, height)};
    }
    // Each coordinate brought into [lo, hi) by a floating-point remainder; a point below lo wraps
    // from the top.
    math::Vec2<float> Wrap(math::Vec2<float> p) const {
        auto axis = [](float v, float l, float h) {
            float const extent = h - l;
            if (!(extent > 0.0f))
                return l;
            if (v >= l)
                return l + std::fmod(v - l, extent);
            return l + (extent - std::fmod(l - v, extent));
        };
        return {axis(p.x, lo.x, hi.x), axis(p.y, lo.y, hi.y)};
    }
};

inline grid_map_t MapOf(SkimarksHandler const& h, math::Rect<float> const& r) {
    return {.lo = {r.x0, r.y0}, .hi = {r.x1, r.y1}, .width = h.size_.width, .height = h.size_.height};
}

// The cell, its indices clamped into the grid, so that a write off the grid lands on the border.
// The grid must have cells (SkimarksHandler::HasCells).
inline std::uint8_t& CellAt(SkimarksHandler& h, std::int32_t x, std::int32_t y) {
    x = std::clamp(x, 0, h.size_.width - 1);
    y = std::clamp(y, 0, h.size_.height - 1);
    return h.marks_[static_cast<std::size_t>(x) +
                    static_cast<std::size_t>(h.size_.width) * static_cast<std::size_t>(y)];
}

// Inclusive cell bounds of the points' nearest cells.
struct cell_bounds_t {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = -1;
    std::int32_t y1 = -1;

    void Add(math::Vec2<std::int32_t> c) {
        if (x1 < x0) {
            *this = {c.x, c.y, c.x, c.y};
            return;
        }
        x0 = std::min(x0, c.x);
        y0 = std::min(y0, c.y);
        x1 = std::max(x1, c.x);
        y1 = std::max(y1, c.y);
    }
};

inline cell_bounds_t CellBounds(grid_map_t const& map, std::initializer_list<math::Vec2<float>> points) {
    cell_bounds_t b;
    for (math::Vec2<float> const& p : points)
        b.Add(map.Cell(p));
    return b;
}

// Reports the inclusive bounds grown by `reach` cells on every side (the neighbours a stamp
// blends), as an exclusive rectangle clipped to the grid, so that every cell the stamp wrote is
// uploaded, the border cells included.
inline void ReportCells(SkimarksHandler& h, cell_bounds_t const& b, std::int32_t reach) {
    if (b.x1 < b.x0)
        return;
    h.AddDirtyRect({.x0 = std::max(b.x0 - reach, 0),
                    .y0 = std::max(b.y0 - reach, 0),
                    .x1 = std::min(b.x1 + reach + 1, h.size_.width),
                    .y1 = std::min(b.y1 + reach + 1, h.size_.height)});
}

}  // namespace game::ns_skimarkshandler::detail
