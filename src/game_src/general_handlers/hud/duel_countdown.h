#pragma once
// The countdown screen of a duel in a local-network room: from the proposal (Participant) the
// challenge's name and goal slide in at the bottom, the mode ("Race Mode" or "Battle Mode") shows
// below, and four beep lights at the top switch on one per second; once the run starts the screen
// fades out over 0.3 s.
//
//   game::DrawDuelCountdown(info, frame);   // into 2D layers 1 and 2, the challenge handler's render data
//
// Render-data job, worker thread. A proposal naming no challenge of the scene draws nothing.

#include <optional>

namespace game {

struct FrameInfoMutator;
struct SessionInfo;

// The screen's fade: in over the first 0.3 s of a proposal (`starting` false), out over the first
// 0.3 s of the run (`starting` true); `c` is the seconds since either.
float DuelCountdownFade(float c, bool starting);
// A beep light's strength (before the fade): it switches on from 0.05 s before its second `light`
// (0 to 3) to 0.1 s after it.
float DuelBeepLight(float c, int light);

void DrawDuelCountdown(SessionInfo const& info, FrameInfoMutator& frame);

}  // namespace game
