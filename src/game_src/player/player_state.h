#pragma once
// The player record that the player step advances every frame. Only the position queries that the
// session info needs exist so far; the body, ski and posture nodes join it with the player step.

#include "math_src/vec.h"

namespace game {

struct PlayerState {
    // The body's centre, metres: the midpoint between the body node and the mean of the two ski
    // nodes once the player step fills them.
    math::Vec3<float> center_;
    math::Vec3<float> velocity_;  // m/s
};

// The player's centre, metres.
inline math::Vec3<float> GetPlayerCenterPosition(PlayerState const& player) {
    return player.center_;
}

// The player's velocity, m/s.
inline math::Vec3<float> GetPlayerVelocity(PlayerState const& player) {
    return player.velocity_;
}

}  // namespace game
