#pragma once
// Delaunay triangulation of points in the plane, for the lake surfaces of the outline triangulation.
//
//   std::vector<std::uint32_t> const tris = math::delaunay_triangulate(xy);  // x0, y0, x1, y1, ...
//   // triangle t: points tris[3t], tris[3t + 1], tris[3t + 2]
//
// The triangles cover the convex hull of the points. Every triangle is clockwise in a frame with y
// pointing up (negative signed area), the orientation the callers reverse into upward-facing (+z)
// surfaces. Points repeated exactly are used once; where several triangulations are Delaunay (four
// points on one circle) any of them may come out. Degeneracy decisions use filtered predicates that
// never misjudge a sign: what rounding cannot decide counts as collinear or co-circular.

#include <cstdint>
#include <span>
#include <vector>

namespace math {

// Throws std::runtime_error "not triangulation" when the points admit no triangle (fewer than three
// distinct points, or all on one line) and std::invalid_argument for a coordinate that is not finite
// or an odd count of coordinates.
std::vector<std::uint32_t> delaunay_triangulate(std::span<double const> coords);

}  // namespace math
