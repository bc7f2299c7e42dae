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

// Re-creates the player standing at (x, y) on `height` (metres), facing (heading_x, heading_y),
// moving with the velocity (m/s). `sport` is 1 to 4; `posture_reset` resets the posture; `keep` is
// kept with the player. `heights` is the scene's height grid (empty without a scene); `terrain` the
// ground the body is posed on (flat at 0 when left out).
void ResetPlayer(PlayerState& player, std::uint8_t sport, bool posture_reset, util::marray<float> const& heights,
                 float velocity_x, float velocity_y, float velocity_z, std::uint8_t keep, float x, float y,
                 float height, float heading_x, float heading_y, PlayerTerrain const& terrain = {});

// The scene's terrain as the rider reads it; flat without a scene or its grids.
PlayerTerrain TerrainOf(SessionInfo const& info);

// Advances the player by `dt` seconds under the controls. Reports sounds through `on_voice` and
// raises the player's events through the mutator. A frozen player does not move. `time` and
// `sport` are the session's game time and the player's sport; `block` is the session state's
// player block.
void StepPlayerSimulation(PlayerState& player, SessionInfo const& info, control_record_t const& control,
                          SessionMutator& mutator, voice_event_fn const& on_voice, bool frozen, float time,
                          std::int32_t sport, player_step_block_t& block, float dt);

}  // namespace game
