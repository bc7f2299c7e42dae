#include "math_src/frustum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math_src/detail/mat4_inverse.h"

namespace {

using V3 = math::Vec3<float>;
using math::BoundingBox;
using math::EFrustumOverlap;
using math::Frustum;

// A camera at the origin looking down -z (the identity view), 90 degrees vertical field of view,
// square, near 1 m, far 100 m: the frustum is the pyramid |x| <= -z, |y| <= -z, -100 <= z <= -1.
Frustum camera_frustum() {
    float const n = 1.0f;
    float const f = 100.0f;
    math::Mat4 proj;  // OpenGL perspective in rows, cot(45 degrees) = 1
    proj.m[0] = 1.0f;
    proj.m[5] = 1.0f;
    proj.m[10] = (f + n) / (n - f);
    proj.m[11] = 2.0f * f * n / (n - f);
    proj.m[14] = -1.0f;
    math::Mat4 inverse;
    EXPECT_NE(math::detail::invert_by_cofactors(proj, inverse), 0.0f);
    return Frustum(inverse);
}

void expect_near(V3 const& got, V3 const& want, float tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

BoundingBox box(V3 const& min, V3 const& max) {
    return math::box_from_centre_size((min + max) * 0.5f, max - min);
}

// The camera's use: build the frustum from the inverse view-projection, test item boxes.
TEST(Frustum, CameraSeesWhatIsInFrontBetweenNearAndFar) {
    Frustum const view = camera_frustum();
    EXPECT_TRUE(view.test_rect(box({-1, -1, -11}, {1, 1, -9})));
    EXPECT_EQ(view.test_box(box({-1, -1, -11}, {1, 1, -9})), EFrustumOverlap::Inside);
    EXPECT_FALSE(view.test_rect(box({-1, -1, 9}, {1, 1, 11})));     // behind the camera
    EXPECT_FALSE(view.test_rect(box({-1, -1, -150}, {1, 1, -120})));  // beyond the far plane
    EXPECT_FALSE(view.test_rect(box({30, -1, -21}, {32, 1, -19})));   // off to the right
    EXPECT_EQ(view.test_box(box({-1, -1, -0.5f}, {1, 1, 0.5f})), EFrustumOverlap::Outside);  // before near
    EXPECT_EQ(view.test_box(box({15, -1, -21}, {25, 1, -19})), EFrustumOverlap::Intersecting);
}

TEST(Frustum, CornersOfTheCameraFrustum) {
    Frustum const view = camera_frustum();
    // Bit 2 picks +x, bit 1 +y, bit 0 the far plane.
    expect_near(view.corners_[0], {-1, -1, -1}, 1e-4f);
    expect_near(view.corners_[1], {-100, -100, -100}, 1e-2f);
    expect_near(view.corners_[6], {1, 1, -1}, 1e-4f);
    expect_near(view.corners_[7], {100, 100, -100}, 1e-2f);

    expect_near(view.near_centre_, {0, 0, -1}, 1e-4f);
    expect_near(view.far_centre_, {0, 0, -100}, 1e-2f);
    EXPECT_NEAR(view.near_radius_, std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(view.far_radius_, 100.0f * std::sqrt(2.0f), 1e-2f);
    EXPECT_NEAR(view.axis_length_sq_, 99.0f * 99.0f, 0.5f);
    expect_near(view.axis_middle_, {0, 0, -50.5f}, 1e-2f);
    expect_near(view.bounds_.min, {-100, -100, -100}, 1e-2f);
    expect_near(view.bounds_.max, {100, 100, -1}, 1e-2f);
    EXPECT_EQ(view.sphere_.centre, view.bounds_.centre);
    EXPECT_EQ(view.sphere_.radius, view.bounds_.radius);
}

TEST(Frustum, CameraPlanesPointInwards) {
    Frustum const view = camera_frustum();
    std::vector<V3> const inside{{0, 0, -1}, {0, 0, -50}, {0, 0, -100}, {9.9f, -9.9f, -10}, {-99, 99, -99.5f}};
    for (V3 const& p : inside) {
        SCOPED_TRACE(p.z);
        for (math::Vec4<float> const& plane : view.planes_) {
            EXPECT_NEAR(math::length(math::xyz(plane)), 1.0f, 1e-5f);
            EXPECT_GE(plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w, -1e-2f);
        }
    }
}

TEST(Frustum, IdentityGivesTheClipCubeWithOutwardNormals) {
    Frustum const cube(math::mat4_identity());
    for (int k = 0; k < 8; ++k) {
        V3 const want{(k & 4) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 1) ? 1.0f : -1.0f};
        EXPECT_EQ(cube.corners_[k], want);
    }
    EXPECT_EQ(cube.planes_[0], (math::Vec4<float>{-1, 0, 0, -1}));
    // Every plane reads the cube's centre as 1 behind it: the tests read inside-out.
    for (math::Vec4<float> const& plane : cube.planes_)
        EXPECT_FLOAT_EQ(plane.w, -1.0f);
    EXPECT_FALSE(cube.test_polyline(std::vector<V3>{{-0.5f, 0, 0}, {0.5f, 0, 0}}));
}

TEST(Frustum, DefaultIsTheResetFrustum) {
    Frustum const reset;
    for (math::Vec4<float> const& plane : reset.planes_)
        EXPECT_EQ(plane, (math::Vec4<float>{0, 0, 1, 0}));
    for (auto const& anchor : reset.plane_anchors_) {
        EXPECT_EQ(anchor.point, (V3{0, 0, 0}));
        EXPECT_EQ(anchor.normal, (V3{0, 0, 1}));
    }
}

TEST(Frustum, BoxEnclosingTheFrustumIntersects) {
    Frustum const view = camera_frustum();
    BoundingBox const world = box({-500, -500, -500}, {500, 500, 500});
    EXPECT_EQ(view.test_box(world), EFrustumOverlap::Intersecting);
    EXPECT_TRUE(view.test_rect(world));
}

TEST(Frustum, BoxBesideTheFrustumIsRejectedByItsCorners) {
    Frustum const view = camera_frustum();
    // Every plane has some corner of this box on its inner side, yet all of it lies beyond the
    // frustum's largest x (100 at the far plane).
    BoundingBox const beside = box({101, -1000, -300}, {200, 1000, 50});
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        math::Vec4<float> const& plane = view.planes_[k];
        bool some_inside = false;
        for (V3 const& c : math::box_corners(beside))
            some_inside = some_inside || plane.x * c.x + plane.y * c.y + plane.z * c.z + plane.w >= 0.0f;
        EXPECT_TRUE(some_inside);
    }
    EXPECT_EQ(view.test_box(beside), EFrustumOverlap::Outside);
    EXPECT_FALSE(view.test_rect(beside));
}

TEST(Frustum, SphereShortcutsAgreeWithTheCornerTest) {
    // test_rect settles many boxes by their sphere alone; it must never disagree with the full test.
    Frustum const view = camera_frustum();
    for (float x = -140.0f; x <= 140.0f; x += 20.0f) {
        for (float z = -160.0f; z <= 40.0f; z += 10.0f) {
            for (float size : {0.5f, 8.0f, 60.0f}) {
                BoundingBox const b = math::box_from_centre_size({x, 0.3f * x, z}, {size, size, size});
                SCOPED_TRACE(testing::Message() << x << " " << z << " " << size);
                EXPECT_EQ(view.test_rect(b), view.test_box(b) != EFrustumOverlap::Outside);
            }
        }
    }
}

TEST(Frustum, PolylineIsVisibleWhenASampleOfASegmentIsInside) {
    Frustum const view = camera_frustum();
    // Both ends far outside to the sides; the middle sample is straight ahead.
    EXPECT_TRUE(view.test_polyline(std::vector<V3>{{-1000, 0, -50}, {1000, 0, -50}}));
    // A cable passing the frustum between samples is missed: only five samples per segment.
    EXPECT_FALSE(view.test_polyline(std::vector<V3>{{-1000, 0, -50}, {1200, 0, -50}}));
    EXPECT_FALSE(view.test_polyline(std::vector<V3>{{-10, 0, 10}, {10, 0, 10}}));
    // The second segment reaches in.
    EXPECT_TRUE(view.test_polyline(std::vector<V3>{{0, 0, 50}, {0, 0, 10}, {0, 0, -10}}));
    // One point is no line, even inside.
    EXPECT_FALSE(view.test_polyline(std::vector<V3>{{0, 0, -10}}));
    EXPECT_FALSE(view.test_polyline(std::vector<V3>{}));
}

TEST(Frustum, MovedCornersTakeEffectAfterMakePlanes) {
    Frustum view = camera_frustum();
    BoundingBox const ahead = box({-1, -1, -11}, {1, 1, -9});
    // Turn the frustum round to look down +z.
    for (V3& c : view.corners_)
        c = {-c.x, c.y, -c.z};
    EXPECT_TRUE(view.test_rect(ahead));  // planes not yet recomputed
    view.make_planes();
    EXPECT_FALSE(view.test_rect(ahead));
    EXPECT_TRUE(view.test_rect(box({-1, -1, 9}, {1, 1, 11})));
}

}  // namespace
