#include "game_src/skimarks/skimarks_stamps.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/skimarks/skimarks_grid.h"

namespace game::ns_skimarkshandler {
namespace {

using detail::CellAt;
using detail::grid_map_t;

constexpr float kMinWideTrackLengthSq = 0.010000001f;

std::int64_t EdgeFunction(math::Vec2<std::int32_t> a, math::Vec2<std::int32_t> b, math::Vec2<std::int32_t> p) {
    return std::int64_t{b.x - a.x} * (p.y - a.y) - std::int64_t{b.y - a.y} * (p.x - a.x);
}

void Darken(std::uint8_t& cell, std::int32_t loss) {
    cell = static_cast<std::uint8_t>(std::max(std::int32_t{cell} - loss, 0));
}

}  // namespace

void AddLineMark(SkimarksHandler& marks, math::Line2<float> const& line, SceneProxy const& proxy,
                 std::uint8_t value) {
    if (!marks.HasCells())
        return;
    grid_map_t const map = detail::MapOf(marks, proxy.skimarks_rect_);
    math::Vec2<float> const a = map.ToCells(line.start);
    math::Vec2<float> const b = map.ToCells(line.end);
    math::Vec2<float> const d = b - a;
    float const cells_long = std::sqrt(dot(d, d));
    std::int32_t const n = std::max(static_cast<std::int32_t>(std::ceil(2.0f * cells_long)), 2);
    auto cell_of = [&](std::int32_t i) {
        math::Vec2<float> const p = a + d * (static_cast<float>(i) / static_cast<float>(n - 1));
        return math::Vec2<std::int32_t>{detail::RoundCell(p.x), detail::RoundCell(p.y)};
    };
    auto f = [value](std::int32_t v) { return std::min(v, std::int32_t{value}); };

    for (std::int32_t i = 0; i < n; ++i) {
        math::Vec2<std::int32_t> const c = cell_of(i);
        for (auto const& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
            std::uint8_t& cell = CellAt(marks, c.x + dx, c.y + dy);
            std::int32_t const v = cell;
            cell = static_cast<std::uint8_t>(f(v) / 2 + v / 2);
        }
        for (auto const& [dx, dy] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}) {
            std::uint8_t& cell = CellAt(marks, c.x + dx, c.y + dy);
            std::int32_t const v = cell;
            cell = static_cast<std::uint8_t>(3 * (v / 4) + f(v) / 4);
        }
    }
    std::optional<math::Vec2<std::int32_t>> previous;
    for (std::int32_t i = 0; i < n; ++i) {
        math::Vec2<std::int32_t> const c = cell_of(i);
        if (previous == c)
            continue;
        previous = c;
        std::uint8_t& cell = CellAt(marks, c.x, c.y);
        cell = static_cast<std::uint8_t>(f(cell));
    }
    detail::ReportCells(marks, detail::CellBounds(map, {line.start, line.end}), 1);
}

void AddTrackMarkAt(SkimarksHandler& marks, math::Vec3<float> const& pos, float radius, SceneProxy const& proxy,
                    math::Vec2<float> offset) {
    if (!marks.HasCells() || proxy.editor_scene_ == nullptr || proxy.material_grid_ == nullptr)
        return;
    grid_map_t const map = detail::MapOf(marks, proxy.skimarks_rect_);
    math::Vec2<float> const w = map.Wrap({pos.x, pos.y});
    float const ground = ns_scene::SampleHeight(proxy.heights(), *proxy.material_grid_, proxy.world_min_,
                                                proxy.world_max_, w);
    math::Vec3<float> const apart = pos - math::Vec3<float>{w.x, w.y, ground};
    if (!(std::sqrt(dot(apart, apart)) < radius))
        return;
    math::Vec2<float> const quarter{radius / 4.0f, radius / 4.0f};
    math::Vec2<std::int32_t> const lo = map.Cell(w + offset - quarter);
    math::Vec2<std::int32_t> const hi = map.Cell(w + offset + quarter);
    std::int32_t const cx = (lo.x + hi.x) / 2;
    std::int32_t const cy = (lo.y + hi.y) / 2;
    std::int32_t const half = (hi.x - lo.x) / 2;
    for (std::int32_t y = lo.y; y <= hi.y; ++y) {
        for (std::int32_t x = lo.x; x <= hi.x; ++x) {
            float const dist = std::hypot(static_cast<float>(x - cx), static_cast<float>(y - cy));
            float const depth = half > 0 ? std::clamp(dist / static_cast<float>(half) * 127.0f, 0.0f, 127.0f)
                                         : (dist > 0.0f ? 127.0f : 0.0f);
            std::uint8_t& cell = CellAt(marks, x, y);
            cell = std::min(cell, static_cast<std::uint8_t>(depth));
        }
    }
    detail::cell_bounds_t bounds;
    bounds.Add(lo);
    bounds.Add(hi);
    detail::ReportCells(marks, bounds, 0);
}

