#pragma once
// A per-frame trace of the player for tuning and end-to-end checks: one tab-separated line per
// game frame after the player step, the first line naming the columns
//   frame time x y z vx vy vz speed heading state material ground events audio sport
// (metres, m/s, heading in degrees from +x counter-clockwise; state one of riding, air, grinding,
// water, tumbling, or lift while a lift carries the rider; material the ground material index, 255 off the terrain; events the type ids
// the player step raised that frame, comma-separated; audio the output frames the mixer had filled
// when the line was written, so a recording of the output from that frame on follows this game
// frame; sport what the rider wears: 1 skis, 2 twin-tip skis, 3 snowboard, 4 twin-tip snowboard).
//
//   game::StartPlayerTrace("run.tsv");   // main thread, before the game starts
//
// Written on the worker thread (or the main thread with the worker inline); one writer at a time.

#include <cstdint>
#include <string>
#include <string_view>

namespace game {

struct PlayerState;
struct PlayerStepContext;

// What the trace line says of the rider: read from its motion, or on a lift.
enum class ETraceState : std::uint8_t { FromMotion, Lift };

// Opens (truncates) the file and writes the header line; throws std::runtime_error naming the file
// when it cannot be opened.
void StartPlayerTrace(std::string const& path);
// The header line and one frame's line, without the newline.
std::string PlayerTraceHeader();
std::string PlayerTraceLine(long frame, float time, PlayerState const& player, PlayerStepContext const& ctx,
                            std::uint64_t audio_frames, ETraceState state = ETraceState::FromMotion);
// Appends the frame's line when a trace was started, with the env's mixed output frames (0 without
// an env); otherwise nothing.
void WritePlayerTrace(float time, PlayerState const& player, PlayerStepContext const& ctx,
                      ETraceState state = ETraceState::FromMotion);

}  // namespace game
