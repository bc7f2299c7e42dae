#pragma once
// The player simulation's two entry points, as the event processing with the player calls them once
// per update: the reset that places the player (restart, warp, lift rides, pushes) and the step that
// advances it by one frame.
//
// The step runs the rider's physics (player_step.h) over the session's terrain, entities and
// events. Worker thread only.

#include <cstdint>
#include <functional>

#include "game_src/player/player_step.h"
#include "math_src/marray.h"

namespace game {

struct PlayerState;
struct SessionInfo;
struct SessionMutator;
struct control_record_t;

// Re-creates the player at (x, y), facing (heading_x, heading_y) ((0, 1) when that has no length),
// moving with the velocity (m/s; all zero: at rest along the heading). With `lift_to_ground` the
// reference point goes 0.6 m above the terrain there, else to `z` as given, even below the ground.
// With `riding_switch` the heading is stored turned around and riding switch set; the first riding
// sub-step then turns it by 2.4 degrees and drops the switch. `sport` is 1 to 4 (others read as 1).
// The body is posed at once on `terrain` (flat at 0 when left out); `heights` is not read.
void ResetPlayer(PlayerState& player, std::uint8_t sport, bool lift_to_ground, math::marray<float> const& heights,
                 float velocity_x, float velocity_y, float velocity_z, std::uint8_t riding_switch, float x, float y,
                 float z, float heading_x, float heading_y, PlayerTerrain const& terrain = {});

// The scene's terrain as the rider reads it; flat without a scene or its grids.
PlayerTerrain TerrainOf(SessionInfo const& info);

// Advances the player by `dt` seconds under the controls. Reports sounds through `on_voice` and
// raises the player's events through the mutator. A frozen player does not move. `time` and
// `sport` are the session's game time and the player's sport; `block` is the session state's
// player block.
void StepPlayerSimulation(PlayerState& player, SessionInfo const& info, control_record_t const& control,
                          SessionMutator& mutator, voice_event_fn const& on_voice, bool frozen, float time,
                          std::int32_t sport, player_step_block_t& block, float dt);

// Writes the trace line of a game frame the player spends on a lift, where the ride, not the step,
// places the rider.
void TracePlayerOnLift(PlayerState const& player, SessionInfo const& info, SessionMutator& mutator, float time);

}  // namespace game
