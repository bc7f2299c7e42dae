#pragma once
// The event processing of every game update, before and after the player step: restarts, warps,
// lift rides and the player step itself, then start placement, restart points, popups, challenge
// ends and saves. Worker thread, called by the update job only.
//
// The pass with the player lives in event_handler_player.cpp, the pass after it in
// post_player_events.cpp; each lists its steps.

#include <span>

#include "game_src/events/game_event.h"
#include "game_src/scene/scene_info.h"
#include "math_src/vec.h"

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
                                         kestel::input_state const& input, SessionMutator& mutator);
};

// Where a lift ride carries the player at `progress` (0 at boarding, 1 at the exit; clamped). The path
// runs from the boarding point (the ride's first three values) along the lift's curve to the exit
// at `exit_height`; every point but the first two and the last two hangs 10 m higher. The player
// moves smoothly (smoothstep of the progress) by path length, its heading turning from the ride's
// (its fourth and fifth values) to the exit's; (0, 1) when the blend has no direction.
struct LiftRidePose {
    math::Vec3<float> position;  // metres
    math::Vec2<float> heading;   // unit
};
LiftRidePose LiftRidePoseAt(ns_events::lift_ride_t const& ride, std::span<math::Vec3<float> const> curve,
                            RestartPosition const& exit, float exit_height, float progress);

}  // namespace game
