#pragma once
// The control slots as raw levels: once per frame each of the 18 raw control values goes into its
// slots, a clamped copy (0..1) and, for the axes that have one, the raw value with its sign; every
// slot stamps the time it became active (|value| > 0.01) or inactive.
//
//   game::control_record_t const now = game::TrackLevel(record, raw, t, words);
//
// Where UpdateControlRecord (control_record.h) splits an axis into its positive and negative parts,
// this record keeps the raw value beside its clamped twin. Pure; any thread.

#include <array>

#include "game_src/input/control_record.h"

namespace game {

// Writes the slots of `record` from `raw` at `now` (slot 25 always 0, slots 29 and 30 untouched),
// stores `words` after the slots, and returns a copy of the record.
control_record_t TrackLevel(control_record_t& record, control_channels_t const& raw, float now,
                            std::array<float, 4> const& words);

}  // namespace game
