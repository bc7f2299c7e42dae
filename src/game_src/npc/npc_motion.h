#pragma once
// The moving half of the non-player character step: turning toward the target, accelerating,
// stepping over the terrain (falling at most at 9.81 m/s, never below it), being pushed by a snow
// slide, the body's attitude (slope, lean into turns, idle sway, tipping over), the collision shape
// in the entity index, the marks in the snow and the sounds. Runs on every call of the step, after
// the deciding half has set the target and the desired speed.
//
//   game::MoveNPC(entity, data, game::MakeNPCProfile(entity.subtype_), terrain, info, mutator, before);

#include <array>
#include <cstdint>

#include "game_src/npc/npc_body_model.h"
#include "math_src/capsule.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace game {

enum class EGameItemSub : std::uint32_t;
struct Entity;
struct NPCProfile;
struct SceneProxy;
struct SessionInfo;
struct SessionMutator;
namespace ns_entitydata {
struct NPCData;
}

// Game update thread. `previous_state` is the state number before this call's decision; the
// session's random cursor is advanced by the footprints.
void MoveNPC(Entity& entity, ns_entitydata::NPCData& data, NPCProfile const& profile, SceneProxy const& terrain,
             SessionInfo const& info, SessionMutator& mutator, std::uint32_t previous_state);

// The heading (radians) after turning from `heading` toward `wanted` for `dt` seconds: the shorter
// way round, 2 dt of the difference per call (all of it from dt = 0.5 s on). A difference of exactly
// half a turn is made clockwise.
float TurnHeading(float heading, float wanted, float dt);

// The shape of a kind made from its body size (NPCBodySize), for a character whose figure has no
// model geometry (its data's `body_model_` is empty).
npc_body_model_t NPCBoxBodyModel(EGameItemSub sub);

// The body's placement: model +y along `forward`, +z along `up` (both unit, forward square to up),
// feet at `position`.
math::Mat4 NPCBodyTransform(math::Vec3<float> const& position, math::Vec3<float> const& forward,
                            math::Vec3<float> const& up);

}  // namespace game
