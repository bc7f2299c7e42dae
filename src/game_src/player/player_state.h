#pragma once
// The player record that the player step advances every frame: the time owed to the simulation,
// the motion, the controls of the last step and the posture with the tumbling body. The event pass
// copies it, steps the copy and stores it back, so every reader of a frame sees one record.
//
// The centre, velocity and heading fields repeat the motion for the readers of the session; the
// step and the reset keep them in line with it.

#include <cstdint>

#include "game_src/input/control_record.h"
#include "game_src/player/player_motion.h"
#include "game_src/player/posture_state.h"
#include "math_src/vec.h"

namespace game {

struct PlayerState {
    float time_accumulator_ = 0.0f;  // s received but not yet stepped
    float last_step_time_ = 0.0f;    // game seconds of the last step
    PlayerMotion motion_;
    control_record_t controls_;
    PostureState posture_;

    // The body's centre, metres: the midpoint between the hips and the head while riding, of the
    // ankles and the head while tumbling.
    math::Vec3<float> center_;
    math::Vec3<float> velocity_;              // m/s
    math::Vec2<float> heading_{0.0f, 1.0f};  // unit, horizontal: the direction the rider faces
    std::uint8_t sport_ = 1;                  // 1 to 4
    bool posture_reset_ = true;               // the lift-to-ground flag of the last reset
    std::uint8_t keep_ = 0;                   // the riding-switch byte of the last reset
};

// The player's centre, metres.
inline math::Vec3<float> GetPlayerCenterPosition(PlayerState const& player) {
    return player.center_;
}

// The horizontal direction the skis or the board point (unit): the heading, turned around while
// riding switch; the travel direction when the heading is vertical; (0, 1) with a logged warning
// when neither has a horizontal part.
math::Vec2<float> GetSkiDirectionXY(PlayerState const& player);

// The player's velocity, m/s.
inline math::Vec3<float> GetPlayerVelocity(PlayerState const& player) {
    return player.velocity_;
}

// Refreshes the centre, velocity and heading from the motion and the pose.
void SyncPlayerSummary(PlayerState& player);

}  // namespace game
