#pragma once
// The skier's pose: the hip solver places hip, torso and head from the posture weights and the tuned
// hip offsets, then asks the limb solvers where the feet, skis, hands and poles go, and finally turns
// the pose for a flip or a roll and seeds the tumbling body from it.
//
//   SolveSkierHip(posture, motion, terrain, BuildPostureParams(motion, events, t), dt, t);
//
// Side 1 is the skier's left, side 0 the right. Worker thread, inside the player step.

#include "game_src/player/limb_offsets.h"
#include "math_src/vec.h"

namespace game {

struct PlayerMotion;
struct PlayerTerrain;
struct PostureParams;
struct PostureState;

// The foot: base point + half the stance width along S, the tuned offsets, kept on the ground (pulled
// down at most 0.3 per pose while riding without a press) and within 1.5 of the base point.
math::Vec3<float> SolveSkierFeet(PostureState const& posture, PlayerMotion const& motion, PlayerTerrain const& terrain,
                                 math::Vec3<float> base, LimbFrame const& frame, int side);
// The ski from tail to tip, 3.7 long with the foot 0.45 of it from the tail, tilted out of the snow.
math::Line3<float> SolveSkierSkis(PostureState const& posture, PlayerMotion const& motion, math::Vec3<float> foot,
                                  PlayerTerrain const& terrain, int side, LimbFrame const& frame);
// The wrist: start point + 0.1 along S, the tuned offsets (grabs onto the segment), the pole plant's
// pull, lifted at most 1.45 above the ground and within 1.3775 of the shoulder.
math::Vec3<float> SolveSkierHands(PostureState const& posture, PlayerMotion const& motion,
                                  PlayerTerrain const& terrain, PostureParams const& params,
                                  math::Vec3<float> shoulder, LimbFrame const& frame, int side,
                                  math::Line3<float> grab, math::Vec3<float> start);
// The new pole tip, 2.0 from the grip, half way from the previous tip toward the wanted one.
math::Vec3<float> SolveSkierPoles(PostureState const& posture, PlayerMotion const& motion,
                                  math::Vec3<float> previous_end, PostureParams const& params,
                                  PlayerTerrain const& terrain, math::Vec3<float> grip, LimbFrame const& frame,
                                  int side);

// Poses the whole skier; dt the frame step (s), t the game time (s).
void SolveSkierHip(PostureState& posture, PlayerMotion const& motion, PlayerTerrain const& terrain,
                   PostureParams const& params, float dt, float t);

}  // namespace game
