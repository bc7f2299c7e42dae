#pragma once
// The event processing of every game update, before and after the player step: restarts, warps,
// lift rides and the player step itself, then start placement, restart points, popups, challenge
// ends and saves. Worker thread, called by the update job only.
//
// Both passes are empty so far; they fill with the player and the events that move it.

namespace kestel {
struct input_state;
}

namespace game {

class MiscImmortalData;
struct SessionInfo;
struct SessionMutator;

class EventHandler {
public:
    static void ProcessEvents_InclPlayer(SessionInfo const& info, MiscImmortalData& immortal,
                                         kestel::input_state const& input, SessionMutator& mutator);
    static void ProcessEvents_PostPlayer(SessionInfo const& info, MiscImmortalData& immortal,
                                         SessionMutator& mutator);
};

}  // namespace game
