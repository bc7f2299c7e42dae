#pragma once
// A flat triangulated surface from a closed outline: the lake surfaces of the water renderer.
//
//   std::vector<math::Triangle3<float>> const surface = math::triangulate_delau(shore_points);
//
// The outline (x, y horizontal, z the height) and a copy of it pulled a fifth of the way towards the
// centre of its bounding box are triangulated together (Delaunay, over their convex hull: nothing is
// clipped to the outline). Every triangle lies at the height of the outline's lowest point and
// faces up (+z, counter-clockwise seen from above).

#include <vector>

#include "math_src/triangle3.h"

namespace math {

// Never throws: a failure (all points on one line) is logged as an error and gives an empty list,
// as do fewer than three distinct points (silently) and an empty outline.
std::vector<Triangle3<float>> triangulate_delau(std::vector<Vec3<float>> const& outline);

}  // namespace math
