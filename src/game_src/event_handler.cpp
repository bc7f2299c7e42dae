/*
 * Defines the pass after the player step, which does nothing.
 */
#include "game_src/event_handler.h"

namespace game {

void EventHandler::ProcessEvents_PostPlayer(SessionInfo const&, MiscImmortalData&, SessionMutator&) {}

}  // namespace game
