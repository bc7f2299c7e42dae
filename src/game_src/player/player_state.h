#pragma once
// The player record that the player step advances every frame. Only what the session and the event
// processing read exists so far (centre, velocity, heading and the last reset's settings); the body,
// ski and posture nodes join it with the player step.

#include <cstdint>

#include "math_src/vec.h"

namespace game {

struct PlayerState {
    // The body's centre, metres: the midpoint between the body node and the mean of the two ski
    // nodes once the player step fills them.
    math::Vec3<float> center_;
    math::Vec3<float> velocity_;              // m/s
    math::Vec2<float> heading_{0.0f, 1.0f};  // unit, horizontal
    std::uint8_t sport_ = 1;                  // 1 to 4
    bool posture_reset_ = true;               // the posture flag of the last reset
    std::uint8_t keep_ = 0;                   // the keep byte of the last reset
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
