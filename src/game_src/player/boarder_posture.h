#pragma once
// The snowboarder's pose: the hip solver that turns the posture weights into body angles, frames
// and a hip point, and the two limb solvers that place the feet on the board and the hands.
//
//   game::SolveBoarderHip(posture, motion, terrain, params, dt);   // once per frame, sport 3 or 4
//   // posture.segments_[0] and [1] now both hold the board, 3.1 m long, tail to nose
//
// The rider stands across the board, so every limb offset comes as a front and a back key and the
// two are blended by the stance blend t: 1 takes the front key, 0 the back one. Riding regular the
// side-1 limb (left) gets t = 1 and the side-0 limb 1 - t; riding switch the roles swap smoothly
// as `direction_sign` eases from 1 to -1.
//
// Worker thread only, inside the player step; the configuration keys are read once, on first use.

#include <cstdint>

#include "game_src/player/limb_offsets.h"
#include "math_src/vec.h"

namespace game {

struct PlayerMotion;
struct PlayerTerrain;
struct PostureParams;
struct PostureState;

// The body angle targets of the snowboarder in degrees, each clamped to its range: the hip yaw and
// torso yaw to +-80, the torso pitch to +-60 in the air up to +-90 on the ground, the torso roll to
// +-45 up to +-70, the board roll to +-60, the head bend to +-80 and the head tilt to +-30.
struct boarder_angles_t {
    float hip_yaw = 0.0f;
    float torso_pitch = 0.0f;
    float torso_roll = 0.0f;
    float torso_yaw = 0.0f;
    float board_roll = 0.0f;
    float head_bend = 0.0f;
    float head_tilt = 0.0f;
};
boarder_angles_t BoarderAngleTargets(PostureState const& posture, PostureParams const& params);

// Where a foot goes: 0.6 m behind (side 1) or ahead of (side 0) the base point along the frame's
// first axis, moved by the foot offsets of the riding and trick states, kept on the ground and
// within 1.5 m of the base point. `t` is this foot's stance blend.
math::Vec3<float> SolveBoarderFeet(PostureState const& posture, PlayerMotion const& motion,
                                   PlayerTerrain const& terrain, math::Vec3<float> base, LimbFrame const& frame,
                                   int side, float t);

// Where a hand goes: from the start point (the hip of its side) by the hand offsets, pulled to a
// point of the board segment by the grabs, toward the pole-plant point, lifted above the ground and
// kept within 1.3775 m of the shoulder. `t` is this hand's stance blend.
math::Vec3<float> SolveBoarderHands(PostureState const& posture, PlayerMotion const& motion,
                                    PlayerTerrain const& terrain, PostureParams const& params,
                                    math::Vec3<float> shoulder, math::Vec3<float> start, LimbFrame const& frame,
                                    int side, float t, math::Line3<float> const& board);

// Poses the snowboarder: eases the body angles (dt in seconds), writes segments 0 to 16 and 21
// (the board into both ski segments; the pole segments untouched), the body axes, `torso_up_`,
// `board_basis_`[1] and `has_pose_`, turns the pose by the flip and roll angles and seeds the
// tumbling body. `hip_up_` is read, never written.
void SolveBoarderHip(PostureState& posture, PlayerMotion const& motion, PlayerTerrain const& terrain,
                     PostureParams const& params, float dt);

}  // namespace game
