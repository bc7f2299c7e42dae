#pragma once
// The frame's control slots: once per frame, before the player step, each of the 18 raw control
// values goes into its slots and every slot stamps the time it became active (|value| > 0.01) or
// inactive.
//
//   control_record_t const next = game::TrackLevel(d.control_, channels, now, words);
//
// A signed axis fills two slots: its positive part (clamped to 0..1) and its negative part (the
// negated value clamped to 0..1), as EControl names them; the player simulation reads steering left
// from the second slot. Pure; any thread.

#include <array>

#include "game_src/input/control_record.h"

namespace game {

// Writes the slots of `record` from `raw` at `now` (NosePress always 0, the spare slots untouched),
// stores `words` after the slots, and returns a copy of the record.
control_record_t TrackLevel(control_record_t& record, control_channels_t const& raw, float now,
                            std::array<float, 4> const& words);

}  // namespace game
