/*
 * Holds the map page's decisions and camera arithmetic apart from session and input: which marker
 * a tap selects, what the lower button offers, how gestures are classified and how the camera
 * moves. The functions keep no state between calls; EaseMinimapCamera and SmoothPolyline change
 * their arguments in place, the others return a result. The gesture code calls the pin tests, the
 * two-finger classifier and OrbitCamera, and supplies positions as screen fractions.
 */
#include "game_src/gamemenu/minimap_page_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "util_src/exception.h"

namespace game::ns_gamemenu {

// The nearest candidate within the pick radius wins. Equal distances are settled by the order of
// the branches, except that player_ is set independently and can accompany another selection.
// Exact comparison works because smallest is a copy of one of the distances.
highlight_t ChooseTapSelection(pick_candidates_t const& c) {
    float smallest = c[0].distance;
    for (pick_candidate_t const& k : c)
        smallest = std::min(smallest, k.distance);
    highlight_t h;
    // Written as a negation so that a NaN distance also ends with an empty selection.
    if (!(smallest < kTapPickRadius))
        return h;
    h.player_ = c[0].distance == smallest;
    if (c[1].distance == smallest)
        h.cidx_ = static_cast<std::uint32_t>(c[1].index);
    else if (c[2].distance == smallest)
        h.lidx_ = c[2].index;
    else if (c[3].distance == smallest)
        h.fidx_ = c[3].index;
    else if (c[4].distance == smallest)
        h.skipass_idx_ = c[4].index;
    return h;
}

// The order of the tests is the priority: a selected lift outranks a challenge, and a challenge
// outranks the player and a ski pass. Combinations that match no case fall through to the end and
// keep the present label.
lower_center_case_t ChooseLowerCenterCase(lower_center_situation_t const& s) {
    bool const nothing = !s.player && !s.lift && !s.challenge && !s.pass_ok;
    if (nothing && !s.here && s.unlocked)
        return {.key = "Travel to {}", .name = true, .action = ELowerAction::TravelMountain};
    if (s.unlocked || s.here) {
        if (s.lift) {
            if (s.passes >= s.lift->required && s.lift->rides != 0)
                return {.key = "Ride lift", .action = ELowerAction::RideLift};
            if (s.passes < s.lift->required || !s.here) {
                std::uint64_t const r = s.lift->first_same_required;
                // The counts are unsigned, so the difference is guarded: 5 needed with 3 held
                // shows 2, and with 7 held it shows 0 rather than wrapping.
                return {.key = "+{} ski passes to unlock",
                        .count = r > s.passes ? r - s.passes : 0,
                        .grey = true};
            }
            // Reached only on the current mountain, with enough passes but no rides.
            return {.key = "Place map pin at lift start", .action = ELowerAction::PinLiftStart};
        }
        if (s.challenge && s.challenge->from_finish)
            return {.key = "Back to game", .action = ELowerAction::BackAfterFinish};
        if (!s.challenge && s.player)
            return {.key = "Back to game", .action = ELowerAction::BackToGame};
        if (!s.challenge && s.pass_ok)
            return s.pass_travels
                       ? lower_center_case_t{.key = "Go to ski pass", .action = ELowerAction::GoSkipass}
                       : lower_center_case_t{.key = "Cannot go here", .action = ELowerAction::Nothing};
        if (s.challenge) {
            bool const enough = s.passes >= s.challenge->required;
            if (enough && s.challenge->starts != 0)
                return {.key = s.challenge->trial ? "Go to trial" : "Go to challenge",
                        .action = ELowerAction::GoChallenge};
            if (enough && s.here)
                return {.key = "Place map pin at challenge start", .action = ELowerAction::PinChallengeStart};
            if (!enough && s.here)
                return {.key = "+{} ski passes to unlock",
                        .count = s.challenge->required - s.passes,
                        .grey = true,
                        .action = ELowerAction::PinChallengeStartStay};
        }
    }
    if (!s.unlocked && !s.here)
        return {.key = "", .action = ELowerAction::Nothing};
    return {.keep_label = true};
}

// False only on the current mountain with nothing selected, one of the situations in which
// ChooseLowerCenterCase keeps the old label.
bool LowerCenterShown(lower_center_situation_t const& s) {
    return s.player || s.challenge || s.lift || !s.here || s.pass_ok;
}

// The neighbours follow the map's ascending key order and don't wrap round; at either end the
// viewed id itself is returned. With ids 3, 5 and 9, viewing 5 gives {9, 3} and viewing 9 gives
// {9, 5}. The viewed id must be in the map.
std::pair<std::uint64_t, std::uint64_t> SideButtonTargets(
    boost::container::flat_map<std::uint64_t, std::string> const& visible, std::uint64_t viewed) {
    KESTEL_ASSERT(!visible.empty());
    auto const it = visible.find(viewed);
    KESTEL_ASSERT(it != visible.end());
    std::uint64_t const next = std::next(it) == visible.end() ? viewed : std::next(it)->first;
    std::uint64_t const previous = it == visible.begin() ? viewed : std::prev(it)->first;
    return {next, previous};
}

// Each call closes a quarter of the gap whatever the time step, so about a tenth is left after
// eight calls.
void EaseMinimapCamera(minimap_camera_t& target, minimap_camera_t& current, math::Vec2<float> fov_range) {
    constexpr float k = 0.25f;
    // Both cameras are clamped, so a zoom added without limits, as ControllerCamera does, can't
    // build up beyond the range.
    target.fov_ = std::clamp(target.fov_, fov_range.x, fov_range.y);
    current.fov_ = std::clamp(current.fov_, fov_range.x, fov_range.y);
    current.pos_ = current.pos_ + (target.pos_ - current.pos_) * k;
    current.height_ += (target.height_ - current.height_) * k;
    current.fov_ += (target.fov_ - current.fov_) * k;
    current.radius_ += (target.radius_ - current.radius_) * k;
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    float const w = std::fmod(target.yaw_ - current.yaw_, kTwoPi);
    // w2 - w is the shorter way round. For w = 6.0, 2w wraps to 5.717 and the difference is
    // -0.283, so the camera turns back slightly instead of almost a full circle.
    float const w2 = std::fmod(2.0f * w, kTwoPi);
    current.yaw_ += (w2 - w) * k;
    target.polar_ = current.polar_ = 2.4f;
}

// Replaces each inner point by the mean of itself and its neighbours; the two ends stay fixed.
void SmoothPolyline(std::vector<math::Vec3<float>>& points) {
    if (points.size() <= 2)
        return;
    // Keeps the previous point's original value, since points[i - 1] is already smoothed. Heights
    // 0, 9, 0, 9 become 0, 3, 6, 9; reading the smoothed 3 would give 4 in place of 6.
    math::Vec3<float> before = points[0];
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        math::Vec3<float> const here = points[i];
        points[i] = (before + here + points[i + 1]) * (1.0f / 3.0f);
        before = here;
    }
}

