#pragma once
// Axis-aligned bounding boxes: the record every model, part, entity and block carries for culling,
// how it is made from points, corners, a centre and a size, and how it grows.
//
// A box also carries its bounding sphere (the box centre and half the diagonal), so the frustum's
// sphere test needs no square root. Every function here that sets the corners sets the sphere too.
//
//   math::BoundingBox box;                       // empty
//   box = math::merge_bounds(box, {1, 2, 3});    // the point alone, radius 0
//   box = math::merge_bounds(box, {3, 2, 1});

#include <array>
#include <span>

#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace math {

// Ten floats in this order. Empty when max.x < min.x (only x decides); the default is the canonical
// empty box, min (0, 0, 0) and max (-1, 0, 0), so merging points into a default box starts afresh.
struct BoundingBox {
    Vec3<float> min;
    Vec3<float> max{-1.0f, 0.0f, 0.0f};
    Vec3<float> centre;
    float radius = 0.0f;  // half the diagonal from min to max
};
static_assert(sizeof(BoundingBox) == 40);

// The eight corners of the box: corner i takes max.x when bit 2 of i is set (else min.x), max.y when
// bit 1 is set, max.z when bit 0 is set. The frustum's corners and the mesh buffers use this order.
std::array<Vec3<float>, 8> box_corners(BoundingBox const& b);

// Component-wise bounds of the points, centre and radius from them. At least one point (assertion):
// an empty list has no box to give.
BoundingBox make_bounds_sphere(std::span<Vec3<float> const> points);
BoundingBox quad_bounds(std::array<Vec3<float>, 4> const& corners);
BoundingBox bounds_of_corners(std::array<Vec3<float>, 8> const& corners);

// The box of the given size centred on `centre`: min = centre - size / 2, max = min + size.
BoundingBox box_from_centre_size(Vec3<float> const& centre, Vec3<float> const& size);

// World bounds of a model placed by `m`: the eight corners of the model-space box, with its y extent
// doubled upwards from min.y (max.y + (max.y - min.y)), each transformed by `m`.
BoundingBox box_sphere_transformed(BoundingBox const& b, Mat4 const& m);

// The box of the same centre whose extents are scaled by fx, fy and fz.
BoundingBox scaled_box_bounds(BoundingBox const& b, Vec2<float> const& fxy, float fz);

// `b` grown to contain `p`; an empty `b` gives the point alone (min = max = centre = p, radius 0).
BoundingBox merge_bounds(BoundingBox const& b, Vec3<float> const& p);

// The box with these corners, centre (min + max) / 2 and radius half the diagonal.
BoundingBox box_from_min_max(Vec3<float> const& min, Vec3<float> const& max);

// The record's own rule: max.x < min.x (a NaN corner is not empty here, unlike in merge_bounds).
inline bool is_empty_box(BoundingBox const& b) {
    return b.max.x < b.min.x;
}

// The hull the block tree and the entity index keep per node: `a` when `b` is empty, else `b` when
// `a` is empty, else the component-wise hull with centre and radius recomputed. The union of two
// empty boxes is the first.
BoundingBox box_union(BoundingBox const& a, BoundingBox const& b);

// Six corner coordinates equal (centre and radius are not compared).
inline bool same_corners(BoundingBox const& a, BoundingBox const& b) {
    return a.min == b.min && a.max == b.max;
}

// A size limit in metres per axis, applied only when `active` is 1.
struct bounds_limit_t {
    Vec3<float> size;
    int active = 0;
};

// Fits a requested box `b` inside the reference `r` stretched 10 m up and down:
// - `b` outside the stretched reference: a 5 m cube on the reference's centre;
// - `b` inside and the limit active and reached on some axis: `b`'s centre with each extent capped
//   by the limit;
// - otherwise `b` as it is.
BoundingBox fit_bounds_in_box(BoundingBox const& r, BoundingBox const& b, bounds_limit_t const& limit);

}  // namespace math
