/*
 * Picks a capsule for a box by comparing three axis-aligned candidates by volume, and derives
 * shortened or transformed capsules from existing ones. The functions share no state, and each
 * returns a new value.
 */
#include "math_src/capsule.h"

#include <algorithm>
#include <cmath>

#include "math_src/segment.h"

namespace {

// A sphere of radius r plus a cylinder of radius r and the given length.
float capsule_volume(float r, float length) {
    return 12.566371f * r * r * r / 3.0f + 3.1415927f * r * r * length;
}

// Determinant of the upper-left 3x3 block: the volume factor of the placement.
float det3(math::Mat4 const& m) {
    auto const& e = m.m;
    // Transposing the matrix leaves this value unchanged, and translation does not enter it.
    return e[0] * (e[5] * e[10] - e[6] * e[9]) - e[1] * (e[4] * e[10] - e[6] * e[8]) +
           e[2] * (e[4] * e[9] - e[5] * e[8]);
}

}  // namespace

namespace math {

Capsule BoxToBoundingCapsule(BoundingBox const& box) {
    Vec3<float> const& lo = box.min;
    Vec3<float> const& hi = box.max;
    Vec3<float> const& c = box.centre;
    Vec3<float> const size = hi - lo;

    // For extents 4, 2, 1 the radii are 1, 2, 2 and the volumes about 16.8, 58.6, 46.1, so x wins.
    Capsule const candidates[3] = {
        {{lo.x, c.y, c.z}, {hi.x, c.y, c.z}, 0.5f * std::max(size.y, size.z)},
        {{c.x, lo.y, c.z}, {c.x, hi.y, c.z}, 0.5f * std::max(size.x, size.z)},
        {{c.x, c.y, lo.z}, {c.x, c.y, hi.z}, 0.5f * std::max(size.x, size.y)},
    };
    float const lengths[3] = {size.x, size.y, size.z};

    int best = 0;
    float best_volume = capsule_volume(candidates[0].radius, lengths[0]);
    for (int i = 1; i < 3; ++i) {
        float const v = capsule_volume(candidates[i].radius, lengths[i]);
        if (v < best_volume) {
            best = i;
            best_volume = v;
        }
    }
    return candidates[best];
}

Capsule CapsuleShrinkLength(Capsule const& c, float f) {
    float const len = length(c.b - c.a);
    // Coincident ends give no direction to resize along.
    if (len == 0.0f)
        return c;
    // With radius 2 and length 5, f = 1 gives 3, while f = 3 gives -1, raised to 0.2.
    float const target = std::max(len - c.radius * f, 0.1f * c.radius);
    Line3<float> const s = segment_set_length3({c.a, c.b}, target);
    return {s.start, s.end, c.radius};
}

Capsule TransformCapsule(Mat4 const& m, Capsule const& c) {
    Vec3<float> const a = transform_point(m, c.a);
    Vec3<float> const b = transform_point(m, c.b);
    float const old_len = length(c.b - c.a);
    // Stretch across the segment leaves the radius alone; fabs keeps a mirrored sphere's radius
    // from turning negative.
    float const scale = old_len == 0.0f ? std::cbrt(std::fabs(det3(m))) : length(b - a) / old_len;
    return {a, b, c.radius * scale};
}

}  // namespace math
