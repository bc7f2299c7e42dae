#pragma once
// Small measures on rectangles, planes and byte grids: how far a point lies from a rectangle's border
// (the arrows fade their labels near the screen edge with it), a point projected onto a plane, and a
// rectangular region of a grid copied out into a reused grid.
//
//   auto const [d2, inside] = math::point_rect_edge_dist2({0, 0, 1, 1}, {0.5f, 0.98f});  // 0.0004, true
//
// Pure functions; any thread.

#include <cstdint>
#include <utility>

#include "math_src/marray.h"
#include "math_src/vec.h"

namespace math {

// The squared distance from `p` to the nearest point of the rectangle's border (the edges in the order
// bottom (y0), right (x1), top (y1), left (x0); the first of equals), and whether `p` lies inside, the
// border included (a NaN coordinate is outside).
std::pair<float, bool> point_rect_edge_dist2(Rect<float> const& rect, Vec2<float> p);

// `x` moved along the plane's normal `n` onto the plane through `p`. `n` is used as given: the result lies
// on the plane only for a unit normal.
Vec3<float> ProjectPointOnPlane(Vec3<float> const& p, Vec3<float> const& n, Vec3<float> const& x);

// Cells x0 <= x < x1, y0 <= y < y1 of `source` in a grid of size (x1 - x0, y1 - y0), reusing the storage
// of `spare`. The rectangle is first clamped into the source grid (an empty or inverted one gives an
// empty region), so nothing outside either grid is read or written.
marray<unsigned char> CopyGridRegion(marray<unsigned char> const& source, Rect<std::int32_t> rect,
                                     marray<unsigned char> spare);

}  // namespace math
