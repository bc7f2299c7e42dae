#pragma once
// Capsules: a segment with a radius, the collision and proximity shape of models, poles and
// characters. Made from a model's bounding box, shortened for looser contact, and moved with the
// model's matrix.

#include "math_src/bounds.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace math {

// Seven floats in this order: the segment's ends, then the radius (same units as the ends).
struct Capsule {
    Vec3<float> a;
    Vec3<float> b;
    float radius = 0.0f;
};
static_assert(sizeof(Capsule) == 28);

// The axis-aligned capsule of least volume (a sphere plus a cylinder) among the three running from
// face to face of the box along x, y or z through its centre, each with half the larger of the other
// two extents as radius; on equal volumes the earlier axis (x, then y) wins. The capsule is a
// tight-fitting stand-in rather than a true enclosure: the box's edges along the axis stick out.
Capsule BoxToBoundingCapsule(BoundingBox const& box);

// The capsule shortened about its midpoint by radius * f, but never below 0.1 * radius, so contact
// starts later at the ends. A zero-length capsule comes back unchanged.
Capsule CapsuleShrinkLength(Capsule const& c, float f);

// Both ends transformed by `m` (transform_point); the radius scaled as the segment's length is.
// A zero-length capsule (a sphere) has no length to compare; its radius is scaled by the cube root
// of the matrix's volume change, which is the scale of a uniformly scaled placement.
Capsule TransformCapsule(Mat4 const& m, Capsule const& c);

}  // namespace math
