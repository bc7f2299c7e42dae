/*
 * Creates, moves and destroys the session state; reserving only sets memory aside, so the lists
 * start empty.
 */
#include "game_src/session/session_state.h"

#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/player/player_step.h"  // the contacts of the player step block

namespace game {

SessionState::SessionState() {
    simple_renderers_.reserve(kReservedRequests);
    simple_renderers_to_remove_.reserve(kReservedRequests);
    restart_points_.reserve(kReservedRequests);
    crash_log_.reserve(kReservedRequests);
    entity_ids_to_remove_.reserve(kReservedRequests);
    restart_points_.reserve(kReservedRequests);
}

// Defaulted here because destroying the unique_ptr needs the complete MultiplayerSession, which
// the header only forward-declares.
SessionState::~SessionState() = default;
SessionState::SessionState(SessionState&&) noexcept = default;
SessionState& SessionState::operator=(SessionState&&) noexcept = default;

}  // namespace game
