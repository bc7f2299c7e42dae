/*
 * Checks the view matrix builder and the mapping from window coordinates back to space. The two
 * matrix layouts matter throughout: the point transform takes rows, while LookAt and UnProject use
 * the column-major order of OpenGL, so view matrices are transposed before points go through them.
 * Small local versions of the OpenGL projection and product give the forward direction, and
 * UnProject has to undo it.
 */
#include "math_src/camera_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using math::Mat4;
using V3 = math::Vec3<float>;

void expect_near(V3 const& got, V3 const& want, float tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(LookAt, StoresTheViewMatrixTransposed) {
    // With the eye on the z axis and y up, the rotation is the identity and only the move by -5
    // remains. It lands in element 14; stored by rows it would be in element 11.
    Mat4 const v = math::LookAt(V3{0, 0, 5}, V3{0, 0, 0}, V3{0, 1, 0});
    Mat4 want = math::mat4_identity();
    want.m[14] = -5.0f;
    EXPECT_EQ(v, want);
}

TEST(LookAt, PutsTheEyeAtTheOriginLookingDownMinusZ) {
    struct case_t {
        V3 eye, target, up;
    };
    case_t const cases[] = {
        {{10, 2, -3}, {4, 7, 1}, {0, 1, 0}},
        {{0, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{-5, 100, 20}, {-5, 90, 0}, {0, 0, 1}},
    };
    for (case_t const& c : cases) {
        Mat4 const view = math::mat4_transpose(math::LookAt(c.eye, c.target, c.up));  // back to rows
        float const dist = math::length(c.target - c.eye);
        // The two points fix the frame: the eye goes to the origin and the target straight ahead
        // on -z, at its true distance, so the view neither scales nor shears.
        expect_near(math::transform_point(view, c.eye), V3{0, 0, 0}, 1e-4f);
        expect_near(math::transform_point(view, c.target), V3{0, 0, -dist}, 1e-4f);
        // Up stays up on screen: a point above the eye is in the upper half of the view.
        EXPECT_GT(math::transform_point(view, c.eye + c.up).y, 0.0f);
    }
}

TEST(LookAt, DegenerateDirectionsStayFinite) {
    // The first case has no view direction, as eye and target coincide; in the second, up is
    // parallel to the view, so their cross product is zero. Normalising either without a guard
    // would divide by zero.
    for (Mat4 const& v : {math::LookAt(V3{1, 2, 3}, V3{1, 2, 3}, V3{0, 1, 0}),
                          math::LookAt(V3{0, 0, 0}, V3{0, 5, 0}, V3{0, 1, 0})}) {
        for (float const e : v.m)
            EXPECT_TRUE(std::isfinite(e));
    }
}

// A perspective projection in the column-major layout OpenGL takes (gluPerspective).
Mat4 gl_perspective(float fovy, float aspect, float near, float far) {
    float const f = 1.0f / std::tan(fovy / 2.0f);
    Mat4 p;
    p.m[0] = f / aspect;
    p.m[5] = f;
    // This and element 14 map z = -near to -1 and z = -far to +1 after the division by w, which
    // element 11 sets to -z.
    p.m[10] = (far + near) / (near - far);
    p.m[11] = -1.0f;
    p.m[14] = 2.0f * far * near / (near - far);
    return p;
}

// Column-major product a * b as OpenGL computes it, and a column-major matrix times (p, 1).
Mat4 gl_mul(Mat4 const& a, Mat4 const& b) {
    // The loop adds onto this matrix, so it relies on a default Mat4 being all zeros.
    // gl_perspective does too for the elements it does not set.
    Mat4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            for (int k = 0; k < 4; ++k)
                r.m[c * 4 + row] += a.m[k * 4 + row] * b.m[c * 4 + k];
        }
    }
    return r;
}
math::Vec4<float> gl_apply(Mat4 const& a, V3 const& p) {
    float out[4];
    for (int row = 0; row < 4; ++row)
        out[row] = a.m[row] * p.x + a.m[4 + row] * p.y + a.m[8 + row] * p.z + a.m[12 + row];
    return {out[0], out[1], out[2], out[3]};
}

