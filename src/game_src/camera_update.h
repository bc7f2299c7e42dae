#pragma once
// The frame's camera. Only what the game update needs exists so far: the default perspective camera,
// its frustum corners for the view query, and the per-frame update, which keeps the camera as it is
// until the camera follows the player.

#include <array>

#include "math_src/camera.h"
#include "math_src/vec.h"

namespace game {

struct SessionInfo;

// A perspective camera: vertical field of view in degrees, view size (its aspect), near and far
// planes in metres, eye, target and up.
Camera MakePerspectiveCamera(float fov_degrees, float width, float height, float near_plane, float far_plane,
                             math::Vec3<float> eye, math::Vec3<float> target, math::Vec3<float> up);

// The eight world-space corners of the camera's view frustum, in math::Frustum's corner order.
// All at the eye when the view-projection cannot be inverted.
std::array<math::Vec3<float>, 8> CameraFrustumCorners(Camera const& camera);

// The camera of this frame from the previous one; `base_distance` (metres) is scaled by the camera
// distance setting once the camera follows the player.
Camera UpdateCamera(float base_distance, Camera const& previous, SessionInfo const& info);

}  // namespace game
