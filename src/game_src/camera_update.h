#pragma once
// The frame's camera: the default perspective camera, its frustum corners for the view query, and
// the per-frame update that follows the player.
//
// The update (worker thread, inside the game update, after the player step) runs one of two modes
// chosen by the preference "perspective":
//   0  the chase camera: behind the rider along its smoothed heading, tilted up between the two
//      angles of "camera.degree_range" as far as the terrain lets it see the rider;
//   1  (default) the follow camera: above and behind the rider at a pitch that steepens on steep
//      slopes and in the air, easing after the rider's ski direction.
// A new scene snaps either mode behind the scene's start; a warp snaps the follow camera to its
// target. Both keep their state in camera_state_t, which the session state owns, so every scene
// starts afresh.

#include <array>
#include <cstdint>
#include <optional>

#include "math_src/camera.h"
#include "math_src/vec.h"

namespace game {

struct SessionInfo;

// Perspective 0 between updates.
struct camera_chase_state_t {
    bool placed = false;           // eye, target and up hold a camera
    float yaw = 0.0f;              // radians, the eased heading the camera looks along
    std::optional<float> heading;  // radians, the wanted heading before easing; empty until the first update
    float pitch_blend = 0.0f;      // 0 the lower end of "camera.degree_range", 1 the upper
    float slope = 0.0f;            // radians, the eased slope under the rider
    math::Vec3<float> eye;
    math::Vec3<float> target;
    math::Vec3<float> up{0.0f, 0.0f, 1.0f};
};

// Perspective 1 between updates.
struct camera_follow_state_t {
    bool initialised = false;
    math::Vec2<float> ski_direction{0.0f, 1.0f};  // unit, smoothed
    math::Vec2<float> direction{0.0f, 1.0f};      // unit, where the camera looks horizontally
    math::Vec3<float> focus;
    math::Vec3<float> eye;
    math::Vec3<float> target;
    math::Vec3<float> up{0.0f, 0.0f, 1.0f};
    float pitch = 52.0f;     // degrees above the horizon, 2..88
    float distance = 60.0f;  // metres from the look point
};

struct camera_state_t {
    camera_chase_state_t chase;
    camera_follow_state_t follow;
};

// A perspective camera: vertical field of view in degrees, view size (its aspect), near and far
// planes in metres, eye, target and up.
Camera MakePerspectiveCamera(float fov_degrees, float width, float height, float near_plane, float far_plane,
                             math::Vec3<float> eye, math::Vec3<float> target, math::Vec3<float> up);

// The eight world-space corners of the camera's view frustum, in math::Frustum's corner order.
// All at the eye when the view-projection cannot be inverted.
std::array<math::Vec3<float>, 8> CameraFrustumCorners(Camera const& camera);

// The near and far planes (metres) from the configured pair: + 5 and + 20 with "perspective" not
// 0, and the far plane 90 further with "view_distance" 1.
math::Vec2<float> GetCameraNearFar(math::Vec2<float> configured, std::uint32_t perspective,
                                   std::uint32_t view_distance);

// How fast the chase camera's yaw follows the heading for a difference of `degrees` (0..360):
// linear in the table (0, 0.005), (15, 0.01), (45, 0.5), (90, 2), (135, 4), (180, 8), (360, 16).
float ChaseYawRate(float degrees);

// The follow camera's pitch after one update of `dt` seconds: +10 degrees with the eye less than
// 5 m above the terrain; otherwise eased towards `wanted`; always within 2..88.
float NextFollowPitch(float pitch, float wanted, float eye_clearance, float dt);

// The camera of this frame from the previous one and the state; `base_distance` (metres, 37 by
// default) is scaled by the camera distance setting. Without an installed scene the previous camera
// stays. Worker thread.
Camera UpdateCamera(float base_distance, Camera const& previous, SessionInfo const& info, camera_state_t& state);

}  // namespace game
