/*
 * Checks a camera that is set up in one call, as perspective or orthographic, and then answers
 * from matrices and a frustum derived from that set-up. Screen positions are fractions of the
 * screen from 0 to 1 with y growing downwards. The tests cover the projection of known points,
 * set-ups that allow no projection, and the agreement between frustum, view-projection and its
 * inverse.
 */
#include "math_src/camera.h"

#include <gtest/gtest.h>

#include "math_src/bounds.h"

namespace {

// Eye, target and up are deliberately off-axis, so swapped axes or a transposed matrix would not
// cancel out by symmetry.
math::Camera Perspective() {
    math::Camera camera;
    camera.SetPerspective({1600.0f, 900.0f}, {1.0f, 1000.0f}, {10.0f, -20.0f, 30.0f}, {60.0f, 40.0f, 5.0f},
                          {0.0f, 0.0f, 1.0f}, 60.0f);
    return camera;
}

math::Camera Orthographic() {
    math::Camera camera;
    camera.SetOrthographic({512.0f, 512.0f}, {1.0f, 200.0f}, {0.0f, 0.0f, 100.0f}, {20.0f, 10.0f, 0.0f},
                           {0.0f, 0.0f, 1.0f}, 120.0f, 80.0f);
    return camera;
}

TEST(Camera, TheTargetProjectsToTheScreenCentreAndHigherPointsAboveIt) {
    for (math::Camera const& camera : {Perspective(), Orthographic()}) {
        // Both kinds of camera must put the target in the middle, whatever the field of view or
        // the view size.
        math::Vec2<float> const centre = camera.WorldToScreen(camera.target);
        EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
        EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
        // y grows downwards: a point above the target is in the upper half.
        math::Vec3<float> const above{camera.target.x, camera.target.y, camera.target.z + 5.0f};
        EXPECT_LT(camera.WorldToScreen(above).y, 0.5f);
        EXPECT_TRUE(camera.derived_valid);
    }
}

TEST(Camera, APointOnTheCameraPlaneGivesTheOrigin) {
    math::Camera const camera = Perspective();
    // Beside the eye, perpendicular to the view direction: clip w is 0.
    math::Vec3<float> const d = camera.target - camera.eye;
    // Swapping x and y with one sign changed gives a vector whose dot product with d is zero: for
    // d = (50, 60, -25) it is (-60, 50, 0).
    math::Vec3<float> const side{-d.y, d.x, 0.0f};
    math::Vec2<float> const at = camera.WorldToScreen(camera.eye + side);
    // The division by w is impossible here, so a fixed answer stands in for infinity or NaN. The
    // same (0, 0) is also a valid screen corner, so callers cannot tell the two apart by value.
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, 0.0f);
}

TEST(Camera, DegenerateSetUpsGiveTheIdentityProjection) {
    struct case_t {
        math::Vec2<float> viewport;
        math::Vec2<float> planes;
        float fov;
    } const cases[] = {
        {{0.0f, 900.0f}, {1.0f, 100.0f}, 60.0f},     // zero aspect
        {{1600.0f, 900.0f}, {5.0f, 5.0f}, 60.0f},    // equal planes
        {{1600.0f, 900.0f}, {1.0f, 100.0f}, 0.0f},   // zero angle
    };
    for (case_t const& c : cases) {
        math::Camera camera;
        camera.SetPerspective(c.viewport, c.planes, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, c.fov);
        // Each case would divide by zero while building the projection; the identity keeps the
        // matrix finite.
        EXPECT_EQ(camera.projection, math::mat4_identity());
    }
}

TEST(Camera, TheFrustumHoldsWhatTheCameraSees) {
    math::Camera const camera = Perspective();
    math::Vec3<float> const d = camera.target - camera.eye;
    math::Vec3<float> const size{2, 2, 2};
    EXPECT_TRUE(camera.frustum.test_rect(math::box_from_centre_size(camera.target, size)));
    // This centre is the target mirrored through the eye, as far behind the camera as the target
    // is in front.
    EXPECT_FALSE(camera.frustum.test_rect(math::box_from_centre_size(camera.eye - d, size)));
    // The inverse undoes the view-projection.
    math::Mat4 const product = math::mat4_mul(camera.view_projection, camera.inverse_view_projection);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-4f);
}

}  // namespace
