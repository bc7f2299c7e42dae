#pragma once
// A per-frame trace of the player for tuning and end-to-end checks: one tab-separated line per
// game frame after the player step, the first line naming the columns
//   frame time x y z vx vy vz speed heading state material events
// (metres, m/s, heading in degrees from +x counter-clockwise; state one of riding, air, grinding,
// water, tumbling; material the ground material index, 255 off the terrain; events the type ids
// the player step raised that frame, comma-separated).
//
//   game::StartPlayerTrace("run.tsv");   // main thread, before the game starts
//
// Written on the worker thread (or the main thread with the worker inline); one writer at a time.

#include <string>
#include <string_view>

namespace game {

struct PlayerState;
struct PlayerStepContext;

// Opens (truncates) the file and writes the header line; throws std::runtime_error naming the file
// when it cannot be opened.
void StartPlayerTrace(std::string const& path);
// The header line and one frame's line, without the newline.
std::string PlayerTraceHeader();
std::string PlayerTraceLine(long frame, float time, PlayerState const& player, PlayerStepContext const& ctx);
// Appends the frame's line when a trace was started; otherwise nothing.
void WritePlayerTrace(float time, PlayerState const& player, PlayerStepContext const& ctx);

}  // namespace game
