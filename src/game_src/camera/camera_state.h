#pragma once
// What the cameras keep between updates: the chase camera (perspective 0), the follow camera
// (perspective 1) and the chase camera's half-pipe view. Plain records owned by the session state;
// the rules that move them are the camera update's (camera_update.h). Standard headers only.

#include <optional>

#include "math_src/vec.h"

namespace game {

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
    // The landing bump being played: when it started (game seconds) and its landing strength.
    std::optional<float> bump_time;
    float bump_strength = 0.0f;
};

// The chase camera's half-pipe view between updates.
struct camera_path_follow_state_t {
    bool on = false;
    math::Vec2<float> direction{0.0f, 1.0f};  // the ski direction, kept unchanged while airborne
};

struct camera_state_t {
    camera_chase_state_t chase;
    camera_follow_state_t follow;
    camera_path_follow_state_t path;
};

}  // namespace game
