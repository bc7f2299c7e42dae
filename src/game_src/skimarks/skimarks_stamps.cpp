/*
 * Changes cells of the ski-mark grid under lines, points, wide tracks, groomed strips and the
 * contacts a character moved between two frames, then reports the touched cells as dirty
 * rectangles. World points become cells through grid_map_t. AddSkiTrackMarks sends its lines
 * through track_pen_t to RasterizeSegment, and AddWideTrackMark splits its quad into two
 * RasterizeTriangle calls. Those two rasterizers report nothing themselves, so whoever calls them
 * must report the cells afterwards or the texture misses the change.
 */
#include "game_src/skimarks/skimarks_stamps.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/skimarks/ski_contact.h"
#include "game_src/skimarks/skimarks_grid.h"

namespace game::ns_skimarkshandler {
namespace {

using detail::CellAt;
using detail::grid_map_t;

// Square metres: wide tracks shorter than about 0.1 m are skipped.
constexpr float kMinWideTrackLengthSq = 0.010000001f;

// Twice the signed area of the triangle a, b, p: positive when p lies left of a to b with y
// pointing up, zero on the line. For (0,0), (4,0), (0,3) it is 4 * 3 - 0 * 0 = 12. The products
// are taken in 64 bits so that large cell differences do not overflow.
std::int64_t EdgeFunction(math::Vec2<std::int32_t> a, math::Vec2<std::int32_t> b,
                          math::Vec2<std::int32_t> p) {
    return std::int64_t{b.x - a.x} * (p.y - a.y) - std::int64_t{b.y - a.y} * (p.x - a.x);
}

// The subtraction runs in 32 bits and stops at 0; in 8 bits, 5 - 128 would wrap round to 133 and
// brighten the cell.
void Darken(std::uint8_t& cell, std::int32_t loss) {
    cell = static_cast<std::uint8_t>(std::max(std::int32_t{cell} - loss, 0));
}

constexpr float kMinGroomLengthSq = 9.999999e-9f;
constexpr float kGroomHalfWidth = 2.8f;
constexpr float kMaxTrackStep = 2.0f;         // metres between two frames' contacts
constexpr float kNearGround = 0.3f;           // metres above the ground that still count as touching
constexpr float kMaxWrappedGrowthSq = 2.25f;  // a wrapped line this much longer (squared) crossed the seam

math::Vec2<float> Flat(math::Vec3<float> const& v) {
    return {v.x, v.y};
}

math::Vec3<float> Lerp(math::Vec3<float> const& a, math::Vec3<float> const& b, float t) {
    return a + (b - a) * t;
}

float Length(math::Vec3<float> const& v) {
    return std::sqrt(dot(v, v));
}

// Rounds half away from zero, as every cell value does.
std::uint8_t RoundToCell(float v) {
    return static_cast<std::uint8_t>(std::clamp(v >= 0.0f ? v + 0.5f : v - 0.5f, 0.0f, 255.0f));
}

// Every line of one character's tracks goes through here: moved by the offset, wrapped, and carved
// unless the wrap tore it apart. The carved ends join `bounds`.
struct track_pen_t {
    SkimarksHandler& marks;
    grid_map_t const& map;
    math::Rect<float> const& rect;
    math::Vec2<float> offset;
    // Empty until the first carved line. If the wrap tears every line apart it stays empty, and
    // ReportCells then reports nothing.
    detail::cell_bounds_t bounds;

