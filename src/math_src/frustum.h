#pragma once
// The view frustum and its visibility tests. The camera builds one per view from the inverse of its
// view-projection matrix; the update and the renderers test boxes, corner sets and polylines (lift
// cables, railways) against it before they spend draw calls.
//
//   math::Frustum const view(inverse_view_projection);
//   if (view.test_rect(item_bounds)) { ... draw ... }
//
// Sign convention: the value of point p for plane k is dot(n_k, p) + d_k; a point is inside when no
// plane gives it a negative value. With the inverse view-projection of a right-handed camera and an
// OpenGL projection (negative determinant) the planes' normals point into the frustum. A matrix that
// keeps orientation (the identity, say) gives outward normals, and every test reads inside-out.
//
// The tests read only the precomputed planes and corners: no square root and no allocation per test.
// A frustum is a value; its tests are const and safe from any thread.

#include <array>
#include <cstdint>
#include <span>

#include "math_src/bounds.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace math {

// How a box lies against the frustum.
enum class EFrustumOverlap : std::uint8_t {
    Outside = 0,
    Inside = 1,        // every corner inside every plane
    Intersecting = 2,  // possibly visible, crossing at least one plane
};

struct Frustum {
    struct plane_anchor_t {
        Vec3<float> point;                 // midpoint of the longest edge of the plane's corner triangle
        Vec3<float> normal{0.0f, 0.0f, 1.0f};  // unit
    };
    struct sphere_t {
        Vec3<float> centre;
        float radius = 0.0f;
    };

    // Corner k is the clip-space point (x, y, z) mapped to world space, x = +1 when bit 2 of k is
    // set (else -1), y = +1 for bit 1, z = +1 for bit 0 (so corners 0, 2, 4, 6 are on the near plane).
    std::array<Vec3<float>, 8> corners_{};
    // Planes: 0 left (x = -1), 1 right, 2 bottom (y = -1), 3 top, 4 near (z = -1), 5 far.
    std::array<plane_anchor_t, 6> plane_anchors_{};
    std::array<Vec4<float>, 6> planes_{make_reset_planes()};  // (nx, ny, nz, d), d = -dot(n, anchor)
    BoundingBox bounds_;  // of the eight corners
    sphere_t sphere_;     // bounds_' centre and radius
    Vec3<float> near_centre_;
    Vec3<float> far_centre_;
    float near_radius_ = 0.0f;  // largest distance from near_centre_ to the near corners 0, 2, 4
    float far_radius_ = 0.0f;   // largest distance from far_centre_ to the far corners 5, 3, 1
    float axis_length_sq_ = 0.0f;
    Vec3<float> axis_middle_;

    // The reset frustum: corners at the origin, planes (0, 0, 1, 0).
    Frustum() = default;
    // Corners from `m` (rows, as every Mat4): each clip-space corner c, (m c).xyz / (m c).w; then
    // make_planes. `m` is the inverse of the camera's view-projection.
    explicit Frustum(Mat4 const& m);

    // Recomputes every field after the corners; callers that move corners call it again.
    void make_planes();

    // True when some sample of some segment (each segment sampled at 0, 1/4, 1/2, 3/4 and 1) is
    // inside. A single point is no line and is never visible.
    bool test_polyline(std::span<Vec3<float> const> points) const;

    // True when the box may be visible: the sphere settles boxes whose centre is inside or whose
    // sphere is behind a plane, the corners the rest. `corners` are box_corners(box).
    bool test_points(BoundingBox const& box, std::array<Vec3<float>, 8> const& corners) const;
    bool test_rect(BoundingBox const& box) const;

    // Outside when all corners are behind one plane, or the frustum lies wholly beyond the box on
    // one axis; Inside when no corner is behind any plane; else Intersecting. `corners` are
    // box_corners(box).
    EFrustumOverlap outside_mask(BoundingBox const& box, std::array<Vec3<float>, 8> const& corners) const;
    EFrustumOverlap test_box(BoundingBox const& box) const;

private:
    static constexpr std::array<Vec4<float>, 6> make_reset_planes() {
        std::array<Vec4<float>, 6> p{};
        for (Vec4<float>& v : p)
            v = {0.0f, 0.0f, 1.0f, 0.0f};
        return p;
    }
    float plane_value(int k, Vec3<float> const& p) const {
        return planes_[k].x * p.x + planes_[k].y * p.y + planes_[k].z * p.z + planes_[k].w;
    }
    bool point_inside(Vec3<float> const& p) const;
};

}  // namespace math
