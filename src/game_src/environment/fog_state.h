#pragma once
// Where the distance fog is: its colour, the point fog distance is measured from, the distances
// where it starts and where it is complete, and its greatest opacity. The fog handler moves the
// session's record every update; the post-processing draws from a copy. Standard headers only.

#include "math_src/vec.h"

namespace game {

struct FogState {
    math::Vec3<float> colour{0.0f, 0.0f, 0.0f};
    math::Vec3<float> position{0.0f, 0.0f, 0.0f};  // metres, z up
    math::Vec2<float> range{0.0f, 1.0f};           // metres from the position
    float max_alpha = 0.8f;
};

}  // namespace game