    void Carve(math::Vec2<float> a, math::Vec2<float> b, std::uint8_t amount) {
        math::Vec2<float> const wa = map.Wrap(a + offset);
        math::Vec2<float> const wb = map.Wrap(b + offset);
        math::Vec2<float> const d = b - a;
        math::Vec2<float> const wd = wb - wa;
        // On a rectangle 100 m wide from 0, a 1 m line from 99.5 to 100.5 wraps to 99.5 and 0.5,
        // now 99 m apart. Carving that would scratch across the whole grid, so the line is
        // dropped.
        if (dot(wd, wd) > kMaxWrappedGrowthSq * dot(d, d))
            return;
        RasterizeSegment(marks, rect, amount, wa, wb);
        bounds.Add(map.Cell(wa));
        bounds.Add(map.Cell(wb));
    }
};

// The ski or board line shortened to `m` of its length, keeping its second (rear) point.
math::Line2<float> Shortened(math::Vec3<float> const& front, math::Vec3<float> const& rear, float m) {
    math::Vec2<float> const r = Flat(rear);
    return {r + (Flat(front) - r) * m, r};
}

}  // namespace

// The cursor moves before the read and belongs to the caller, so successive calls continue through
// the table and start again at its end: with 4 entries, a cursor of 3 becomes 4 and reads entry 0.
float random_floats_t::Draw() const {
    if (table.empty() || cursor == nullptr)
        return 0.0f;
    ++*cursor;
    return table[static_cast<std::size_t>(*cursor % table.size())];
}

// Leaves the cursor alone, so the same index gives the same number however many draws came before.
float random_floats_t::At(std::uint32_t index) const {
    return table.empty() ? 0.0f : table[index % table.size()];
}

// Works in two passes: the first blends the eight neighbours of each sample towards `value`, the
// second sets the line's own cells to at most `value`. The neighbours of one sample include line
// cells of the next, so the second pass is what guarantees a line cell ends no lighter than
// `value`.
void AddLineMark(SkimarksHandler& marks, math::Line2<float> const& line, SceneProxy const& proxy,
                 std::uint8_t value) {
    if (!marks.HasCells())
        return;
    grid_map_t const map = detail::MapOf(marks, proxy.skimarks_rect_);
    math::Vec2<float> const a = map.ToCells(line.start);
    math::Vec2<float> const b = map.ToCells(line.end);
    math::Vec2<float> const d = b - a;
    float const cells_long = std::sqrt(dot(d, d));
    // About two samples per cell of length, which keeps neighbouring samples at most one cell
    // apart and the line free of gaps. The minimum of 2 keeps the divisor n - 1 above zero and
    // lets a line without length still mark its cell.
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
            // Halfway to the mark: an untouched 255 with value 100 becomes 50 + 127 = 177. The
            // diagonal cells below go a quarter of the way, 3 * 63 + 25 = 214.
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
        // Taking the minimum twice changes nothing, so skipping a repeated cell only saves work.
        if (previous == c)
            continue;
        previous = c;
        std::uint8_t& cell = CellAt(marks, c.x, c.y);
        cell = static_cast<std::uint8_t>(f(cell));
    }
    detail::ReportCells(marks, detail::CellBounds(map, {line.start, line.end}), 1);
}

