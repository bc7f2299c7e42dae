#pragma once
// How the frame's touches, keys and controller sticks become the player's control channels, the
// values the control-record update turns into control slots (game_src/control_record.h).
//
//   game::player_input_t& input = immortal.Data().player_input_;
//   game::control_channels_t const a =
//       game::ReadPlayerInput(input.schemes[scheme], scheme, snapshot, options, now);
//
// Each side of the screen (left, right) is read from one input scheme: 0 key grids, 1 real touches,
// anything else key crosses (controller buttons). A side has a press and a release time and the
// trail of its current touch; a virtual touch of the key schemes starts at the side's centre key and
// lies on the newest held key, one unit away. Drags are sorted into eight sectors. While a
// controller is active (this frame or the previous one) a moved stick replaces its side's drag, the
// triggers steer when the left stick is centred, and its buttons add channels; the key crosses are
// controller buttons, so their drags count unless a stick is moved.
//
// Channels (a0..a17 of TrackLevel; the player step gives the slots their meaning):
//   a0 steering: +1 left side only, -1 right side only, the combined drags with both (controller:
//      the left stick, else the triggers);
//   a1 spin: both sides' horizontal drags (controller: the right stick's);
//   a2 flip: both sides' vertical drags, up negative (controller: the right stick's);
//   a3 brake: a side dragged down (controller: B, or the right stick pulled back);
//   a4 sharp turn: a side dragged outward (controller: the right shoulder);
//   a5 jump: both sides pressed together (controller: A);
//   a6 pole swing: a double tap, +1 left, -1 right;
//   a7 / a9 spin grab / flip grab: the controller's right shoulder;
//   a8 grab: both sides held without a drag (controller: the left shoulder);
//   a10 roll: the sides dragged vertically in opposite directions (controller: the left stick's);
//   a11 / a16 the right side's upper / lower diagonals (right minus left);
//   a13 slide turn: a side dragged inward or upward (controller: the left shoulder);
//   a14, a15, a17 the controller's A, B and X buttons (X swings the pole on the side last steered).
// The perspective flag negates a0 and a6, the preference "perspective" negates a2.
//
// Worker thread only; the state lives in the immortal data for the process.

#include <array>
#include <cstdint>
#include <limits>
#include <span>

#include <boost/container/static_vector.hpp>

#include "game_src/input/control_record.h"
#include "math_src/vec.h"

namespace kestel {
struct input_state;
}

namespace game {

// A time before every game time: no press yet.
inline constexpr float kNeverPressed = -std::numeric_limits<float>::max();

// Double taps of two sides (tap_detector::update). Each list keeps the newest 10 press times.
struct tap_detector_t {
    static constexpr std::size_t kKept = 10;
    boost::container::static_vector<float, 20> side_a;
    boost::container::static_vector<float, 20> side_b;
};

// Given the two sides' last press times: whether side A (index 0) or side B (index 1) was double
// tapped now, the second press within 0.3 s of the first without a press of the other side between.
std::array<bool, 2> UpdateTapDetector(tap_detector_t& detector, float press_a, float press_b, float now);

// The eight sectors of a direction, y up: the axis sectors reach 30 degrees either side of their
// axis, the diagonal sectors fill the 30 degrees between.
enum class ESector : std::uint8_t { Right, UpRight, Up, UpLeft, Left, DownLeft, Down, DownRight };
ESector SectorOf(math::Vec2<float> direction);
using sector_strengths_t = std::array<float, 8>;  // indexed by ESector

struct trail_point_t {
    math::Vec2<float> pos;  // screen units (the width is 10), y down
    std::uint8_t down = 0;
};
// The trail of one touch; when it is full its newest point is overwritten.
using trail_t = boost::container::static_vector<trail_point_t, 40>;

struct input_side_t {
    float press_time = kNeverPressed;  // game seconds
    float release_time = kNeverPressed;
    bool down = false;
    std::int64_t touch_uid = -1;  // the touch the trail follows (touch scheme)
    trail_t trail;
};

struct input_scheme_state_t {
    input_scheme_state_t() { key_press_time.fill(kNeverPressed); }

    std::array<input_side_t, 2> sides;  // left, right
    tap_detector_t taps;
    float single_press_time = kNeverPressed;  // a press while only one side was touched
    bool controller_was_active = false;
    std::array<float, 256> key_press_time;  // by input id (key schemes)
};

struct player_input_t {
    std::array<input_scheme_state_t, 3> schemes;  // key grids, touches, key crosses
};

// The input scheme as the globals hold it: 0 until the loading sequence sets 1.
inline std::size_t SchemeSlot(std::uint32_t scheme) {
    return scheme <= 1 ? scheme : 2;
}

// The touch screen's zones (fractions of the window, y down): touches with y below `top` are
// ignored, the left side lies left of `left_limit`, the right side right of `right_limit`.
struct touch_zones_t {
    float top = 0.0f;
    float left_limit = 0.5f;
    float right_limit = 0.5f;
};

struct input_options_t {
    touch_zones_t zones;
    bool perspective_flag = false;  // negates steering and the double tap
    bool perspective = false;       // the preference "perspective": negates the third channel
};

// --- The steps of ReadPlayerInput, usable alone.

// Key schemes: the sides from the listed keys of the input state (`scheme` 0 grids, else crosses).
void ReadKeySides(input_scheme_state_t& state, std::uint32_t scheme, kestel::input_state const& input, float now);
// Touch scheme: the sides from the touches of the input state.
void ReadTouchSides(input_scheme_state_t& state, kestel::input_state const& input, touch_zones_t const& zones,
                    float now);
// The sector strengths of one side's drag (first to last point of its trail while it is down).
sector_strengths_t DragSectors(input_side_t const& side);

// Reads one frame of input through the scheme's state and returns the control channels.
control_channels_t ReadPlayerInput(input_scheme_state_t& state, std::uint32_t scheme,
                                   kestel::input_state const& input, input_options_t const& options, float now);

}  // namespace game