void RasterizeTriangle(SkimarksHandler& marks, math::Rect<float> const& rect, math::Vec2<float> a,
                       math::Vec2<float> b, math::Vec2<float> c, std::uint8_t amount) {
    if (!marks.HasCells())
        return;
    grid_map_t const map = detail::MapOf(marks, rect);
    math::Vec2<std::int32_t> p0 = map.Cell(a);
    math::Vec2<std::int32_t> p1 = map.Cell(b);
    math::Vec2<std::int32_t> p2 = map.Cell(c);
    std::int64_t const area = EdgeFunction(p0, p1, p2);
    if (area == 0)
        return;
    if (area < 0)
        std::swap(p1, p2);  // counter-clockwise: the inside is where all three edge functions are positive
    std::int32_t const x_lo = std::max(std::min({p0.x, p1.x, p2.x}) - 1, 0);
    std::int32_t const y_lo = std::max(std::min({p0.y, p1.y, p2.y}) - 1, 0);
    std::int32_t const x_hi = std::min(std::max({p0.x, p1.x, p2.x}), marks.size_.width - 1);
    std::int32_t const y_hi = std::min(std::max({p0.y, p1.y, p2.y}), marks.size_.height - 1);
    std::int32_t const full = amount;
    std::int32_t const soft = amount / 2;
    for (std::int32_t y = y_lo; y <= y_hi; ++y) {
        bool in_run = false;
        for (std::int32_t x = x_lo; x <= x_hi; ++x) {
            math::Vec2<std::int32_t> const p{x, y};
            bool const inside = EdgeFunction(p0, p1, p) > 0 && EdgeFunction(p1, p2, p) > 0 && EdgeFunction(p2, p0, p) > 0;
            if (inside) {
                Darken(CellAt(marks, x, y), in_run ? full : soft);
                in_run = true;
            } else if (in_run) {
                Darken(CellAt(marks, x, y), soft);
                in_run = false;
            }
        }
    }
}

void AddWideTrackMark(SkimarksHandler& marks, math::Line2<float> const& line, SceneProxy const& proxy,
                      std::uint8_t amount, float width) {
    if (!marks.HasCells())
        return;
    math::Vec2<float> const a = line.start;
    math::Vec2<float> const b = line.end;
    math::Vec2<float> const along = b - a;
    if (dot(along, along) < kMinWideTrackLengthSq)
        return;
    math::Vec2<float> n{a.y - b.y, b.x - a.x};
    float const n_sq = dot(n, n);
    n = n_sq <= math::zero_length_sq ? math::Vec2<float>{0.0f, 1.0f} : n / std::sqrt(n_sq);
    math::Vec2<float> const half = n * (width * 0.5f);
    math::Vec2<float> const a0 = a + half;
    math::Vec2<float> const b0 = b + half;
    math::Vec2<float> const b1 = b - half;
    math::Vec2<float> const a1 = a - half;
    RasterizeTriangle(marks, proxy.skimarks_rect_, a0, b0, b1, amount);
    RasterizeTriangle(marks, proxy.skimarks_rect_, a0, b1, a1, amount);
    // The scan starts one cell below the corners' bounds.
    detail::ReportCells(marks, detail::CellBounds(detail::MapOf(marks, proxy.skimarks_rect_), {a0, b0, b1, a1}), 1);
}

}  // namespace game::ns_skimarkshandler
