#pragma once
// The moving half of the non-player character step: turning toward the target, accelerating,
// stepping over the terrain, the body's attitude, the collision shape in the entity index, the
// marks in the snow and the sounds. Runs on every call of the step, after the deciding half.
//
// Not written yet: the call leaves the character where it is.

namespace game {

struct Entity;
struct NPCProfile;
struct SessionInfo;
struct SessionMutator;
namespace ns_entitydata {
struct NPCData;
}

// Game update thread. `previous_state` is the state number before this call's decision.
void MoveNPC(Entity& entity, ns_entitydata::NPCData& data, NPCProfile const& profile, SessionInfo const& info,
             SessionMutator& mutator, unsigned previous_state);

}  // namespace game
