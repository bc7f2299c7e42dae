#pragma once
// How a non-player character looks: which kinds are animated three-frame animals, the animals' own
// colours with the small variation every placed character gets from where it stands, and the walk
// cycle that rocks a figure and steps its animation frames as it moves.
//
//   math::Vec3<float> const tint = game::NPCTint(item.subtype_, item.pos_.x, item.pos_.y);
//   game::npc_walk_pose_t const pose = game::NPCWalkPose(item.subtype_, data.distance_travelled_);
//
// Pure functions; any thread.

#include "game_src/scene/entity_subtypes.h"
#include "math_src/vec.h"

namespace game {

// Animated kinds are those whose name contains "animated" (any case): the three-frame animals.
bool IsAnimatedNPCSub(EGameItemSub sub);

// The animal's own colour (the group "npc.colors" of the configuration), white for every other kind.
math::Vec3<float> NPCBaseColour(EGameItemSub sub);

// The base colour plus up to 0.05 per channel drawn from the shared random float table at an index
// hashed from the placed position (x, y, without the item's offset): characters placed at the same
// spot look alike, others differ, round positions too.
math::Vec3<float> NPCTint(EGameItemSub sub, float x, float y);

struct npc_walk_pose_t {
    float frame = 1.0f;  // 0..2: where the figure stands between its three key frames
    float sway = 0.0f;   // radians about the model's x axis
};

// The pose after walking `walked` metres: s = sin(3 walked), frame = clamp(s + 1, 0, 2), sway = the
// kind's limit times s (animals 5 degrees, the kid 2, no sway for the others).
npc_walk_pose_t NPCWalkPose(EGameItemSub sub, float walked);

}  // namespace game
