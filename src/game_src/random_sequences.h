#pragma once
// The game's shared random sequences: 65,536 floats and 65,536 doubles in [0, 1), read at an index
// modulo 65,536, so that a value drawn for an entity id or a frame is the same on every run and on
// every device. Draws that need no fixed index read the entry at the session's incremented cursor
// (immortal_data_t::random_cursor_), so one script replays the same session however often it runs.
//
// The tables are built once on first use and never change: any thread.

#include <cstdint>
#include <span>

namespace game {

float RandomFloatAt(std::uint64_t index);
double RandomDoubleAt(std::uint64_t index);
// The whole float table, for readers that index it themselves.
std::span<float const> RandomFloatSequence();

}  // namespace game
