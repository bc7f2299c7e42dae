#pragma once
// The payload of a standing prop's body (standing_renderer.h makes it): its pose, its kind's flags,
// what it guards when it is a locked pole, and its last hit, which the world update writes and the
// renderer's wobble reads.

#include <array>
#include <cstdint>
#include <optional>

#include "game_src/scene/entity_tree.h"
#include "math_src/mat4.h"
#include "math_src/model_matrix.h"
#include "math_src/vec.h"

namespace game {

namespace ns_entitydata {

struct standing_hit_t {
    std::optional<math::Vec4<float>> direction;  // unit direction and speed (m/s)
    std::int32_t hitter = 0;                     // entity id; -1 for the player's slap
    std::optional<float> time;                   // session seconds
};

// The payload of a Standing body.
struct alignas(64) StandingData : entity_data_base_t {
    math::Mat4 transform_ = math::mat4_identity();
    std::array<float, 9> normal_matrix_{1, 0, 0, 0, 1, 0, 0, 0, 1};
    math::standing_pose_t pose_;
    float model_height_ = 0.0f;
    std::uint8_t swings_ = 0;
    std::uint8_t hittable_ = 0;
    std::optional<std::uint64_t> lift_index_;       // a locked pole at a lift's bottom station
    std::optional<std::uint32_t> challenge_index_;  // a locked pole at a challenge's start gate
    standing_hit_t hit_state_;
    std::uint8_t challenge_only_ = 0;
};

}  // namespace ns_entitydata

}  // namespace game
