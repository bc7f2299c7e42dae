#pragma once
// Stamping marks into the snow: every operation darkens cells of the ski-mark grid and reports the
// cells it changed with SkimarksHandler::AddDirtyRect, so that the frame uploads only those.
// Positions are world metres over the scene's ski-mark rectangle (SceneProxy::skimarks_rect_);
// points outside it land on the border cells. On a grid without cells every stamp does nothing.
//
//   ns_skimarkshandler::AddWideTrackMark(marks, {from, to}, proxy, 40, 1.2f);   // a sledge's band
//   ns_skimarkshandler::AddLineMark(marks, {left, right}, proxy, 48);          // a scooter's crossbar
//
// Worker thread (the game update): the grid is the session's. Each call touches only the cells of
// its own area and allocates nothing beyond the one dirty rectangle it appends.

#include <cstdint>
#include <span>

#include "math_src/vec.h"

namespace game {
struct SceneProxy;
struct SkiContact;
}  // namespace game

namespace game::ns_skimarkshandler {

struct SkimarksHandler;

// A soft line: the cells along the segment become min(v, value), their eight neighbours are blended
// half (edges) or a quarter (diagonals) of the way towards it.
void AddLineMark(SkimarksHandler& marks, math::Line2<float> const& line, SceneProxy const& proxy,
                 std::uint8_t value);

// A round dip of radius `radius` metres under an object at `pos` (its height counts: an object off
// the ground by `radius` or more leaves nothing). The position is wrapped into the ski-mark
// rectangle and moved by `offset` metres; cells go to at most 127, the centre to 0.
void AddTrackMarkAt(SkimarksHandler& marks, math::Vec3<float> const& pos, float radius,
                    SceneProxy const& proxy, math::Vec2<float> offset);

// A filled band `width` metres wide along the segment, each cell darkened by `amount` (half of it on
// the band's first and last cell of each row). Segments shorter than 0.1 m leave nothing.
void AddWideTrackMark(SkimarksHandler& marks, math::Line2<float> const& line, SceneProxy const& proxy,
                      std::uint8_t amount, float width);

// The game's shared random floats in [0, 1) and the cursor every draw advances: a draw reads the
// entry after the cursor (modulo the table's size) and moves the cursor on by one. An empty table
// draws 0.
struct random_floats_t {
    std::span<float const> table;
    std::uint64_t* cursor = nullptr;

    float Draw() const;
    float At(std::uint32_t index) const;
};

// The stripes a groomer leaves over its path from line.start to line.end: a band 5.6 m wide,
// every third cell row (or column, across the direction of travel) nearly black and the rest grey,
// with noise from the random table read at fixed indices (no draw). A segment that crosses the
// ski-mark rectangle's wrap seam leaves nothing.
void AddTrackMarkBetween(SkimarksHandler& marks, math::Line2<float> const& line, SceneProxy const& proxy,
                         random_floats_t const& random);

// The tracks one character left between two frames, from its contact records of the previous and
// the current frame (ski_contact.h): skis (sport 1 or 2) or board, then pole tips and the extra
// pair. Each line is moved by `offset`, wrapped into the ski-mark rectangle and carved as an
// anti-aliased line; a line torn apart by the wrap seam, a jump of more than 2 m or contacts off the
// ground leave nothing. `long_track` draws 0.9 of each ski's length instead of 0.5. The skis' extra
// lines draw from `random`. Records with different leading bytes leave nothing at all.
void AddSkiTrackMarks(SkimarksHandler& marks, math::Vec2<float> offset, std::uint8_t sport,
                      SkiContact const& prev, SkiContact const& cur, SceneProxy const& proxy,
                      random_floats_t const& random, bool long_track);

// An anti-aliased line (Xiaolin Wu's) between the cells of world points a and b over `rect`: each
// touched cell moves towards max(v - amount, 0) by its coverage. Nothing when both ends map to the
// same cell position. Reports nothing.
void RasterizeSegment(SkimarksHandler& marks, math::Rect<float> const& rect, std::uint8_t amount,
                      math::Vec2<float> a, math::Vec2<float> b);

// The triangle (a, b, c) filled into the grid over `rect`: a cell whose integer coordinates lie
// strictly inside the triangle of the vertices' nearest cells loses `amount`, the first cell of each
// row's run and the first cell after it lose amount / 2; no cell goes below 0. Reports nothing.
void RasterizeTriangle(SkimarksHandler& marks, math::Rect<float> const& rect, math::Vec2<float> a,
                       math::Vec2<float> b, math::Vec2<float> c, std::uint8_t amount);

}  // namespace game::ns_skimarkshandler
