/*
 * Builds the matrices and the frustum of a camera and projects world points to the screen with
 * them. Both setters write the projection, store the camera's parameters, take the view from
 * LookAt and finish with UpdateDerived, which recomputes whatever depends on projection and view.
 * Code that writes projection or view directly must call UpdateDerived itself before it uses the
 * frustum, the transposed copies or WorldToScreen, which reads the stored product.
 */
#include "math_src/camera.h"

#include <cmath>
#include <numbers>

#include "math_src/camera_math.h"

namespace math {

// Inverts through the adjugate: each entry of `inv` is first a signed 3 x 3 cofactor of `a`,
// written straight to its transposed place, and all sixteen are then divided by the determinant.
// The signs alternate like a chessboard, so one changed index or sign spoils the inverse without
// any error.
Mat4 mat4_inverse(Mat4 const& a) {
    auto const& m = a.m;
    Mat4 r{};
    auto& inv = r.m;
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // The first row of `a` times the first column of the adjugate gives the determinant without
    // further cofactors. The products are summed in double to lose less when large terms cancel.
    double const det = double(m[0]) * inv[0] + double(m[1]) * inv[4] + double(m[2]) * inv[8] +
                       double(m[3]) * inv[12];
    if (std::abs(det) <= 1e-30)
        return mat4_identity();
    // With |det| above 1e-30 the reciprocal stays below 1e30 and fits a float.
    float const k = static_cast<float>(1.0 / det);
    for (float& v : inv)
        v *= k;
    return r;
}

void Camera::SetPerspective(math::Vec2<float> viewport_size, math::Vec2<float> planes, math::Vec3<float> eye_at,
                            math::Vec3<float> look_at, math::Vec3<float> up_dir, float fov_degrees) {
    // Dividing by 360 instead of 180 halves the angle in the same step: 60 degrees give pi / 6,
    // whose cotangent is about 1.73.
    float const a = fov_degrees * std::numbers::pi_v<float> / 360.0f;  // half the angle, radians
    // A viewport of zero height yields aspect 0, which the test below turns into the identity
    // projection instead of a division by zero.
    float const aspect = viewport_size.y != 0.0f ? viewport_size.x / viewport_size.y : 0.0f;
    float const n = planes.x;
    float const f = planes.y;
    projection = math::mat4_identity();
    if (aspect != 0.0f && f != n && std::sin(a) != 0.0f) {
        float const cot = std::cos(a) / std::sin(a);
        // Starts again from zeros because the identity's 1 in m[15] would be added to w; with
        // m[14] = -1, w is then the distance in front of the eye.
        projection = math::Mat4{};
        projection.m[0] = cot / aspect;
        projection.m[5] = cot;
        // These two terms map the near plane to depth -1 and the far plane to +1 after the
        // division by w. With planes 1 and 1000, view z = -1 gives (1001 - 2000) / 999 = -1 over w
        // = 1, and z = -1000 gives 1000 over w = 1000.
        projection.m[10] = -(n + f) / (f - n);
        projection.m[11] = -2.0f * n * f / (f - n);
        projection.m[14] = -1.0f;
    }
    // The parameters are stored before the view is built, since LookAt is given the members eye,
    // target and up.
    viewport = viewport_size;
    near_far = planes;
    eye = eye_at;
    target = look_at;
    up = up_dir;
    fov = fov_degrees;
    // LookAt stores its matrix transposed; the camera keeps rows like every other Mat4.
    view = math::mat4_transpose(math::LookAt(eye, target, up));
    UpdateDerived();
}

void Camera::SetOrthographic(math::Vec2<float> viewport_size, math::Vec2<float> planes, math::Vec3<float> eye_at,
                             math::Vec3<float> look_at, math::Vec3<float> up_dir, float width, float height) {
    float const n = planes.x;
    float const f = planes.y;
    projection = math::mat4_identity();
    // Half the width to either side of the axis lands on -1 and +1: for width 20, x = 10 gives 1.
    // A zero width or height keeps a scale of 1.
    projection.m[0] = width != 0.0f ? 2.0f / width : 1.0f;
    projection.m[5] = height != 0.0f ? 2.0f / height : 1.0f;
    // Near maps to -1 and far to +1 as in the perspective case, but linearly and with w staying 1:
    // planes 0 and 100 give -0.02 and -1, so view z = -100 comes out at 1. Equal planes keep the
    // identity's depth row.
    if (f != n) {
        projection.m[10] = -2.0f / (f - n);
        projection.m[11] = -(n + f) / (f - n);
    }
    viewport = viewport_size;
    near_far = planes;
    eye = eye_at;
    target = look_at;
    up = up_dir;
    fov = 0.0f;
    view = math::mat4_transpose(math::LookAt(eye, target, up));
    UpdateDerived();
}

void Camera::UpdateDerived() {
    // The product comes first because its inverse is taken from it, and the frustum is built from
    // that inverse.
    view_projection = math::mat4_mul(projection, view);
    inverse_view_projection = math::mat4_inverse(view_projection);
    view_t = math::mat4_transpose(view);
    projection_t = math::mat4_transpose(projection);
    frustum = math::Frustum(inverse_view_projection);
    derived_valid = true;
}

math::Vec2<float> Camera::WorldToScreen(math::Vec3<float> const& p) const {
    auto const& m = view_projection.m;
    // Rows 0, 1 and 3 of the product give clip x, y and w; the depth row is not needed for a
    // screen position.
    float const cx = m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
    float const cy = m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7];
    float const cw = m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15];
    if (cw == 0.0f)
        return {0.0f, 0.0f};
    // Moves -1..1 to 0..1 and turns y over: x and y both 0.5 after the division give (0.75, 0.25).
    // Behind a perspective camera w is negative, so the division mirrors the point through the
    // screen centre and it can still land inside 0..1.
    return {0.5f * cx / cw + 0.5f, 1.0f - (0.5f * cy / cw + 0.5f)};
}

}  // namespace math
