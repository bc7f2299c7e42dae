#pragma once
// Point lists: lift cables, railways, nets, fences, paths of moving objects and groups of
// collectables. Lengths and the point at a fraction of the length, smoothing and subdivision with
// Catmull-Rom blends, closest points, the cross segment at a vertex, chaining scattered points into
// one line and clustering points within a radius.
//
// A polyline is a list of points in order; segment k joins points k and k + 1. Units are the
// caller's (metres for world paths).
//
//   std::vector<math::Vec3<float>> cable = ...;
//   math::PolylineMeasure const measure = math::measure_polyline(cable);
//   math::Vec3<float> const car = math::polyline_point_at_fraction(cable, measure, 0.25f);

#include <cstddef>
#include <span>
#include <vector>

#include "math_src/vec.h"

namespace math {

// The lengths of a polyline, computed once and kept next to its points (a train moves along the same
// railway every frame). Valid for the points it was made from only.
struct PolylineMeasure {
    float total_length = 0.0f;
    std::vector<float> segment_lengths;  // one per segment
    std::vector<float> distances;        // distance along the line of each point: first 0, last total
};

PolylineMeasure measure_polyline(std::span<Vec3<float> const> points);

// Sum of the segment lengths; 0 for fewer than two points.
float polyline_length(std::span<Vec3<float> const> points);
float polyline_length2d(std::span<Vec2<float> const> points);

// The point at f * length along the line, f clamped to [0, 1]. At least one point (assertion); a
// single point is the answer for every f.
Vec3<float> polyline_point_at_fraction3(std::span<Vec3<float> const> points, float f);
Vec2<float> polyline_point_at_fraction2d(std::span<Vec2<float> const> points, float f);

// The point at f * length along the line, with `measure` made from `points`. Beyond the ends
// (f < 0, f > 1) the line continues straight along its first or last segment, |f| or f - 1 whole
// lengths further; a zero-length end segment has no direction and the point stays at the end. At
// least two points and a matching measure (assertion).
Vec3<float> polyline_point_at_fraction(std::span<Vec3<float> const> points, PolylineMeasure const& measure,
                                       float f);

// The segment of length 1 across vertex i, centred on it and perpendicular to the chord from its
// previous to its next vertex (the vertex itself stands in for a missing neighbour). Where the two
// coincide there is no direction across, and the segment collapses to the vertex.
Line2<float> polyline_corner_offset(std::span<Vec2<float> const> points, std::size_t i);

// Every inner point replaced by the mean of itself and its two input neighbours; the ends stay.
std::vector<Vec3<float>> polyline_smooth3(std::span<Vec3<float> const> points);

// Each segment followed by n evenly spaced inner points, then the last point; n = 0 copies.
std::vector<Vec3<float>> polyline_subdivide(std::span<Vec3<float> const> points, int n);

// The Catmull-Rom curve of the window p0..p3 at t: p1 at t = 0, p2 at t = 1.
Vec3<float> catmull_rom_point(Vec3<float> const& p0, Vec3<float> const& p1, Vec3<float> const& p2,
                              Vec3<float> const& p3, float t);

// The list with a phantom point before the first (mirroring the second) and after the last, so the
// Catmull-Rom windows of the end segments exist. At least two points (assertion).
std::vector<Vec3<float>> extend_polyline_ends(std::vector<Vec3<float>> points);

// Catmull-Rom resampling at roughly `spacing` apart (at least two samples per segment); every input
// point stays on the result, consecutive equal points are merged. `spacing` must be above 0
// (assertion). Fewer than two points come back as they are.
std::vector<Vec3<float>> polyline_smooth(std::span<Vec3<float> const> points, float spacing);

// Catmull-Rom subdivision with max(samples, 2) samples per segment. Each input point is written
// twice (as the segment's first sample and once more); `keep_duplicates` keeps both, otherwise
// consecutive equal points are merged. Fewer than two points come back as they are.
std::vector<Vec3<float>> polyline_subdivide_hermite(std::span<Vec3<float> const> points, int samples,
                                                    bool keep_duplicates);

// The closest of the segments' closest points to q (the earlier segment on a tie); (0, 0, 0) for
// fewer than two points.
Vec3<float> closest_point_on_polyline(Vec3<float> const& q, std::span<Vec3<float> const> points);

// Orders scattered points (the poles of a net, the pieces of a railway) into one polyline: each point
// starts as a fragment; the last fragment is repeatedly joined to the fragment with the nearest end,
// reversing either so that the nearest ends meet. Greedy, not a shortest path. Empty for no points.
std::vector<Vec3<float>> chain_points(std::span<Vec3<float> const> points);

// The connected groups of points linked by distances below `radius` (exactly `radius` does not
// link), as indices into `points`. Each group starts with its seed, the last point not yet grouped,
// and lists the rest in the order they joined.
std::vector<std::vector<std::size_t>> cluster_point_indices(std::span<Vec3<float> const> points, float radius);

// The same groups as points.
std::vector<std::vector<Vec3<float>>> cluster_points(std::vector<Vec3<float>> points, float radius);

}  // namespace math
