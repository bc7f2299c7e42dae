/*
 * Works out the pose at which a player is put, from finished scene info that it only reads. A
 * lookup by name settles on a challenge or a lift, then hands over to the function that computes
 * that kind's pose. Distances to a top station are taken in three dimensions, while poses and
 * directions lie in the ground plane.
 */
#include "game_src/scene/scene_info.h"

#include <algorithm>
#include <cmath>

namespace game::ns_scene {
namespace {

// An event spot farther than this from a lift's top station (30 m, squared) is not the lift's.
constexpr float kEventSpotReachSquared = 900.0f;

math::Vec2<float> ground(math::Vec3<float> const& p) {
    return {p.x, p.y};
}

math::Vec2<float> gate_midpoint(gate_segment_t const& gate) {
    return (ground(gate.first) + ground(gate.second)) * 0.5f;
}

}  // namespace

SceneInfo::SceneInfo() : cable_grid_(16) {
    cable_grid_.max_load_factor(0.9f);
}

std::optional<RestartPosition> FindNearestListedPoint(SceneInfo const& info, std::size_t lift) {
    if (lift >= info.lifts_.size())
        return std::nullopt;
    std::vector<math::Vec3<float>> const& curve = info.lifts_[lift].smooth_curve_;
    if (curve.empty())
        return std::nullopt;
    math::Vec3<float> const top = curve.back();

    // An empty list yields end(), hence the test before use; of equally near spots the first wins.
    auto const nearest = std::min_element(info.event_spots_.begin(), info.event_spots_.end(),
                                          [&top](auto const& a, auto const& b) {
                                              return math::length_sq(math::Vec3<float>{a.x, a.y, a.z} - top) <
                                                     math::length_sq(math::Vec3<float>{b.x, b.y, b.z} - top);
                                          });
    if (nearest != info.event_spots_.end() &&
        math::length_sq(math::Vec3<float>{nearest->x, nearest->y, nearest->z} - top) <=
            kEventSpotReachSquared)
        return RestartPosition{{nearest->x, nearest->y}, {std::cos(nearest->w), std::sin(nearest->w)}};

    // Kept when the curve has one point or its last two coincide on the ground. With the top at
    // (100, 50) and the point before it at (100, 40), the player stands at (100, 55) facing (0,
    // -1).
    math::Vec2<float> along{0.0f, 1.0f};
    if (curve.size() >= 2) {
        math::Vec2<float> const d = ground(top) - ground(curve[curve.size() - 2]);
        if (math::length_sq(d) > math::zero_length_sq)
            along = d / math::length(d);
    }
    return RestartPosition{ground(top) + along * 5.0f, -along};
}

std::optional<RestartPosition> ChallengeStartPose(ChallengeInfo const& challenge) {
    std::vector<gate_segment_t> const& gates = challenge.beamlight_gates_;
    if (gates.empty())
        return std::nullopt;
    math::Vec2<float> const a = gate_midpoint(gates[0]);
    // A single gate makes b equal a, so d is zero and the fixed direction below is used instead of
    // dividing by zero.
    math::Vec2<float> const b = gates.size() >= 2 ? gate_midpoint(gates[1]) : a;
    math::Vec2<float> const d = b - a;
    if (math::length_sq(d) < math::zero_length_sq)
        return RestartPosition{a + math::Vec2<float>{0.0f, 10.0f}, {0.0f, 1.0f}};
    math::Vec2<float> const dir = d / math::length(d);
    return RestartPosition{a - dir * 10.0f, dir};
}

std::optional<RestartPosition> FindLiftByName(SceneInfo const& info, std::string_view name) {
    auto const challenge = std::find_if(info.challenges_.begin(), info.challenges_.end(),
                                        [name](ChallengeInfo const& c) { return c.name_ == name; });
    // A matching challenge ends the search even when it has no gates; a lift of the same name is
    // then not tried.
    if (challenge != info.challenges_.end())
        return ChallengeStartPose(*challenge);
    auto const lift = std::find_if(info.lifts_.begin(), info.lifts_.end(),
                                   [name](ns_sceneinfo_types::LiftInfo const& l) { return l.name_ == name; });
    if (lift != info.lifts_.end())
        return FindNearestListedPoint(info, static_cast<std::size_t>(lift - info.lifts_.begin()));
    return std::nullopt;
}

}  // namespace game::ns_scene
