/*
 * Computes axis-aligned boxes together with their bounding spheres. A box returned here is either
 * an argument handed back unchanged or one made by box_from_min_max, the single place where centre
 * and radius are derived from the corners. The other functions only work out a lowest and a
 * highest corner, by component-wise minimum and maximum or from a centre and a size. No state is
 * shared and no argument is modified.
 */
#include "math_src/bounds.h"

#include <algorithm>
#include <cmath>

#include "util_src/exception.h"

namespace {

using math::BoundingBox;
using math::Vec3;

Vec3<float> min3(Vec3<float> const& a, Vec3<float> const& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
Vec3<float> max3(Vec3<float> const& a, Vec3<float> const& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// NaN in either x counts as empty: such a box holds nothing a point could be merged into.
bool empty_or_nan(BoundingBox const& b) {
    // The negated comparison is deliberate: a comparison with NaN is false, so max.x < min.x would
    // call a NaN box non-empty.
    return !(b.max.x >= b.min.x);
}

// Points on a face count as inside; a NaN coordinate makes the answer false.
bool contains(BoundingBox const& outer, Vec3<float> const& p) {
    return p.x >= outer.min.x && p.x <= outer.max.x && p.y >= outer.min.y && p.y <= outer.max.y &&
           p.z >= outer.min.z && p.z <= outer.max.z;
}

}  // namespace

namespace math {

std::array<Vec3<float>, 8> box_corners(BoundingBox const& b) {
    std::array<Vec3<float>, 8> corners;
    for (int i = 0; i < 8; ++i) {
        // For i = 5, binary 101, this picks max.x, min.y and max.z.
        corners[i] = {(i & 4) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y,
                      (i & 1) ? b.max.z : b.min.z};
    }
    return corners;
}

BoundingBox make_bounds_sphere(std::span<Vec3<float> const> points) {
    KESTEL_ASSERT_MSG(!points.empty(), "no points to bound");
    // Both corners start from the first point, not from zero, which would pull the origin into the
    // box.
    Vec3<float> lo = points.front();
    Vec3<float> hi = points.front();
    for (Vec3<float> const& p : points.subspan(1)) {
        lo = min3(lo, p);
        hi = max3(hi, p);
    }
    return box_from_min_max(lo, hi);
}

BoundingBox quad_bounds(std::array<Vec3<float>, 4> const& corners) {
    return make_bounds_sphere(corners);
}

BoundingBox bounds_of_corners(std::array<Vec3<float>, 8> const& corners) {
    return make_bounds_sphere(corners);
}

BoundingBox box_from_centre_size(Vec3<float> const& centre, Vec3<float> const& size) {
    Vec3<float> const lo = centre - size * 0.5f;
    return box_from_min_max(lo, lo + size);
}

BoundingBox box_sphere_transformed(BoundingBox const& b, Mat4 const& m) {
    // Only the corners of this copy are read below, so its centre and radius may stay those of
    // `b`. A y range of 1 to 3 becomes 1 to 5.
    BoundingBox raised = b;
    raised.max.y = b.max.y + (b.max.y - b.min.y);
    // All eight corners are transformed because under a rotation any of them can become an
    // extreme; transforming min and max alone would not bound the box.
    std::array<Vec3<float>, 8> corners = box_corners(raised);
    for (Vec3<float>& c : corners)
        c = transform_point(m, c);
    return bounds_of_corners(corners);
}

BoundingBox scaled_box_bounds(BoundingBox const& b, Vec2<float> const& fxy, float fz) {
    Vec3<float> const size = b.max - b.min;
    return box_from_centre_size(b.centre, {fxy.x * size.x, fxy.y * size.y, fz * size.z});
}

BoundingBox merge_bounds(BoundingBox const& b, Vec3<float> const& p) {
    if (empty_or_nan(b))
        return box_from_min_max(p, p);
    return box_from_min_max(min3(b.min, p), max3(b.max, p));
}

BoundingBox box_from_min_max(Vec3<float> const& min, Vec3<float> const& max) {
    // Half the diagonal is the root of a quarter of its square: a 2 x 4 x 4 box has a squared
    // diagonal of 36, a quarter is 9, the radius 3.
    return {.min = min,
            .max = max,
            .centre = (min + max) * 0.5f,
            .radius = std::sqrt(length_sq(max - min) * 0.25f)};
}

BoundingBox box_union(BoundingBox const& a, BoundingBox const& b) {
    // An empty box must not reach min3 and max3: the corners of the default box, at 0 and -1,
    // would drag the hull towards the origin.
    if (is_empty_box(b))
        return a;
    if (is_empty_box(a))
        return b;
    return box_from_min_max(min3(a.min, b.min), max3(a.max, b.max));
}

BoundingBox fit_bounds_in_box(BoundingBox const& r, BoundingBox const& b, bounds_limit_t const& limit) {
    // Items may reach 10 m above and below the reference (a tower on a house, a cellar).
    BoundingBox stretched = merge_bounds(r, {r.centre.x, r.centre.y, r.max.z + 10.0f});
    // Measured from `r`, not from the box already stretched, so z from 0 to 4 becomes -10 to 14.
    // The added points lie on the vertical through the centre, which leaves x and y as they were.
    stretched = merge_bounds(stretched, {r.centre.x, r.centre.y, r.min.z - 10.0f});

    // Two opposite corners are enough, since both boxes are axis-aligned.
    bool const inside = contains(stretched, b.min) && contains(stretched, b.max);
    if (!inside)
        return box_from_centre_size(stretched.centre, {5.0f, 5.0f, 5.0f});

    Vec3<float> const size = b.max - b.min;
    Vec3<float> const& l = limit.size;
    // One axis reaching its limit is enough to rebuild the box, but min3 shortens only the axes
    // that are too long: 6 x 2 x 2 under a limit of 4 x 4 x 4 becomes 4 x 2 x 2.
    if (limit.active == 1 && (l.x <= size.x || l.y <= size.y || l.z <= size.z))
        return box_from_centre_size(b.centre, min3(size, l));
    return b;
}

}  // namespace math