TEST(UnProject, InvertsTheOpenGLProjectionOfAPoint) {
    Mat4 model = math::mat4_identity();  // column-major: translation in 12, 13, 14
    model.m[12] = 2.0f;
    model.m[13] = -1.0f;
    model.m[14] = -3.0f;
    Mat4 const proj = gl_perspective(1.0f, 1.5f, 0.5f, 200.0f);
    std::array<int, 4> const viewport{10, 20, 600, 400};

    for (V3 const p : {V3{0.5f, 0.2f, -4.0f}, V3{-3.0f, 2.0f, -40.0f}, V3{1.0f, -1.0f, -1.0f}}) {
        // The model matrix applies first, then the projection. The next three lines divide by w
        // and map -1..1 onto the viewport, and depth onto 0..1, which is the window space
        // UnProject starts from.
        math::Vec4<float> const clip = gl_apply(gl_mul(proj, model), p);
        float const win_x = 10.0f + 600.0f * (clip.x / clip.w + 1.0f) / 2.0f;
        float const win_y = 20.0f + 400.0f * (clip.y / clip.w + 1.0f) / 2.0f;
        float const win_z = (clip.z / clip.w + 1.0f) / 2.0f;
        V3 got;
        ASSERT_TRUE(math::UnProject(model, proj, viewport, got.x, got.y, got.z, win_x, win_y, win_z));
        // The tolerance grows with distance, since depth values crowd together far from the eye:
        // 0.08 at z = -40, but 0.002 at z = -1.
        expect_near(got, p, 2e-3f * std::fabs(p.z));
    }
}

TEST(UnProject, DepthZeroAndOneGiveTheNearAndFarEndsOfThePickRay) {
    Mat4 const proj = gl_perspective(1.2f, 1.0f, 1.0f, 100.0f);
    std::array<int, 4> const viewport{0, 0, 10000, 10000};
    V3 near_point, far_point;
    // The window position is the middle of the viewport, so the pick ray runs along the view axis
    // and its ends are the near and far distances, 1 and 100.
    ASSERT_TRUE(math::UnProject(math::mat4_identity(), proj, viewport, near_point.x, near_point.y,
                                near_point.z, 5000.0f, 5000.0f, 0.0f));
    ASSERT_TRUE(math::UnProject(math::mat4_identity(), proj, viewport, far_point.x, far_point.y, far_point.z,
                                5000.0f, 5000.0f, 1.0f));
    expect_near(near_point, V3{0, 0, -1.0f}, 1e-4f);
    expect_near(far_point, V3{0, 0, -100.0f}, 0.05f);
}

TEST(UnProject, LeavesTheOutputsUntouchedWhenItCannotAnswer) {
    // A permutation swapping x and w: invertible, but window x at the viewport's centre maps to w = 0.
    Mat4 swap_x_w;
    // In column-major order elements 3 and 12 exchange x and w. Window x 50 of 100 is 0 in the
    // -1..1 range, and the inverse turns that 0 into w, which cannot be divided by.
    swap_x_w.m[3] = swap_x_w.m[5] = swap_x_w.m[10] = swap_x_w.m[12] = 1.0f;
    Mat4 singular = math::mat4_identity();
    // A zero on the diagonal makes the determinant zero, so no inverse exists.
    singular.m[10] = 0.0f;

    struct case_t {
        Mat4 model, proj;
    };
    case_t const cases[] = {
        {Mat4{}, Mat4{}}, {singular, math::mat4_identity()}, {math::mat4_identity(), swap_x_w}};
    for (case_t const& c : cases) {
        // Recognisable values, so that even a partial write before the failure would show.
        float x = 7.0f, y = 8.0f, z = 9.0f;
        EXPECT_FALSE(math::UnProject(c.model, c.proj, {0, 0, 100, 100}, x, y, z, 50.0f, 30.0f, 0.5f));
        EXPECT_EQ(x, 7.0f);
        EXPECT_EQ(y, 8.0f);
        EXPECT_EQ(z, 9.0f);
    }
}

}  // namespace
