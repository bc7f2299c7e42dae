#pragma once
// Gate tests of a running course: where the rider should head after a gate, whether the rider's
// last movement crossed a gate line between its poles (passed), beside them (missed) or not at
// all, whether the rider has gone past the next gate or away from it, and how far along the course
// a gate lies. Everything is in the ground plane (x, y) except the course length.
//
//   auto const next = game::CheckNextGate(gates, last_passed, previous, current);
//   if (next.result == game::EGateCrossing::Passed) ... next.gate ...
//
// Pure functions; worker thread.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game_src/scene/scene_info.h"
#include "math_src/vec.h"

namespace game {

using gates_span_t = std::span<gate_segment_t const>;

enum class EGateCrossing : std::uint8_t { None, Passed, Missed };

// World units beyond the last gate that the rider aims for after it.
inline constexpr float kGateAimBeyondLast = 10.0f;

// For a gate before the last: halfway between its midpoint and the next one's. For the last gate:
// kGateAimBeyondLast from its midpoint, square to the gate, on the side away from the gate before.
math::Vec2<float> GateAimPoint(gates_span_t gates, std::size_t gate);

// +1 or -1 by the side of p relative to the directed line a to b; 0 exactly on it.
int SideOfLine(math::Vec2<float> a, math::Vec2<float> b, math::Vec2<float> p);

// The rider's movement from `previous` to `current` against one gate line: passed when the rider is
// within 0.2 of the gate, or crossed the line towards the aim point between the poles; missed when
// it crossed the line towards the aim point beside the poles; nothing otherwise.
EGateCrossing CrossedGateLine(gate_segment_t const& gate, math::Vec2<float> previous, math::Vec2<float> current,
                              math::Vec2<float> aim);

struct next_gate_t {
    EGateCrossing result = EGateCrossing::None;
    std::size_t gate = 0;  // the gate tested: the one after the last passed
};
// The gate after `last_passed` (gate 0 without one): the crossing test, or missed when the rider has
// gone past it without crossing, far beyond the gate before. Nothing when every gate is passed.
next_gate_t CheckNextGate(gates_span_t gates, std::optional<std::size_t> last_passed, math::Vec2<float> previous,
                          math::Vec2<float> current);

// The closest distance the rider has come to each gate of the run.
struct gate_approach_t {
    float closest = 0.0f;
    std::uint8_t set = 0;
};
// False when the rider is more than 35 units farther from `gate` than its closest approach so far;
// otherwise it keeps the closer distance. A gate outside the list is never left.
bool TrackGateApproach(std::vector<gate_approach_t>& approach, gates_span_t gates, std::size_t gate,
                       math::Vec2<float> rider);

// The share of the course length (3D, through the gate midpoints) up to `gate`, in [0, 1]; 0 for a
// course without length.
float CourseFractionAtGate(gates_span_t gates, std::size_t gate);

}  // namespace game
