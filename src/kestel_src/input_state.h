#pragma once
// The frame's complete view of the player's input: every finger on the screen with its history in
// this frame, the selected controller's sticks, triggers and buttons, and a few summaries.
//
// The frame callback builds one per frame on the main thread with `next_input_state` and stores it
// in the env; the frame driver copies that into a snapshot of its own and hands it to the game
// update as `input_state const&` on the worker thread. There is no process-wide copy to read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <boost/container/small_vector.hpp>

#include "kestel_src/basic_types.h"
#include "kestel_src/inputdevices.h"
#include "math_src/vec.h"

namespace kestel {

// The phase of a touch or a key in the current frame. Values are bit-like so that the debug
// overlay can print them as numbers.
enum class einput_phase : std::uint8_t {
    none = 0,
    began = 1,        // went down in this frame
    held = 2,         // down since an earlier frame (for a touch: moved or resting)
    ended = 4,        // went up in this frame after being down in an earlier one
    began_ended = 8,  // went down and up within this frame
};

// Positions are pixels of the drawable in the `_px` copies, fractions of the drawable (0..1) in the
// `_rel` copies.
using float2 = math::Vec2<float>;

struct touch_t {
    float2 pos;
    float2 prev_pos;               // where the finger was at the start of this frame
    float2 start_pos;              // where it went down
    std::int64_t start_time = 0;   // steady clock, ns, when the touch was recorded
    std::int64_t age = 0;          // ns from start_time to this frame's time
    std::int64_t finger_id = 0;    // SDL's finger id
    std::int64_t count = 1;        // always 1
    std::uint64_t event_time = 0;  // SDL's timestamp of the down event, ms
    std::int64_t uid = -1;         // process-wide touch number from 1 up; -1 in a default record
    einput_phase phase = einput_phase::none;
};

// The first eight touches need no allocation; there is no upper bound.
using touch_list = boost::container::small_vector<touch_t, 8>;

// Indices into `input_state::key_phase`. Only these fifteen controller codes are ever written;
// 98 and every other code stay `none`.
namespace keys {
inline constexpr std::uint8_t pad_a = 86;
inline constexpr std::uint8_t pad_b = 87;
inline constexpr std::uint8_t pad_x = 88;
inline constexpr std::uint8_t pad_y = 89;
inline constexpr std::uint8_t pad_left_shoulder = 90;
inline constexpr std::uint8_t pad_right_shoulder = 91;
inline constexpr std::uint8_t pad_left_stick = 92;
inline constexpr std::uint8_t pad_right_stick = 93;
inline constexpr std::uint8_t pad_dpad_left = 94;
inline constexpr std::uint8_t pad_dpad_right = 95;
inline constexpr std::uint8_t pad_dpad_up = 96;
inline constexpr std::uint8_t pad_dpad_down = 97;
inline constexpr std::uint8_t pad_start = 99;
inline constexpr std::uint8_t pad_back = 100;
inline constexpr std::uint8_t pad_guide = 101;
// The first and last code `is_controller_active` looks at (98 included).
inline constexpr std::uint8_t first_pad_code = 86;
inline constexpr std::uint8_t last_pad_code = 101;
}  // namespace keys

// Key code of each controller button, indexed by SDL's controller button number (A, B, X, Y, back,
// guide, start, left stick, right stick, left shoulder, right shoulder, dpad up, down, left,
// right). A plain joystick is read with the same numbers as raw button indices.
inline constexpr std::array<std::uint8_t, 15> controller_button_key_codes = {
    keys::pad_a,
    keys::pad_b,
    keys::pad_x,
    keys::pad_y,
    keys::pad_back,
    keys::pad_guide,
    keys::pad_start,
    keys::pad_left_stick,
    keys::pad_right_stick,
    keys::pad_left_shoulder,
    keys::pad_right_shoulder,
    keys::pad_dpad_up,
    keys::pad_dpad_down,
    keys::pad_dpad_left,
    keys::pad_dpad_right,
};

// Indices into `input_state::axes`, equal to SDL's controller axis numbers.
namespace axis {
inline constexpr std::size_t left_x = 0;
inline constexpr std::size_t left_y = 1;
inline constexpr std::size_t right_x = 2;
inline constexpr std::size_t right_y = 3;
inline constexpr std::size_t left_trigger = 4;
inline constexpr std::size_t right_trigger = 5;
}  // namespace axis

struct input_state {
    SDL_Joystick* joystick = nullptr;              // selected plain joystick, else null
    SDL_GameController* gamecontroller = nullptr;  // selected game controller, else null
    std::optional<ejoypad_kind> joypad_kind;       // present exactly when a device is selected
    std::array<float, 6> axes{};                   // sticks in -1..1, triggers in 0..1 (see axis::)
    std::array<float, 6> prev_axes{};              // last frame's axes while a device is selected
    std::array<einput_phase, 256> key_phase{};
    einput_phase primary_phase = einput_phase::none;
    touch_t primary_touch_px;  // the newest touch; after the last lift, the last one with phase none
    touch_t primary_touch_rel;
    touch_list touches_px;  // in order of recording
    touch_list touches_rel;
    std::uint64_t peak_touch_count = 0;  // most simultaneous touches since the screen was last empty
};

// One SDL finger event, as the frame callback hands it over.
enum class finger_event_kind : std::uint8_t { down, motion, up };
struct finger_event_t {
    finger_event_kind kind = finger_event_kind::down;
    float x = 0;  // normalised 0..1, as SDL gives it
    float y = 0;
    std::int64_t finger_id = 0;
    std::uint32_t timestamp_ms = 0;
};

// What was read from the selected device this frame: pressed flags by SDL button number (the
// order of `controller_button_key_codes`) and raw axis values by SDL axis number.
struct controller_reading_t {
    std::array<bool, 15> pressed{};
    std::array<std::int16_t, 6> raw_axes{};
};

// Main thread. The next frame's state from the previous one, this frame's finger events in arrival
// order, the selected device (null: none), the drawable size in pixels and the steady-clock time
// in ns. Touch numbers come from a process-wide counter.
input_state next_input_state(input_state const& prev, std::span<finger_event_t const> events,
                             sdl_inputdevice_info_t const* device, int2 drawable_size, std::int64_t now_ns);

// The pure steps of next_input_state, for callers and tests without a device.
// Fills the touch fields of `next` (lists, primary touch, peak count).
void apply_touch_events(input_state const& prev, std::span<finger_event_t const> events, int2 drawable_size,
                        std::int64_t now_ns, input_state& next);
// Fills key phases, axes and prev_axes of `next`; a null reading means no device is selected.
// Leaves the handles and joypad_kind alone.
void apply_controller_reading(input_state const& prev, controller_reading_t const* reading,
                              input_state& next);
// A key's phase this frame from its phase last frame.
einput_phase next_key_phase(einput_phase prev, bool pressed);
// Reads the device's fifteen buttons and six axes through SDL (controller or joystick interface).
controller_reading_t read_controller(sdl_inputdevice_info_t const& device);

// Maps x linearly from [a0, a1] to [b0, b1] and clamps to the range between b0 and b1 (either may
// be the larger). A degenerate source range gives b0 below it, b1 above it, the middle on it.
float remap_clamped(float x, float a0, float a1, float b0, float b1);
// A radial dead zone: inside `dead_zone` gives (0, 0); outside, the length is remapped from
// [dead_zone, 1] to [0, 1] keeping the direction, and each component clamped to -1..1.
float2 apply_stick_dead_zone(float dead_zone, float2 stick);
// True when a stick is outside the 0.2 dead zone, a trigger is past 0.1, or any key code 86..101
// has a phase.
bool is_controller_active(input_state const& s);

// The age of the newest touch of `input`, in seconds with millisecond resolution (whole ms / 1000);
// empty when no touch is recorded.
std::optional<float> newest_touch_age(input_state const& input);

}  // namespace kestel
