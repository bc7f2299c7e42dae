#include "game_src/event_handler.h"

namespace game {

void EventHandler::ProcessEvents_InclPlayer(SessionInfo const&, MiscImmortalData&, kestel::input_state const&,
                                            SessionMutator&) {}

}  // namespace game
