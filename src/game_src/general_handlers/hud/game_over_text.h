#pragma once
// The game-over text: after a crash, the cause of the fall fades in in the middle of the screen and
// stays until the rider restarts, boards a lift or the scene changes.
//
//   game::DrawGameOverText(info, frame);   // into 2D layer 1, every frame after the challenge HUD
//
// Render-data job, worker thread.

#include <cstdint>
#include <string>

namespace game {

class EventHistory;
struct FrameInfoMutator;
struct SessionInfo;

// The dictionary key naming a fall's cause (the crash event's reason byte); "Game over" for 0 and
// unknown reasons. `sport` 3 or 4 rides a snowboard.
char const* GameOverKey(std::uint8_t reason, std::uint8_t sport);

// The text's strength in [0, 1] at `now`: the crash window's fade (in over 3.6 s, out over 0.1 s
// after its end) times a fade-in from 1 s to 2 s after the crash.
float GameOverStrength(EventHistory const& history, float now);

void DrawGameOverText(SessionInfo const& info, FrameInfoMutator& frame);

}  // namespace game