bool IsPinLongPress(math::Vec2<float> position, math::Vec2<float> start, float age_seconds) {
    // The upper bound stops a finger that has rested longer from grabbing the pin late: 0.5 s
    // qualifies, 0.7 s doesn't.
    return math::length(position - start) < 0.015f && age_seconds > 0.4f && age_seconds < 0.6f;
}

// Whatever is at_edge is also near, since the outer limits lie beyond the inner ones.
pin_edge_t PinEdge(math::Vec2<float> p) {
    auto outside = [&p](float lo, float hi) { return p.x > hi || p.y > hi || p.x < lo || p.y < lo; };
    return {.near = outside(0.1f, 0.9f), .at_edge = outside(0.02f, 0.98f)};
}

// True for fingers moving the same way, false for a pinch, and nothing until each has moved at
// least 0.005 from its start.
std::optional<bool> ClassifyTwoFingerGesture(std::array<math::Vec2<float>, 2> const& start,
                                             std::array<math::Vec2<float>, 2> const& now) {
    math::Vec2<float> const m0 = now[0] - start[0];
    math::Vec2<float> const m1 = now[1] - start[1];
    if (math::length_sq(m0) < 0.000025f || math::length_sq(m1) < 0.000025f)
        return std::nullopt;
    constexpr float kPi = std::numbers::pi_v<float>;
    // Adding pi before wrapping puts equal headings at pi, away from the seam. Headings of 170 and
    // -170 degrees give 200, which is 20 from 180 and so counts as parallel; the limit is 90.
    float d = std::fmod(std::atan2(m1.y, m1.x) - std::atan2(m0.y, m0.x) + kPi, 2.0f * kPi);
    if (d < 0.0f)
        d += 2.0f * kPi;
    return std::abs(d - kPi) < 0.5f * kPi;
}

// Swings the eye about the vertical axis through the pivot, keeping its height and horizontal
// distance, then aims it at the pivot. With the pivot at the origin, an eye at (10, 0, 10) turned
// by pi/2 moves to (0, 10, 10), with yaw -pi/2 and polar about 2.356.
minimap_camera_t OrbitCamera(minimap_camera_t camera, math::Vec3<float> pivot, float angle) {
    math::Vec3<float> const eye{camera.pos_.x, camera.pos_.y, camera.height_};
    math::Vec3<float> const rel = eye - pivot;
    float const across = std::hypot(rel.x, rel.y);
    float const heading = std::atan2(rel.y, rel.x) + angle;
    math::Vec3<float> const moved{pivot.x + across * std::cos(heading), pivot.y + across * std::sin(heading), eye.z};
    camera.pos_ = {moved.x, moved.y};
    camera.height_ = moved.z;
    math::Vec3<float> dir = pivot - moved;
    float const len_sq = math::dot(dir, dir);
    // An eye practically on the pivot has no direction, so +y is used instead of dividing by
    // nearly zero.
    dir = len_sq <= 1.0f / 2097152.0f ? math::Vec3<float>{0.0f, 1.0f, 0.0f} : dir / std::sqrt(len_sq);
    camera.radius_ = 1.0f;
    camera.yaw_ = std::atan2(dir.y, dir.x);
    // Rounding can push dir.z just past 1, for which acos would return NaN.
    camera.polar_ = std::acos(std::clamp(dir.z, -1.0f, 1.0f));
    return camera;
}

minimap_camera_t CameraLookingAt(math::Vec2<float> point, float lowest) {
    minimap_camera_t cam;
    cam.height_ = 1200.0f;
    cam.fov_ = 60.0f;
    cam.radius_ = 1.0f;
    cam.yaw_ = 1.3f;
    cam.polar_ = 2.4f;
    cam.pos_ = point;
    // Each step goes 10 units back along the view ray given by yaw 1.3 and polar 2.4, which rises
    // 7.373938, so the view meets the point at about height `lowest`. From 0 it takes 163 steps.
    // The constants must change together with those angles; from 1200 up the camera stays directly
    // over the point.
    for (float h = lowest; h < 1200.0f; h += 7.373938f)
        cam.pos_ = cam.pos_ + math::Vec2<float>{-1.806856f, -6.508480f};
    return cam;
}

}  // namespace game::ns_gamemenu
