#pragma once
// Single segments: resizing about the midpoint, closest points, point distances and the 2-D crossing
// test. Picking, proximity tests, ski marks and the posture solver use them.
//
// A segment is a `Line2`/`Line3` from `start` (A) to `end` (B). The closest-point and distance
// functions parametrise from B towards A; only the tie-breaking at the ends depends on it.

#include "math_src/vec.h"

namespace math {

// The segment scaled about its midpoint to `length`: each end = mid + (end - mid) * length / old.
// A zero-length segment has no direction to scale along and comes back unchanged.
Line2<float> segment_set_length2d(Line2<float> const& s, float length);
Line3<float> segment_set_length3(Line3<float> const& s, float length);

// The point of the segment closest to q. A zero-length segment gives its end.
Vec3<float> closest_point_on_segment3(Vec3<float> const& q, Line3<float> const& s);
Vec2<float> closest_point_on_segment2(Line2<float> const& s, Vec2<float> const& q);

// Squared distance from q to the segment; a zero-length segment gives the squared distance to it.
float point_segment_dist2_2d(Line2<float> const& s, Vec2<float> const& q);
float PointSegmentDistanceSq(Vec3<float> const& q, Line3<float> const& s);

// True when the two segments share a point; segments that only touch (an end on the other segment)
// count as crossing, whichever order they are given in. Parallel segments never cross, even when
// they overlap: callers ask whether a path crosses a line, not whether it runs along it.
bool segments_intersect2d(Line2<float> const& p, Line2<float> const& q);

}  // namespace math
