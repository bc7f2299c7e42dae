#pragma once
// The four further values the input leaves in the control record for the pole markers.

#include <array>

namespace game {

struct input_scheme_state_t;

// Each side's (left, right) drag as its pole marker draws it, x right and y down, each component in
// [-1, 1], with 4 added to y while the side is held; a side that is not held (or a cleared record)
// reads (0, 0).
std::array<float, 4> PoleMarkerWords(input_scheme_state_t const& state);

}  // namespace game
