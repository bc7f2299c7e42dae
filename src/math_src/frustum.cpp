#include "math_src/frustum.h"

#include <algorithm>
#include <cmath>

#include "math_src/direction.h"

namespace {

using math::Vec3;

// The three corners of each plane's triangle, in the order that makes the normal point inwards for
// a camera's inverse view-projection.
constexpr int plane_corners[6][3] = {
    {0, 1, 2},  // left, x = -1
    {6, 5, 4},  // right, x = +1
    {4, 1, 0},  // bottom, y = -1
    {2, 3, 6},  // top, y = +1
    {0, 2, 4},  // near, z = -1
    {5, 3, 1},  // far, z = +1
};

float farthest(Vec3<float> const& from, std::array<Vec3<float>, 8> const& corners, std::array<int, 3> ids) {
    float r = 0.0f;
    for (int const i : ids)
        r = std::max(r, math::length(corners[i] - from));
    return r;
}

// True when every frustum corner lies beyond the box's [lo, hi] on the axis `axis` picks.
template <typename Axis>
bool all_beyond(std::array<Vec3<float>, 8> const& corners, float lo, float hi, Axis axis) {
    bool const above = std::all_of(corners.begin(), corners.end(), [&](auto const& c) { return axis(c) > hi; });
    bool const below = std::all_of(corners.begin(), corners.end(), [&](auto const& c) { return axis(c) < lo; });
    return above || below;
}

}  // namespace

namespace math {

Frustum::Frustum(Mat4 const& m) {
    auto const& e = m.m;
    for (int k = 0; k < 8; ++k) {
        float const x = (k & 4) ? 1.0f : -1.0f;
        float const y = (k & 2) ? 1.0f : -1.0f;
        float const z = (k & 1) ? 1.0f : -1.0f;
        float const hx = e[0] * x + e[1] * y + e[2] * z + e[3];
        float const hy = e[4] * x + e[5] * y + e[6] * z + e[7];
        float const hz = e[8] * x + e[9] * y + e[10] * z + e[11];
        float const hw = e[12] * x + e[13] * y + e[14] * z + e[15];
        corners_[k] = Vec3<float>{hx, hy, hz} / hw;
    }
    make_planes();
}

void Frustum::make_planes() {
    for (int k = 0; k < 6; ++k) {
        Vec3<float> const& a = corners_[plane_corners[k][0]];
        Vec3<float> const& b = corners_[plane_corners[k][1]];
        Vec3<float> const& c = corners_[plane_corners[k][2]];
        // The anchor is the midpoint of the longest edge (the earlier edge on a tie): for the
        // trapezoid faces of a perspective frustum that is the face's diagonal, near its middle.
        Vec3<float> anchor = (a + b) * 0.5f;
        float longest = length_sq(b - a);
        if (length_sq(c - b) > longest) {
            anchor = (b + c) * 0.5f;
            longest = length_sq(c - b);
        }
        if (length_sq(a - c) > longest)
            anchor = (c + a) * 0.5f;

        Vec3<float> const n = triangle_normal(a, b, c);
        plane_anchors_[k] = {anchor, n};
        planes_[k] = {n.x, n.y, n.z, -dot(n, anchor)};
    }

    bounds_ = bounds_of_corners(corners_);
    sphere_ = {bounds_.centre, bounds_.radius};

    near_centre_ = plane_anchors_[4].point;
    far_centre_ = plane_anchors_[5].point;
    near_radius_ = farthest(near_centre_, corners_, {0, 2, 4});
    far_radius_ = farthest(far_centre_, corners_, {5, 3, 1});
    axis_length_sq_ = length_sq(near_centre_ - far_centre_);
    axis_middle_ = (near_centre_ + far_centre_) * 0.5f;
}

bool Frustum::point_inside(Vec3<float> const& p) const {
    for (int k = 0; k < 6; ++k) {
        if (plane_value(k, p) < 0.0f)
            return false;
    }
    return true;
}

bool Frustum::test_polyline(std::span<Vec3<float> const> points) const {
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        Vec3<float> const quarter = (points[i + 1] - points[i]) * 0.25f;
        Vec3<float> sample = points[i];
        for (int s = 0; s < 5; ++s) {
            if (point_inside(sample))
                return true;
            sample += quarter;
        }
    }
    return false;
}

bool Frustum::test_points(BoundingBox const& box, std::array<Vec3<float>, 8> const& corners) const {
    float v = plane_value(0, box.centre);
    for (int k = 1; k < 6; ++k)
        v = std::min(v, plane_value(k, box.centre));
    if (v > 0.0f)
        return true;
    if (-v > box.radius)
        return false;
    return outside_mask(box, corners) != EFrustumOverlap::Outside;
}

bool Frustum::test_rect(BoundingBox const& box) const {
    return test_points(box, box_corners(box));
}

EFrustumOverlap Frustum::outside_mask(BoundingBox const& box, std::array<Vec3<float>, 8> const& corners) const {
    bool any_behind = false;
    for (int k = 0; k < 6; ++k) {
        int behind = 0;
        for (Vec3<float> const& c : corners) {
            if (plane_value(k, c) < 0.0f)
                ++behind;
            else if (behind > 0)
                break;  // corners on both sides: this plane cannot reject the box
        }
        if (behind == 8)
            return EFrustumOverlap::Outside;
        any_behind = any_behind || behind > 0;
    }
    if (!any_behind)
        return EFrustumOverlap::Inside;

    // No single plane rejects the box, yet a box beside a narrow frustum's apex can still miss it:
    // the frustum's own corners all lie beyond the box on one axis.
    if (all_beyond(corners_, box.min.x, box.max.x, [](Vec3<float> const& c) { return c.x; }) ||
        all_beyond(corners_, box.min.y, box.max.y, [](Vec3<float> const& c) { return c.y; }) ||
        all_beyond(corners_, box.min.z, box.max.z, [](Vec3<float> const& c) { return c.z; }))
        return EFrustumOverlap::Outside;
    return EFrustumOverlap::Intersecting;
}

EFrustumOverlap Frustum::test_box(BoundingBox const& box) const {
    return outside_mask(box, box_corners(box));
}

}  // namespace math
