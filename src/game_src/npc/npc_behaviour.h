#pragma once
// The non-player character step: kids ski after the player, skiers zigzag down, animals hunt and
// flee, groomers lay long lines, a scooter roams, and every one of them makes way for whoever bears
// down on it, tumbles when run into and falls over when slapped.
//
// One call per character entity per frame, from the world entity update, on the game update thread:
//   1. switch off while a local-network room is in use, or while a challenge-only character waits
//      for a challenge (no shape, no movement); otherwise make sure it has a shape;
//   2. the kind's profile;
//   3. was it slapped by the player's pole swing just now?
//   4-9. on every third call (and on the first, and when slapped): scan the neighbours and the way
//      ahead, abandon the state when something more urgent came up, aim at the state's target, and
//      decide a new state when the old one is over;
//   then the moving half (npc_motion.h), and a slap is remembered for good.
//
//   game::UpdateNPC(tree.entity(id), info, mutator);

#include <cstdint>
#include <optional>

#include "math_src/vec.h"

namespace game {

class SceneData;
struct Entity;
struct SceneProxy;
struct SessionInfo;
struct SessionMutator;
namespace ns_entitydata {
struct NPCData;
}

// The step for one entity of base type NPC. An entity without a character record, or a session
// without a scene, is left alone.
void UpdateNPC(Entity& entity, SessionInfo const& info, SessionMutator& mutator);

// Path following for one call: aims at the path point under the cursor (starting the path at its
// first point), moving the cursor on when the character is within 3 m of the point, nearer to the
// next one, or already past it (its leg's start or its position one second back is nearer to it).
// Returns true when the last point is done, or the path is empty.
bool FollowPath(ns_entitydata::NPCData& data);

// The obstacle scan: none when the way ahead along `heading` (radians) is free for more than half
// the look-ahead; otherwise the point the character should swerve to (on the terrain), in the
// freest of the directions within 70 degrees of the heading that do not climb, or the freest of
// all. The terrain march needs the scene data's avoid grid; without it only the terrain rectangle's
// border blocks.
std::optional<math::Vec3<float>> FindDetour(math::Vec3<float> const& position, float heading, float look_ahead,
                                            SceneProxy const& terrain, SceneData const* scene_data);

}  // namespace game
