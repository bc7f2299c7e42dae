#pragma once
// The camera record of every view of the game (the player's camera, the sun's occlusion camera,
// previews, the minimap) and its operations.
//
//   math::Camera camera;
//   camera.SetPerspective({w, h}, {1, 1000}, eye, target, {0, 0, 1}, 60.0f);
//   math::Vec2<float> const at = camera.WorldToScreen(flag);  // fractions, y down
//
// Matrices are math::Mat4 in rows (mat4.h); the *_t members are the transposed copies the shaders
// take. A plain record: any thread may use the records it owns; the frame's copies are read by const&.

#include "math_src/frustum.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace math {

struct alignas(64) Camera {
    math::Vec2<float> near_far;                        // clip planes, metres
    math::Vec2<float> viewport{1.0f, 1.0f};            // aspect of a perspective camera
    math::Vec3<float> eye;                             // world position, metres
    math::Vec3<float> up;
    math::Vec3<float> target;
    math::Mat4 projection = math::mat4_identity();
    math::Mat4 view = math::mat4_identity();             // rows (math::LookAt transposed)
    math::Mat4 view_projection = math::mat4_identity();  // projection x view
    math::Mat4 inverse_view_projection = math::mat4_identity();
    math::Mat4 view_t = math::mat4_identity();
    math::Mat4 projection_t = math::mat4_identity();
    float fov = 0.0f;  // vertical, degrees; 0 for orthographic cameras
    math::Frustum frustum{math::mat4_identity()};
    bool derived_valid = false;

    // Vertical field of view `fov_degrees`; a zero aspect, equal planes or a zero angle give the
    // identity projection.
    void SetPerspective(math::Vec2<float> viewport_size, math::Vec2<float> planes, math::Vec3<float> eye_at,
                        math::Vec3<float> look_at, math::Vec3<float> up_dir, float fov_degrees);
    // A box `width` x `height` across, centred on the view axis.
    void SetOrthographic(math::Vec2<float> viewport_size, math::Vec2<float> planes, math::Vec3<float> eye_at,
                         math::Vec3<float> look_at, math::Vec3<float> up_dir, float width, float height);
    // View-projection, its inverse, the transposed copies and the frustum from projection and view.
    void UpdateDerived();
    // Screen fractions, x right, y down: the target maps to (0.5, 0.5). A point on the camera plane
    // (w = 0) gives (0, 0); points behind the camera are not rejected, callers test the range.
    math::Vec2<float> WorldToScreen(math::Vec3<float> const& point) const;
};

// The inverse of `m`; the identity when |det| is at or below 1e-30 (no inverse).
Mat4 mat4_inverse(Mat4 const& m);

}  // namespace math
