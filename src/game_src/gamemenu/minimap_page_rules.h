#pragma once
// The map page's rules, each a function of a small record so that the page's update reads as a list
// of steps: which item a tap selects, what the button at the bottom centre says and does, which
// mountains the side buttons switch to, how the camera eases, how the ride's track is smoothed, and
// when a resting finger grabs the map pin.
//
//   std::optional<highlight_t> const next = ChooseTapSelection(distances);
//   lower_center_case_t const c = ChooseLowerCenterCase(situation);
//
// Screen points are fractions (x right, y down). Pure functions: any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/container/flat_map.hpp>

#include "game_src/gamemenu/minimap_highlight.h"
#include "game_src/gamemenu/minimap_state.h"
#include "math_src/vec.h"

namespace game::ns_gamemenu {

// A tap picks nothing at this screen distance or further from every candidate.
inline constexpr float kTapPickRadius = 0.1f;
// A press released within this many seconds is a tap.
inline constexpr float kTapSeconds = 0.15f;

// The nearest candidate of one kind: its screen distance to the tap (normalised units) and its index.
// An absent kind keeps the distance 10.
struct pick_candidate_t {
    float distance = 10.0f;
    std::size_t index = 0;
};
// Candidates in the order player, challenge, lift, top-trick spot, ski pass.
using pick_candidates_t = std::array<pick_candidate_t, 5>;
// The selection of a tap: empty when the nearest candidate is kTapPickRadius or further away; else the
// kinds at exactly the smallest distance: the player, and the first of challenge, lift, spot, pass.
highlight_t ChooseTapSelection(pick_candidates_t const& candidates);

// What the bottom centre button shows and does.
enum class ELowerAction : std::uint8_t {
    None,             // the label (if any) cannot be tapped
    Nothing,          // can be tapped, does nothing ("Cannot go here")
    TravelMountain,   // travel to the viewed mountain
    RideLift,
    PinLiftStart,     // pin at the lift's start, close the menu
    BackAfterFinish,  // close the menu, clear the selection, restore the saved camera
    BackToGame,       // close the menu
    GoSkipass,
    GoChallenge,
    PinChallengeStart,      // pin at the challenge's start, close the menu
    PinChallengeStartStay,  // pin at the challenge's start, the menu stays open
};
// What the rule looks at: the selection and the viewed mountain's situation.
struct lower_center_situation_t {
    bool here = false;      // the viewed mountain is the loaded one
    bool unlocked = false;  // the viewed mountain is open
    std::uint64_t passes = 0;  // the player's ski passes on the viewed mountain
    bool player = false;       // the player is selected
    struct lift_t {
        std::uint64_t required = 0;             // its ski passes to unlock
        std::uint64_t first_same_required = 0;  // of the first lift of the same name
        std::uint32_t rides = 0;
    };
    std::optional<lift_t> lift;  // a lift is selected
    struct challenge_t {
        std::uint64_t required = 0;
        std::uint32_t starts = 0;
        bool trial = false;
        bool from_finish = false;
    };
    std::optional<challenge_t> challenge;
    bool pass_ok = false;      // a collected ski pass is selected
    bool pass_travels = false; // it can be travelled to
};
struct lower_center_case_t {
    std::string_view key;  // dictionary key of the label; empty: no label; "{}" filled with the count or name
    std::optional<std::uint64_t> count;  // fills "{}" of the ski-pass labels
    bool name = false;                   // fills "{}" with the viewed mountain's name
    bool grey = false;                   // grey, else the accent colour
    bool keep_label = false;             // nothing matched: the label and colour stay as they were
    ELowerAction action = ELowerAction::None;
};
// The first matching case of the bottom centre button.
lower_center_case_t ChooseLowerCenterCase(lower_center_situation_t const& s);
// The button fades in by 0.1 per update while something it can act on is selected or the mountain is
// another one; else it fades out.
bool LowerCenterShown(lower_center_situation_t const& s);

// The mountains the side buttons switch to from `viewed`: the next and the previous entry of the
// list, `viewed` itself at either end (the list does not wrap). Throws when the list is empty or does
// not hold `viewed`.
std::pair<std::uint64_t, std::uint64_t> SideButtonTargets(
    boost::container::flat_map<std::uint64_t, std::string> const& visible, std::uint64_t viewed);

// One update of the camera's easing (not scaled by time): the target's field of view kept in the
// range; position, height, field of view and radius a quarter of the way to the target's; the yaw a
// quarter of the shortest turn; both polar angles 2.4.
void EaseMinimapCamera(minimap_camera_t& target, minimap_camera_t& current, math::Vec2<float> fov_range);

// The three-point smoothing: each inner point the mean of itself and its neighbours as they were; the
// ends stay. Lists of two points or fewer are left alone.
void SmoothPolyline(std::vector<math::Vec3<float>>& points);

// A single resting finger grabs the pin: it moved less than 0.015 from where it went down and has
// rested more than 0.4 s and less than 0.6 s.
bool IsPinLongPress(math::Vec2<float> position, math::Vec2<float> start, float age_seconds);
// The pin drag near the screen's edge: `near` within a tenth of an edge, `at_edge` within 2 %.
struct pin_edge_t {
    bool near = false;
    bool at_edge = false;
};
pin_edge_t PinEdge(math::Vec2<float> pointer);

// A two-finger gesture once both fingers have moved at least 0.005 from where it began: true when
// they move within 90 degrees of each other's direction (a tilt or orbit), false when they move
// apart or together (a pinch). None while either finger has hardly moved.
std::optional<bool> ClassifyTwoFingerGesture(std::array<math::Vec2<float>, 2> const& start,
                                             std::array<math::Vec2<float>, 2> const& now);

// The camera looking at `point` from its default height and angles: it steps back from the point
// against the view, 7.373938 up and (-1.806856, -6.508480) across a step, until a running height that
// starts at `lowest` reaches 1200.
minimap_camera_t CameraLookingAt(math::Vec2<float> point, float lowest);

// The camera turned `angle` radians about the vertical through `pivot` (map space): the eye of
// `camera` keeps its distance and height relative to the pivot and moves round it, then looks at it
// (`radius_` 1, `yaw_` and `polar_` of the direction to the pivot). A pivot at the eye leaves the
// view looking along +y.
minimap_camera_t OrbitCamera(minimap_camera_t camera, math::Vec3<float> pivot, float angle);

}  // namespace game::ns_gamemenu
