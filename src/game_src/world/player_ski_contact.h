#pragma once
// The player's posture as the ski marks read it: which posed points are the skis, the board, the
// pole tips and the hands, and when the player's tracks are drawn long.
//
//   SkiContact const now = MakeSkiContactFromPosture(PlayerContactNodes(player));
//
// Pure; worker thread, like the world update that calls it.

#include "game_src/skimarks/ski_contact.h"

namespace game {

struct PlayerState;
struct PlayerMotion;

// The contact nodes of the player's pose: the centre between the ankles, each ski's tip (front) and
// tail (rear), the board's front as the mean of the two tips and its rear as the mean of the two
// tails, the pole tips and the two fingertips (the pair that marks the snow when a hand drags or
// the rider falls). While tumbling the tumbling body's nodes stand in for the pose. The kind is the
// posture's sport.
posture_contact_nodes_t PlayerContactNodes(PlayerState const& player);

// A rider gliding on the terrain without turning (on the ground, on terrain, a turn rate of at most
// 0.01 rad/s, at 1 m/s or more) leaves half a ski length per frame; anything else (in the air,
// turning, slow, on a rail or in water) leaves 0.9 of it.
bool IsLongSkiTrack(PlayerMotion const& motion);

}  // namespace game