// Presses a dent, darkest in the middle, when `pos` is within `radius` of the ground. It takes the
// minimum of the old and new value instead of subtracting, so stamping the same spot again does
// not deepen it.
void AddTrackMarkAt(SkimarksHandler& marks, math::Vec3<float> const& pos, float radius,
                    SceneProxy const& proxy, math::Vec2<float> offset) {
    if (!marks.HasCells() || proxy.editor_scene_ == nullptr || proxy.material_grid_ == nullptr)
        return;
    grid_map_t const map = detail::MapOf(marks, proxy.skimarks_rect_);
    math::Vec2<float> const w = map.Wrap({pos.x, pos.y});
    float const ground =
        ns_scene::SampleHeight(proxy.heights(), *proxy.material_grid_, proxy.world_min_, proxy.world_max_, w);
    // Measured to the wrapped point: inside the rectangle this is just the height above or below
    // the ground, while for a position outside it the wrap's shift counts as distance too. The
    // offset is left out here and only moves the cells stamped.
    math::Vec3<float> const apart = pos - math::Vec3<float>{w.x, w.y, ground};
    // Written as a negated less-than so that a NaN distance also returns.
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
            // Depth grows linearly from 0 at the centre to 127 at `half` cells. With lo.x 10 and
            // hi.x 14, half is 2: distance 0 gives 0, distance 1 gives 63 and distance 2 or more
            // gives 127. When half is 0 the centre cell gets 0 and any other cell 127, without a
            // division by zero.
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

// Darkens the cells strictly inside the triangle row by row, with half the amount on the first
// inside cell and on the one just past the last, which softens both sides. For cells (0,0), (4,0),
// (0,4) and amount 128, row 1 loses 64, 128 and 64 at x = 1, 2 and 3.
void RasterizeTriangle(SkimarksHandler& marks, math::Rect<float> const& rect, math::Vec2<float> a,
                       math::Vec2<float> b, math::Vec2<float> c, std::uint8_t amount) {
    if (!marks.HasCells())
        return;
    grid_map_t const map = detail::MapOf(marks, rect);
    math::Vec2<std::int32_t> p0 = map.Cell(a);
    math::Vec2<std::int32_t> p1 = map.Cell(b);
    math::Vec2<std::int32_t> p2 = map.Cell(c);
    std::int64_t const area = EdgeFunction(p0, p1, p2);
    // The corners fell on one line after rounding to cells, so no cell can be strictly inside.
    if (area == 0)
        return;
    if (area < 0)
        std::swap(p1, p2);  // counter-clockwise: the inside is where all three edge functions are positive
    std::int32_t const x_lo = std::max(std::min({p0.x, p1.x, p2.x}) - 1, 0);
    std::int32_t const y_lo = std::max(std::min({p0.y, p1.y, p2.y}) - 1, 0);
    // No extra column is needed on the right: an inside cell lies left of the rightmost corner, so
    // the soft cell that closes a run is still within the scan.
    std::int32_t const x_hi = std::min(std::max({p0.x, p1.x, p2.x}), marks.size_.width - 1);
    std::int32_t const y_hi = std::min(std::max({p0.y, p1.y, p2.y}), marks.size_.height - 1);
    std::int32_t const full = amount;
    std::int32_t const soft = amount / 2;
    for (std::int32_t y = y_lo; y <= y_hi; ++y) {
        bool in_run = false;
        for (std::int32_t x = x_lo; x <= x_hi; ++x) {
            math::Vec2<std::int32_t> const p{x, y};
            bool const inside =
                EdgeFunction(p0, p1, p) > 0 && EdgeFunction(p1, p2, p) > 0 && EdgeFunction(p2, p0, p) > 0;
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
    // The two triangles share the diagonal a0 to b1. For a line from (0,0) to (10,0) with width 2
    // the corners are a0 (0,1), b0 (10,1), b1 (10,-1) and a1 (0,-1).
    RasterizeTriangle(marks, proxy.skimarks_rect_, a0, b0, b1, amount);
    RasterizeTriangle(marks, proxy.skimarks_rect_, a0, b1, a1, amount);
    // The scan starts one cell below the corners' bounds.
    detail::ReportCells(marks,
                        detail::CellBounds(detail::MapOf(marks, proxy.skimarks_rect_), {a0, b0, b1, a1}), 1);
}

// Draws an antialiased line by Wu's method: each step along the longer axis shares the darkening
// between the two cells nearest the line, in proportion to how close it passes. The ends are
// treated apart because they cover only part of their column.
void RasterizeSegment(SkimarksHandler& marks, math::Rect<float> const& rect, std::uint8_t amount,
                      math::Vec2<float> a, math::Vec2<float> b) {
    if (!marks.HasCells())
        return;
    grid_map_t const map = detail::MapOf(marks, rect);
    math::Vec2<float> p0 = map.ToCells(a);
    math::Vec2<float> p1 = map.ToCells(b);
    // Also true when both ends lie off the rectangle and clamp to the same border point.
    if (p0 == p1)
        return;
    bool const steep = std::abs(p1.y - p0.y) > std::abs(p1.x - p0.x);
    // Swapping the axes makes x the longer one, so the gradient stays within -1 to 1 and each
    // column needs just two cells. plot swaps the indices back.
    if (steep) {
        std::swap(p0.x, p0.y);
        std::swap(p1.x, p1.y);
    }
    if (p0.x > p1.x)
        std::swap(p0, p1);
    auto plot = [&](std::int32_t x, std::int32_t y, float coverage) {
        std::uint8_t& cell = steep ? CellAt(marks, y, x) : CellAt(marks, x, y);
        float const v = cell;
        // The floor at 0 applies before blending: 255 with amount 128 and coverage 0.5 aims at 127
        // and lands on 191.
        float const target = std::max(v - static_cast<float>(amount), 0.0f);
        cell = RoundToCell(v + coverage * (target - v));
    };
    auto fpart = [](float v) { return v - std::floor(v); };
    auto rfpart = [&](float v) { return 1.0f - fpart(v); };
    float const dx = p1.x - p0.x;
    float const dy = p1.y - p0.y;
    float const gradient = dx == 0.0f ? 1.0f : dy / dx;

    auto end_point = [&](math::Vec2<float> p, bool first) {
        float const x_end = std::round(p.x);
        float const y_end = p.y + gradient * (x_end - p.x);
        // The share of the end's column the line covers, columns being centred on whole numbers. A
        // first end at 2.3 covers 2.3 to 2.5 and gives 0.2; a last end at 6.3 covers 5.5 to 6.3
        // and gives 0.8.
        float const x_gap = first ? rfpart(p.x + 0.5f) : fpart(p.x + 0.5f);
        auto const xi = static_cast<std::int32_t>(x_end);
        auto const yi = static_cast<std::int32_t>(std::floor(y_end));
        plot(xi, yi, rfpart(y_end) * x_gap);
        plot(xi, yi + 1, fpart(y_end) * x_gap);
        return std::pair{xi, y_end};
    };
    auto const [x_first, y_first] = end_point(p0, true);
    auto const [x_last, y_last] = end_point(p1, false);
    (void)y_last;
    float inter_y = y_first + gradient;
    // Both end columns are already plotted, so the loop stays strictly between them; plotting them
    // again would darken them twice.
    for (std::int32_t x = x_first + 1; x < x_last; ++x) {
        auto const yi = static_cast<std::int32_t>(std::floor(inter_y));
        plot(x, yi, rfpart(inter_y));
        plot(x, yi + 1, fpart(inter_y));
        inter_y += gradient;
    }
}

// Lays a groomed strip with stripes and noise. It overwrites the cells, so earlier marks vanish
// and dark cells can become lighter. What it fills is the axis-aligned box around the strip's four
// corners, which for a diagonal line is wider than the strip itself.
void AddTrackMarkBetween(SkimarksHandler& marks, math::Line2<float> const& line, SceneProxy const& proxy,
                         random_floats_t const& random) {
    if (!marks.HasCells())
        return;
    math::Vec2<float> const along = line.end - line.start;
    float const length_sq = dot(along, along);
    if (length_sq <= kMinGroomLengthSq)
        return;
    math::Vec2<float> const d =
        length_sq <= math::zero_length_sq ? math::Vec2<float>{0.0f, 1.0f} : along / std::sqrt(length_sq);
    grid_map_t const map = detail::MapOf(marks, proxy.skimarks_rect_);
    math::Vec2<float> const a = map.Wrap(line.start);
    math::Vec2<float> const b = map.Wrap(line.end);
    float const wrapped_sq = dot(b - a, b - a);
    // 1.5625 is 1.25 squared: a line that wrapping made over a quarter longer crossed the seam,
    // and its box would span much of the grid.
    if (wrapped_sq <= kMinGroomLengthSq || wrapped_sq > 1.5625f * length_sq)
        return;
    math::Vec2<float> const side = math::Vec2<float>{-d.y, d.x} * kGroomHalfWidth;
    detail::cell_bounds_t const box = detail::CellBounds(map, {a + side, a - side, b + side, b - side});
    // Stripes follow the grid axis nearer to the line's direction: along rows when it runs mostly
    // in x, along columns otherwise.
    bool const rows = std::abs(d.x) > std::abs(d.y);
    // The box corner cancels out of the low 16 bits used below, so the noise depends only on the
    // cell. Cell (2,5) has t = 31294 both from a box starting at (2,5) and from one starting at
    // (0,5), and overlapping strips repeat the same noise there.
    auto const seed = static_cast<std::uint16_t>(box.y0 + 64 * box.x0 + 31161);
    for (std::int32_t y = box.y0; y < box.y1; ++y) {
        std::uint32_t t = static_cast<std::uint16_t>(seed + (y - box.y0));
        for (std::int32_t x = box.x0; x < box.x1; ++x, t += 64) {
            auto const index = static_cast<std::uint32_t>(x) ^ (t + static_cast<std::uint32_t>(x / 4));
            float const noise = std::round(std::clamp(random.At(index % 65536u) * 50.0f, 0.0f, 50.0f));
            bool const dark = rows ? y % 3 == 0 : x % 3 == 0;
            // With noise from 0 to 50, every third line ends between 8 and 58 and the others
            // between 96 and 146.
            CellAt(marks, x, y) =
                static_cast<std::uint8_t>((dark ? 8 : 96) + static_cast<std::int32_t>(noise));
        }
    }
    // The loops leave out x1 and y1, which matches the exclusive bounds here. A box without width
    // or height writes nothing and is ignored as empty.
    marks.AddDirtyRect({.x0 = box.x0, .y0 = box.y0, .x1 = box.x1, .y1 = box.y1});
}

// Carves what a character's contacts swept from `prev` to `cur`: first the ski or board lines,
// then the pole tips and the extra pair, each under its own conditions. Ground and material are
// sampled at the contacts' own positions; the offset is added only in the pen.
void AddSkiTrackMarks(SkimarksHandler& marks, math::Vec2<float> offset, std::uint8_t sport,
                      SkiContact const& prev, SkiContact const& cur, SceneProxy const& proxy,
                      random_floats_t const& random, bool long_track) {
    if (!marks.HasCells() || prev.lead_ != cur.lead_ || proxy.editor_scene_ == nullptr ||
        proxy.material_grid_ == nullptr)
        return;
    auto ground = [&](math::Vec2<float> p) {
        return ns_scene::SampleHeight(proxy.heights(), *proxy.material_grid_, proxy.world_min_,
                                      proxy.world_max_, p);
    };
    auto close_to_ground = [&](math::Vec3<float> const& p) { return p.z <= ground(Flat(p)) + kNearGround; };
    grid_map_t const map = detail::MapOf(marks, proxy.skimarks_rect_);
    track_pen_t pen{.marks = marks, .map = map, .rect = proxy.skimarks_rect_, .offset = offset, .bounds = {}};

    unsigned char const material = ns_scene::SampleMaterialIdx(*proxy.material_grid_, proxy.world_min_,
                                                               proxy.world_max_, Flat(cur.centre_));
    float const step = Length(cur.centre_ - prev.centre_);
    // One of the two frames near the ground is enough, so the steps that take off and land still
    // leave a track.
    bool const near = close_to_ground(prev.centre_) || close_to_ground(cur.centre_);
    // Material 101 has marks of its own kind, not built yet: only the pole tips and the extra pair
    // mark it.
    bool const skis = sport == 1 || sport == 2;
    bool const lines_valid =
        skis ? prev.skis_valid_ && cur.skis_valid_ : prev.board_valid_ && cur.board_valid_;
    if (material != 101 && lines_valid && near && step <= kMaxTrackStep) {
        float const m = long_track ? 0.9f : 0.5f;
        // A character moving less than a millimetre per frame redraws the same lines, and 128
        // would take fresh snow to black in two full passes; 5 deepens them slowly.
        std::uint8_t const amount = step >= 0.001f ? 128 : 5;
        if (skis) {
            // The line at t = 1 is the current position, and the two in between fill the gap left
            // by a frame's movement.
            for (float const t : {1.0f, 0.33f, 0.66f}) {
                for (std::size_t ski = 0; ski < 2; ++ski) {
                    math::Line2<float> const l =
                        Shortened(Lerp(prev.skis_[2 * ski], cur.skis_[2 * ski], t),
                                  Lerp(prev.skis_[2 * ski + 1], cur.skis_[2 * ski + 1], t), m);
                    std::uint8_t a = amount;
                    if (t != 1.0f) {
                        float const r = std::round(std::clamp(random.Draw() * 5.0f + 5.0f, 5.0f, 10.0f));
                        // The divisor is 5 to 10, so an amount of 128 becomes 25 down to 12. Only
                        // the in-between lines draw, four numbers per call, which keeps the
                        // cursor's advance fixed.
                        a = static_cast<std::uint8_t>(amount / static_cast<std::int32_t>(r));
                    }
                    pen.Carve(l.start, l.end, a);
                }
            }
        } else {
            // World metres per cell, used to shift the board's lines by whole cells; an axis with
            // a single cell gets 0 in place of a division by zero.
            math::Vec2<float> const cell_size{
                marks.size_.width > 1 ? (map.hi.x - map.lo.x) / static_cast<float>(marks.size_.width - 1)
                                      : 0.0f,
                marks.size_.height > 1 ? (map.hi.y - map.lo.y) / static_cast<float>(marks.size_.height - 1)
                                       : 0.0f};
            for (float const t : {1.0f, 0.33f, 0.66f}) {
                math::Line2<float> const l = Shortened(Lerp(prev.board_[0], cur.board_[0], t),
                                                       Lerp(prev.board_[1], cur.board_[1], t), m);
                math::Vec2<float> const d = l.end - l.start;
                float const d_sq = dot(d, d);
                math::Vec2<float> const n = d_sq <= math::zero_length_sq
                                                ? math::Vec2<float>{0.0f, 1.0f}
                                                : math::Vec2<float>{-d.y, d.x} / std::sqrt(d_sq);
                // Five parallel lines one cell apart give the board its width, all at the full
                // amount and without random draws.
                for (std::int32_t k = -2; k <= 2; ++k) {
                    math::Vec2<float> const shift{n.x * cell_size.x * static_cast<float>(k),
                                                  n.y * cell_size.y * static_cast<float>(k)};
                    pen.Carve(l.start + shift, l.end + shift, amount);
                }
            }
        }
    }

    auto pair_tracks = [&](std::array<math::Vec3<float>, 2> const& before,
                           std::array<math::Vec3<float>, 2> const& now) {
        for (std::size_t i = 0; i < 2; ++i) {
            // Stricter than the ski lines: a point must be at or below the ground in one of the
            // frames, without the 0.3 m allowance.
            bool const touches = before[i].z <= ground(Flat(before[i])) || now[i].z <= ground(Flat(now[i]));
            if (touches && Length(now[i] - before[i]) <= kMaxTrackStep)
                pen.Carve(Flat(before[i]), Flat(now[i]), 128);
        }
    };
    // Independent of the ski or board test above, so the poles can still mark when the lines are
    // invalid or the centre is high off the ground.
    if (prev.poles_valid_ && cur.poles_valid_)
        pair_tracks(prev.poles_, cur.poles_);
    if (prev.extra_valid_ && cur.extra_valid_)
        pair_tracks(prev.extra_, cur.extra_);
    // Wu's lines reach one cell past their ends' cells.
    detail::ReportCells(marks, pen.bounds, 1);
}

}  // namespace game::ns_skimarkshandler
