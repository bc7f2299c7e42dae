#pragma once
// The game's shared random sequences: 65,536 floats and 65,536 doubles in [0, 1), read at an index
// modulo 65,536, so that a value drawn for an entity id or a frame is the same on every run and on
// every device. Draws that need no fixed index read the entry at the session's incremented cursor
// (immortal_data_t::random_cursor_), so one script replays the same session however often it runs.
//
// Both tables start as the shuffled steps k / 65536 (seeds 42 and 135, util_src/shuffled_steps.h),
// built on first use. The first loading step (LoadRandomFloatSequence) then takes the float table
// from the asset "gen_brenholt_floats.bin" when the assets list it. Readers may run on any thread,
// but only after the loading step, which the loading sequence runs while the worker is idle.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "math_src/vec.h"

namespace game {

inline constexpr std::size_t kRandomTableSize = 65536;
inline constexpr char const* kRandomFloatsAsset = "gen_brenholt_floats.bin";

float RandomFloatAt(std::uint64_t index);
double RandomDoubleAt(std::uint64_t index);
// The whole float table, for readers that index it themselves.
std::span<float const> RandomFloatSequence();
// A unit vector from two angles of the float table: a = r[i] x 50 + 10 and b = r[i x i + 10] x 50
// + 10 (the product in 32-bit unsigned arithmetic); (cos a sin b, sin a sin b, cos b), normalised.
math::Vec3<float> RandomUnitVectorFromTable(std::uint32_t i);
// A unit vector of the ground plane from the float table at the next cursor value: with n the
// cursor plus one, the entry at (n x 0x7fff ^ n x 3 ^ n) mod 65,536 (32-bit arithmetic) times 200 pi
// is the angle. Stores n as the cursor. Game update thread, like every user of the session's cursor.
math::Vec2<float> random_circle_direction(std::uint64_t& random_cursor);

// The float table of a random-float file: headerless little-endian 32-bit floats, trailing bytes
// that make no whole value ignored. Readers index the table modulo 65,536, so a file of fewer
// values, or one holding a value outside [0, 1] (or not a number), is refused: the message says
// why and the caller keeps the table it has.
struct random_floats_read_t {
    std::vector<float> floats;
    std::string error;  // empty when `floats` is usable
};
random_floats_read_t ParseRandomFloats(std::span<unsigned char const> bytes);

// Builds both tables from their seeds now, when no reader has yet: start-up does it on a thread of
// its own before the loading sequence. Any thread.
void BuildRandomTables();

// Reads and checks the float table file now, for the next LoadRandomFloatSequence to take instead of
// reading it then; start-up does it on a thread of its own before the loading sequence. What the
// read throws is kept and thrown by that call. Any thread.
void PrefetchRandomFloatTable();

// Takes the float table from the asset when it is listed and valid, else (a refused file is logged)
// the float table from its seed; the double table stays as built. The file is read here unless a
// prefetched read waits, which is used and dropped. Throws when the asset is listed but cannot be
// read. Call with no reader running.
void LoadRandomFloatSequence();

}  // namespace game
