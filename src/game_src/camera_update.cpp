#include "game_src/camera_update.h"

#include <cmath>
#include <numbers>

#include "math_src/camera_math.h"
#include "math_src/mat4.h"

namespace game {

Camera MakePerspectiveCamera(float fov_degrees, float width, float height, float near_plane, float far_plane,
                             math::Vec3<float> eye, math::Vec3<float> target, math::Vec3<float> up) {
    Camera camera;
    camera.SetPerspective({width, height}, {near_plane, far_plane}, eye, target, up, fov_degrees);
    return camera;
}

std::array<math::Vec3<float>, 8> CameraFrustumCorners(Camera const& camera) {
    std::array<math::Vec3<float>, 8> corners{};
    math::Mat4 const column_major = math::mat4_transpose(camera.view_projection);
    for (int k = 0; k < 8; ++k) {
        // Clip-space corner: x from bit 2, y from bit 1, z from bit 0; window coordinates over a
        // 2 x 2 viewport map -1..1 to 0..2 and depth -1..1 to 0..1.
        float const x = (k & 4) ? 1.0f : -1.0f;
        float const y = (k & 2) ? 1.0f : -1.0f;
        float const z = (k & 1) ? 1.0f : -1.0f;
        math::Vec3<float> p = camera.eye;
        if (!math::UnProject(math::mat4_identity(), column_major, {0, 0, 2, 2}, p.x, p.y, p.z, x + 1.0f,
                             y + 1.0f, (z + 1.0f) * 0.5f))
            p = camera.eye;
        corners[static_cast<std::size_t>(k)] = p;
    }
    return corners;
}

Camera UpdateCamera(float base_distance, Camera const& previous, SessionInfo const& info) {
    (void)base_distance;
    (void)info;
    return previous;
}

}  // namespace game
