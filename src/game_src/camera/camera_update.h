#pragma once
// The frame's camera: the default perspective camera, its frustum corners for the view query, and
// the per-frame update that follows the player.
//
// The update (worker thread, inside the game update, after the player step) runs one of two modes
// chosen by the preference "perspective":
//   0  the chase camera: ahead of the rider along its smoothed heading, looking back at it, tilted
//      up between the two angles of "camera.degree_range" as far as the terrain lets it see the
//      rider; in a half-pipe it stands down the pipe and looks back up it;
//   1  (default) the follow camera: above and behind the rider at a pitch that steepens on steep
//      slopes and in the air, easing after the rider's ski direction; its distance, look-ahead,
//      pitches and terrain clearance come from the "camera.follow" keys.
// A new scene snaps the chase camera in front of the scene's start and the follow camera behind it;
// a warp snaps the follow camera to its target. Both keep their state in camera_state_t
// (camera_state.h), which the session state owns, so every scene starts afresh. The telescope then pulls the camera towards its
// view, and a replay of a recorded run replaces it by the replay's orbit camera.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "game_src/camera/camera_state.h"
#include "math_src/camera.h"
#include "math_src/vec.h"

namespace game {

struct ChallengeInfo;
struct SessionInfo;
namespace ns_sceneinfo_types {
struct HalfpipeInfo;
}

// A perspective camera: vertical field of view in degrees, view size (its aspect), near and far
// planes in metres, eye, target and up.
math::Camera MakePerspectiveCamera(float fov_degrees, float width, float height, float near_plane, float far_plane,
                             math::Vec3<float> eye, math::Vec3<float> target, math::Vec3<float> up);

// The eight world-space corners of the camera's view frustum, in math::Frustum's corner order.
// All at the eye when the view-projection cannot be inverted.
std::array<math::Vec3<float>, 8> CameraFrustumCorners(math::Camera const& camera);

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

// What scales the chase camera's distance besides the base distance. Times are seconds.
struct chase_distance_input_t {
    float base = 37.0f;                // metres
    std::uint8_t camera_distance = 1;  // the setting: 0 near, 1 normal, 2 far, 3 very far
    std::optional<float> menu_open_for;  // since the menu opened, while it is open
    bool far_camera = false;             // the render switch
    bool portrait = false;               // the screen is not wider than high
    // Since the lift ride started while riding, else since the last ride ended; empty without one.
    std::optional<float> lift_time;
    bool riding = false;
    bool top_to_bottom = false;  // a top-to-bottom challenge runs
    // Since the popup opened while open, else since it closed; empty when no popup ever opened.
    std::optional<float> popup_time;
    bool popup_open = false;
    std::optional<float> tutorial_play_time;  // play time while the distance lesson is pending
    float screen_ratio_factor = 1.0f;         // "camera.screen_ratio_zoom" at the screen's shape
};

// The chase camera's distance, metres: the base scaled by the setting (0.75, 1, 1.3, 2), 10 m
// further over the first 3 s of an open menu, doubled by the far-camera switch, x 1.5 on a portrait
// screen; for settings 0 and 1 up to x 1.5 over the first second of a lift ride (and back over the
// first second after it) and x 1.25 in a top-to-bottom challenge; down to x 0.8 over 0.3 s when a
// popup opens (and back when it closes); from x 0.75 to 1 over the first 80 s of play while the
// distance lesson is pending; finally x the screen-ratio factor.
float ChaseDistance(chase_distance_input_t const& in);

// How close the point (x, y) is to the nearest circular camera zone (x, y, z, radius): 1 inside a
// zone or within 10 m of its edge, falling to 0 at 20 m; 0 without zones.
float CameraZoneProximity(math::Vec2<float> point, std::span<math::Vec4<float> const> zones);

// Near the start line of a challenge (its first gate) that the rider has just crossed in the
// course's direction (first to second gate middle), within 20 m of the line's middle and heading
// within 45 degrees of the course: the heading (radians) from `point` to the nearest middle of a
// later gate still ahead along the course. The first such challenge in scene order counts; nothing
// when none does.
std::optional<float> ChallengeStartHeading(std::span<ChallengeInfo const> challenges, math::Vec2<float> point,
                                           float rider_heading);

// The first path zone (half-pipe) that holds `point`: inside its rectangle and, for some pair of
// consecutive centre-line points, no further from the segment between them than the larger of
// their two radii.
std::optional<std::size_t> FindPathZone(std::span<ns_sceneinfo_types::HalfpipeInfo const> zones,
                                        math::Vec2<float> point);

struct path_follow_input_t {
    math::Vec2<float> position;                   // the rider, metres
    float centre_height = 0.0f;                   // of the rider's centre, metres
    math::Vec2<float> ski_direction{0.0f, 1.0f};  // unit
    math::Vec2<float> eye;                        // the chase camera's eased eye of the last update
    bool airborne = false;                        // a jump is under way
};

struct path_follow_view_t {
    math::Vec3<float> eye;
    math::Vec3<float> target;
};

// The chase camera in a half-pipe. The view switches on once the rider, on the ground in a zone,
// is no nearer the zone's far end than the camera and not yet on its last segment; it stays on
// until the rider leaves every zone. While on, the eye stands 50 m down the pipe from the rider
// (along the nearest centre-line segment) and 10 m along the kept ski direction, 30 m over the
// rider's centre and at least 4 m over the terrain; it looks at the centre line 3 m down from the
// rider's nearest point, at the terrain height there carried along the segment's slope. Empty
// while off. `height` is the terrain height at a point.
std::optional<path_follow_view_t> UpdatePathFollow(std::span<ns_sceneinfo_types::HalfpipeInfo const> zones,
                                                   path_follow_input_t const& in,
                                                   camera_path_follow_state_t& state,
                                                   std::function<float(math::Vec2<float>)> const& height);

// How far a landing bump moves the eye along its up vector, metres: 0.7 x s x sin(x) / x with
// x = ((8 t + 1) x 0.9 - 1) pi, `t` the bump's age in seconds, `s` its strength factor.
float BumpOffset(float strength_factor, float age);

// The telescope as the play buttons steer it (a subset of the session's telescope_view_t).
struct telescope_pose_t {
    float blend = 0.0f;  // in [0, 1]
    float yaw = 0.0f;    // radians
    float pitch = 0.0f;  // radians from straight up
    float fov = 60.0f;   // degrees
    math::Vec3<float> eye;
};

// The camera moved `pose.blend` of the way into the telescope view: the eye towards the telescope's,
// the view's heading (the shortest way) and angle from up towards the telescope's, the up vector
// towards the one of the blended view, the planes scaled by 1 + blend x (multiplier - 1) and the
// field of view towards the telescope's. A blend of 0 leaves the camera as it is.
math::Camera BlendTelescope(math::Camera const& camera, telescope_pose_t const& pose, math::Vec2<float> near_far_mul);

// The replay viewer's orbit around the replayed run.
struct replay_pose_t {
    math::Vec3<float> focus;  // between the run's two current positions
    float yaw = 0.0f;         // degrees
    float pitch = 45.0f;      // degrees from straight up
    float distance = 60.0f;   // metres
};

// The replay camera: at `distance` from the focus (heading `yaw`, `pitch` from up), moved 20 m
// down its up vector and kept 15 m over the terrain (`height`); aimed 10 m below the focus along
// the up vector at orbit distances up to the first of `dist_focus_range`, 20 m from the second on,
// smoothly between (with equal ends: 10 m below it, 20 m from it on). Field of view 60; `near_far`
// are the planes already scaled for the replay.
template <typename HeightAt>
math::Camera ReplayCamera(replay_pose_t const& pose, HeightAt const& height, math::Vec2<float> dist_focus_range,
                    math::Vec2<float> near_far, math::Vec2<float> viewport);

// While a replay of a recorded run is chosen (ReplayStarted) and the run is kept: the replayed
// rider's place at the replay time (the middle of its skis or board), the replay camera's focus.
std::optional<math::Vec3<float>> ReplayFocus(SessionInfo const& info);

// The camera of this frame from the previous one and the state; `base_distance` (metres, 37 by
// default) is scaled by the camera distance setting. Without an installed scene the previous camera
// stays. Worker thread.
math::Camera UpdateCamera(float base_distance, math::Camera const& previous, SessionInfo const& info, camera_state_t& state);

namespace detail {
// The replay camera's eye, target and up before the terrain clearance: eye, target, up.
std::array<math::Vec3<float>, 3> ReplayView(replay_pose_t const& pose, math::Vec2<float> dist_focus_range);
}  // namespace detail

template <typename HeightAt>
math::Camera ReplayCamera(replay_pose_t const& pose, HeightAt const& height, math::Vec2<float> dist_focus_range,
                    math::Vec2<float> near_far, math::Vec2<float> viewport) {
    auto [eye, target, up] = detail::ReplayView(pose, dist_focus_range);
    float const ground = static_cast<float>(height(math::Vec2<float>{eye.x, eye.y}));
    if (eye.z < ground + 15.0f)
        eye.z = ground + 15.0f;
    math::Camera camera;
    camera.SetPerspective(viewport, near_far, eye, target, up, 60.0f);
    return camera;
}

}  // namespace game
