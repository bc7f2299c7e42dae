/*
 * Decides how a rider's movement relates to the gates of a course, using squared distances and
 * sides of lines in the ground plane. CheckNextGate is the main path: it picks the gate after the
 * last passed one, gets the point to head for from GateAimPoint, and hands both to
 * CrossedGateLine, falling back on a distance test when no line was crossed. TrackGateApproach
 * works beside it on a list the caller keeps between calls. Nothing is stored here.
 */
#include "game_src/general_handlers/challenges/challenge_gates.h"

#include <algorithm>
#include <cmath>

#include "math_src/segment.h"

namespace game {
namespace {

using V2 = math::Vec2<float>;

constexpr float kOnGateSq = 0.04f;         // within 0.2 of the gate counts as through it
// Applied to squared distances, so 1.21 here means 1.1 times the distance.
constexpr float kPastGateFactor = 1.21f;   // 1.1 squared: how far past the gate before means past
constexpr float kLeftGateDistance = 35.0f;  // world units beyond the closest approach

V2 Ground(math::Vec3<float> const& p) {
    return {p.x, p.y};
}

math::Line2<float> GateLine(gate_segment_t const& g) {
    return {Ground(g.first), Ground(g.second)};
}

V2 Midpoint(gate_segment_t const& g) {
    return (Ground(g.first) + Ground(g.second)) * 0.5f;
}

// On the line counts as the second side.
int SideOrSecond(V2 a, V2 b, V2 p) {
    int const s = SideOfLine(a, b, p);
    return s == 0 ? -1 : s;
}

}  // namespace

math::Vec2<float> GateAimPoint(gates_span_t gates, std::size_t gate) {
    if (gate >= gates.size())
        return {};
    V2 const mid = Midpoint(gates[gate]);
    if (gate + 1 < gates.size())
        return (mid + Midpoint(gates[gate + 1])) * 0.5f;
    V2 const along = Ground(gates[gate].second) - Ground(gates[gate].first);
    // A quarter turn to the left of first to second. Poles at (0, 0) and (4, 0) give (0, 1) once
    // normalised, so the aim point is (2, 10).
    V2 normal{-along.y, along.x};
    float const len = math::length(normal);
    // Poles that coincide on the ground have no normal, so the midpoint itself is the aim.
    if (len <= 0.0f)
        return mid;
    normal = normal / len;
    // Turns the normal round when it points back to the gate before. A lone gate has nothing to
    // compare with and keeps the left-hand side.
    if (gate > 0 && math::dot(normal, mid - Midpoint(gates[gate - 1])) < 0.0f)
        normal = normal * -1.0f;
    return mid + normal * kGateAimBeyondLast;
}

int SideOfLine(math::Vec2<float> a, math::Vec2<float> b, math::Vec2<float> p) {
    V2 const d = b - a;
    V2 const q = p - a;
    float const cross = d.x * q.y - d.y * q.x;
    return cross > 0.0f ? 1 : (cross < 0.0f ? -1 : 0);
}

EGateCrossing CrossedGateLine(gate_segment_t const& gate, math::Vec2<float> previous, math::Vec2<float> current,
                              math::Vec2<float> aim) {
    math::Line2<float> const line = GateLine(gate);
    if (math::point_segment_dist2_2d(line, current) < kOnGateSq)
        return EGateCrossing::Passed;
    // A point exactly on the line is put on side -1 in these tests, so one crossing cannot count
    // both on reaching the line and on leaving it.
    int const from = SideOrSecond(line.start, line.end, previous);
    int const to = SideOrSecond(line.start, line.end, current);
    int const towards = SideOrSecond(line.start, line.end, aim);
    // Only a change of side that ends on the aim's side counts; riding back through a gate gives
    // None. For poles (0, 0) and (4, 0) and aim (2, 10), moving from (2, -1) to (2, 1) passes, and
    // from (6, -1) to (6, 1) misses.
    if (from == to || to != towards)
        return EGateCrossing::None;
    return math::segments_intersect2d({previous, current}, line) ? EGateCrossing::Passed : EGateCrossing::Missed;
}

next_gate_t CheckNextGate(gates_span_t gates, std::optional<std::size_t> last_passed, math::Vec2<float> previous,
                          math::Vec2<float> current) {
    std::size_t const g = last_passed ? *last_passed + 1 : 0;
    if (g >= gates.size())
        return {.result = EGateCrossing::None, .gate = g};
    EGateCrossing const crossing = CrossedGateLine(gates[g], previous, current, GateAimPoint(gates, g));
    if (crossing != EGateCrossing::None || g == 0)
        return {.result = crossing, .gate = g};
    math::Line2<float> const before = GateLine(gates[g - 1]);
    // The squared distance from the gate before to the farther pole of this one.
    float const to_poles = std::max(math::point_segment_dist2_2d(before, Ground(gates[g].first)),
                                    math::point_segment_dist2_2d(before, Ground(gates[g].second)));
    float const threshold = kPastGateFactor * to_poles;
    // The rider must be beyond the threshold from both gates. For parallel gates 20 units apart,
    // facing each other, it is 1.21 x 400 = 484, so being more than 22 units from each is a miss.
    bool const past = math::point_segment_dist2_2d(before, current) > threshold &&
                      threshold < math::point_segment_dist2_2d(GateLine(gates[g]), current);
    return {.result = past ? EGateCrossing::Missed : EGateCrossing::None, .gate = g};
}

bool TrackGateApproach(std::vector<gate_approach_t>& approach, gates_span_t gates, std::size_t gate,
                       math::Vec2<float> rider) {
    if (gate >= gates.size() || gate >= approach.size())
        return true;
    float const d = std::sqrt(math::point_segment_dist2_2d(GateLine(gates[gate]), rider));
    gate_approach_t& a = approach[gate];
    // With a closest approach of 5, a distance of 40 still holds and 41 returns false, leaving the
    // record as it was.
    if (a.set != 0 && d > a.closest + kLeftGateDistance)
        return false;
    if (a.set == 0 || d < a.closest)
        a = {.closest = d, .set = 1};
    return true;
}

float CourseFractionAtGate(gates_span_t gates, std::size_t gate) {
    float total = 0.0f;
    float upto = 0.0f;
    for (std::size_t i = 1; i < gates.size(); ++i) {
        auto const mid = [&](std::size_t k) { return (gates[k].first + gates[k].second) * 0.5f; };
        total += math::length(mid(i) - mid(i - 1));
        // Gate 0 keeps 0, and an index past the end gets the whole length, hence 1. With midpoints
        // at 0, 30 and 100 along a straight line, gate 1 gives 0.3.
        if (i <= gate)
            upto = total;
    }
    return total > 0.0f ? std::clamp(upto / total, 0.0f, 1.0f) : 0.0f;
}

}  // namespace game
