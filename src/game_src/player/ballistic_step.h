#pragma once
// One step of a thrown or rolling object over the terrain: gravity, a speed cap with air drag, free
// flight above the ground, and sliding with friction along it. Snow pebbles, sliders and rollers of
// the world update move with it.
//
//   ballistic_point_t const next = game::PredictBallisticPoint(p, v, normal, ground, dt, 0.2f, 40.0f,
//                                                              1.3f, 0.006f);
//
// Pure; any thread.

#include "math_src/vec.h"

namespace game {

struct ballistic_point_t {
    math::Vec3<float> position;  // metres
    math::Vec3<float> velocity;  // m/s
};

// From `position` with `velocity` over `step` seconds, the ground under it at `ground_height` with
// the normal `ground_normal` (not necessarily unit). Gravity -9.82 m/s2, then the speed capped to
// `speed_cap` with the horizontal part slowed by `horizontal_drag` (LimitHorizontalSpeed). The object
// flies while it is above the ground or moves away from it (at most `max_angle` radians off the
// normal); otherwise it slides: the part of the velocity into the ground is removed, the speed drops
// by step x 10 x `friction` (friction clamped to [0, 1]) down to a stop, and it sits on the ground.
ballistic_point_t PredictBallisticPoint(math::Vec3<float> position, math::Vec3<float> velocity,
                                        math::Vec3<float> ground_normal, float ground_height, float step,
                                        float friction, float speed_cap, float max_angle, float horizontal_drag);

}  // namespace game
