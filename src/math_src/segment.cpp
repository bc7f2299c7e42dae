#include "math_src/segment.h"

#include <cmath>

namespace {

using math::Line2;
using math::Line3;

// The 2-D and 3-D variants share one body; Line is Line2<float> or Line3<float>.
template <typename Line>
Line set_length(Line const& s, float length) {
    float const old = math::length(s.end - s.start);
    if (old == 0.0f)
        return s;
    auto const mid = (s.start + s.end) * 0.5f;
    float const k = length / old;
    return {mid + (s.start - mid) * k, mid + (s.end - mid) * k};
}

// Parameter of the projection of q onto the segment, 0 at `end` (B) and 1 at `start` (A); g is the
// squared length, at least just above 0.
template <typename V>
float param_from_end(V const& a, V const& b, V const& q, float g) {
    return math::dot(q - b, a - b) / g;
}

template <typename V>
V closest_point(V const& a, V const& b, V const& q) {
    float const g = math::length_sq(a - b);
    if (g == 0.0f)
        return b;
    float const t = param_from_end(a, b, q, g);
    if (t < 0.0f)
        return b;
    if (t > 1.0f)
        return a;
    return b + (a - b) * t;
}

template <typename V>
float dist2(V const& a, V const& b, V const& q) {
    float const g = math::length_sq(a - b);
    if (g == 0.0f)
        return math::length_sq(q - b);
    float const t = param_from_end(a, b, q, g);
    if (t <= 0.0f)
        return math::length_sq(q - b);
    if (t >= 1.0f)
        return math::length_sq(q - a);
    return math::length_sq(q - (b + (a - b) * t));
}

float cross2(math::Vec2<float> const& a, math::Vec2<float> const& b) {
    return a.x * b.y - a.y * b.x;
}

}  // namespace

namespace math {

Line2<float> segment_set_length2d(Line2<float> const& s, float length) {
    return set_length(s, length);
}

Line3<float> segment_set_length3(Line3<float> const& s, float length) {
    return set_length(s, length);
}

Vec3<float> closest_point_on_segment3(Vec3<float> const& q, Line3<float> const& s) {
    return closest_point(s.start, s.end, q);
}

Vec2<float> closest_point_on_segment2(Line2<float> const& s, Vec2<float> const& q) {
    return closest_point(s.start, s.end, q);
}

float point_segment_dist2_2d(Line2<float> const& s, Vec2<float> const& q) {
    return dist2(s.start, s.end, q);
}

float PointSegmentDistanceSq(Vec3<float> const& q, Line3<float> const& s) {
    return dist2(s.start, s.end, q);
}

bool segments_intersect2d(Line2<float> const& p, Line2<float> const& q) {
    Vec2<float> const d1 = p.end - p.start;
    Vec2<float> const d2 = q.end - q.start;
    Vec2<float> const w = p.start - q.start;
    // The crossing lies at p.start + d1 * t / D and at q.start + d2 * s / D; both fractions must lie
    // in [0, 1]. Testing the numerators against D avoids the divisions.
    float const d = cross2(d1, d2);
    float const s = cross2(d1, w);
    float const t = cross2(d2, w);
    if (d > 0.0f)
        return s >= 0.0f && s <= d && t >= 0.0f && t <= d;
    if (d < 0.0f)
        return s <= 0.0f && s >= d && t <= 0.0f && t >= d;
    return false;
}

}  // namespace math
