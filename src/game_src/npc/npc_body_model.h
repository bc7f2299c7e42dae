#pragma once
// A character's body shape in model space (feet at the origin, facing +y, z up): the eight corners of
// its box and one capsule around it. The character step places it in the entity index every frame.

#include <array>

#include "math_src/capsule.h"
#include "math_src/vec.h"

namespace game {

struct npc_body_model_t {
    std::array<math::Vec3<float>, 8> points;
    math::Capsule capsule;
};

}  // namespace game
