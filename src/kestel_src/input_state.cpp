/*
 * Derives one frame's input from the previous frame's without changing the latter. The touch half
 * carries the old touches over, ages them, applies the finger events in order and then builds the
 * summaries and relative copies from the result. The controller half reads the selected device
 * once and compares its buttons with last frame's phases. Both halves write separate fields of one
 * fresh record, and the touch counter is the only state kept between calls.
 */
#include "kestel_src/input_state.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "math_src/remap.h"

namespace kestel {
namespace {

// Buttons are read by casting a plain index to SDL's enum, so a different numbering would feed the
// wrong key codes without any error; this stops the build instead.
static_assert(SDL_CONTROLLER_BUTTON_A == 0 && SDL_CONTROLLER_BUTTON_BACK == 4 &&
                  SDL_CONTROLLER_BUTTON_GUIDE == 5 && SDL_CONTROLLER_BUTTON_START == 6 &&
                  SDL_CONTROLLER_BUTTON_LEFTSTICK == 7 && SDL_CONTROLLER_BUTTON_LEFTSHOULDER == 9 &&
                  SDL_CONTROLLER_BUTTON_DPAD_UP == 11 && SDL_CONTROLLER_BUTTON_DPAD_RIGHT == 14,
              "controller_button_key_codes is indexed by SDL's button numbers");
static_assert(SDL_CONTROLLER_AXIS_LEFTX == axis::left_x && SDL_CONTROLLER_AXIS_RIGHTY == axis::right_y &&
                  SDL_CONTROLLER_AXIS_TRIGGERLEFT == axis::left_trigger &&
                  SDL_CONTROLLER_AXIS_TRIGGERRIGHT == axis::right_trigger,
              "input_state::axes is indexed by SDL's axis numbers");

// The process-wide touch number; only grows. Written on the main thread; atomic because it is
// process-wide state and the cost is nil.
std::atomic<std::int64_t> g_touch_counter{0};

float2 divided(float2 v, float w, float h) {
    return {v.x / w, v.y / h};
}

touch_t to_relative(touch_t t, float w, float h) {
    t.pos = divided(t.pos, w, h);
    t.prev_pos = divided(t.prev_pos, w, h);
    t.start_pos = divided(t.start_pos, w, h);
    return t;
}

// Steps 1-3 of a new frame: drop what ended last frame, age the rest.
touch_list carried_touches(touch_list const& prev, std::int64_t now_ns) {
    touch_list out;
    for (touch_t const& t : prev) {
        if (t.phase == einput_phase::none || t.phase == einput_phase::ended)
            continue;
        touch_t& c = out.emplace_back(t);
        if (c.phase == einput_phase::began)
            c.phase = einput_phase::held;
        // A tap within one frame thus shows as began_ended, then as ended in the next frame, and
        // is dropped in the one after.
        if (c.phase == einput_phase::began_ended)
            c.phase = einput_phase::ended;
        c.age = now_ns - c.start_time;
        c.prev_pos = c.pos;
    }
    return out;
}

void apply_finger_event(finger_event_t const& e, float2 pos, std::int64_t now_ns, touch_list& touches,
                        boost::container::small_vector<std::int64_t, 8>& new_uids) {
    if (e.kind == finger_event_kind::down) {
        // A second down for a finger that is still recorded starts a second record on purpose:
        // the up of a lost finger may never arrive (lifted while in the background).
        std::int64_t const uid = ++g_touch_counter;
        touches.push_back(touch_t{
            .pos = pos,
            .prev_pos = pos,
            .start_pos = pos,
            .start_time = now_ns,
            .age = 0,
            .finger_id = e.finger_id,
            .count = 1,
            .event_time = e.timestamp_ms,
            .uid = uid,
            .phase = einput_phase::began,
        });
        new_uids.push_back(uid);
        return;
    }
    // Records that have already ended do not match, so a finger that goes down, up and down again
    // in one frame under the same id goes on with its new record. A motion or up without a live
    // record is ignored.
    auto it = std::find_if(touches.begin(), touches.end(), [&](touch_t const& t) {
        return t.finger_id == e.finger_id &&
               (t.phase == einput_phase::began || t.phase == einput_phase::held);
    });
    if (it == touches.end())
        return;
    // Without this list, a down and a motion in the same frame would leave the touch held, and no
    // reader would see it begin. With it, motions keep a new touch at began and an up makes it
    // began_ended.
    bool const new_this_frame = std::find(new_uids.begin(), new_uids.end(), it->uid) != new_uids.end();
    it->pos = pos;
    if (e.kind == finger_event_kind::motion)
        it->phase = new_this_frame ? einput_phase::began : einput_phase::held;
    else
        it->phase = new_this_frame ? einput_phase::began_ended : einput_phase::ended;
}

}  // namespace

// Keys are sampled once a frame, so this never returns began_ended, and a key released and pressed
// again between two samples simply stays held. A press right after ended begins anew, with no
// frame of none between.
einput_phase next_key_phase(einput_phase prev, bool pressed) {
    switch (prev) {
        case einput_phase::none:
            return pressed ? einput_phase::began : einput_phase::none;
        case einput_phase::began:
            return pressed ? einput_phase::held : einput_phase::ended;
        case einput_phase::held:
            return pressed ? einput_phase::held : einput_phase::ended;
        case einput_phase::ended:
            return pressed ? einput_phase::began : einput_phase::none;
        case einput_phase::began_ended:
            return pressed ? einput_phase::began : einput_phase::ended;
    }
    return pressed ? einput_phase::began : einput_phase::none;
}

void apply_touch_events(input_state const& prev, std::span<finger_event_t const> events, int2 drawable_size,
                        std::int64_t now_ns, input_state& next) {
    float const w = static_cast<float>(drawable_size.x);
    float const h = static_cast<float>(drawable_size.y);

    // Carrying over must come before the events: it sets prev_pos to the old position, which then
    // stays put however many motions move pos in this frame.
    touch_list touches = carried_touches(prev.touches_px, now_ns);
    boost::container::small_vector<std::int64_t, 8> new_uids;
    for (finger_event_t const& e : events)
        apply_finger_event(e, {e.x * w, e.y * h}, now_ns, touches, new_uids);

    // The newest touch; max_element keeps the first of equal start times.
    auto newest = std::max_element(touches.begin(), touches.end(), [](touch_t const& a, touch_t const& b) {
        // Fingers that go down in the same frame share now_ns as their start time, so the first
        // one recorded among them becomes the primary touch.
        return a.start_time < b.start_time;
    });
    if (newest != touches.end()) {
        next.primary_touch_px = *newest;
        next.primary_phase = newest->phase;
    } else {
        // A lifted touch stays in the list for the frame in which it ends, so the primary phase
        // reads ended first and changes to none only once the list is empty.
        next.primary_touch_px = prev.primary_touch_px;
        next.primary_touch_px.phase = einput_phase::none;
        next.primary_phase = einput_phase::none;
    }
    // With two fingers down and one lifted the peak stays 2; it returns to 0 only when no touch is
    // left, at the earliest one frame after the last lift.
    next.peak_touch_count =
        touches.empty() ? 0 : std::max<std::uint64_t>(prev.peak_touch_count, touches.size());

    // A minimised window may report an empty drawable: divide by 1 then rather than make NaNs.
    float const rw = w > 0 ? w : 1.0f;
    float const rh = h > 0 ? h : 1.0f;
    next.touches_rel.clear();
    for (touch_t const& t : touches)
        next.touches_rel.push_back(to_relative(t, rw, rh));
    next.primary_touch_rel = to_relative(next.primary_touch_px, rw, rh);
    // The move comes last because newest points into this list and the loop above reads it.
    next.touches_px = std::move(touches);
}

void apply_controller_reading(input_state const& prev, controller_reading_t const* reading,
                              input_state& next) {
    for (std::size_t button = 0; button < controller_button_key_codes.size(); ++button) {
        std::uint8_t const code = controller_button_key_codes[button];
        // A null reading counts every button as released, so a button held when the device goes
        // away still passes through ended before none.
        next.key_phase[code] = next_key_phase(prev.key_phase[code], reading && reading->pressed[button]);
    }
    if (!reading) {
        next.axes = {};
        next.prev_axes = {};
        return;
    }
    // The raw range is uneven, so a stick at raw 0 gives about 0.000015 rather than 0; test for
    // rest through a dead zone, not by comparing with zero.
    for (std::size_t a = axis::left_x; a <= axis::right_y; ++a)
        next.axes[a] = remap_clamped(reading->raw_axes[a], -32768.0f, 32767.0f, -1.0f, 1.0f);
    // Negative raw values clamp to 0, which matters for a plain joystick whose axis rests below
    // zero.
    for (std::size_t a = axis::left_trigger; a <= axis::right_trigger; ++a)
        next.axes[a] = remap_clamped(reading->raw_axes[a], 0.0f, 32767.0f, 0.0f, 1.0f);
    // After a frame without a device the previous axes are zeros, so a stick already pushed over
    // appears to move from the centre.
    next.prev_axes = prev.axes;
}

controller_reading_t read_controller(sdl_inputdevice_info_t const& device) {
    controller_reading_t r;
    for (std::size_t i = 0; i < r.pressed.size(); ++i) {
        // The controller interface wins when both handles are set; with neither, the reading keeps
        // its zeros. SDL answers 0 for a button or axis that a joystick lacks, so those read as
        // released or centred.
        if (device.gamecontroller)
            r.pressed[i] = SDL_GameControllerGetButton(device.gamecontroller,
                                                       static_cast<SDL_GameControllerButton>(i)) != 0;
        else if (device.joystick)
            r.pressed[i] = SDL_JoystickGetButton(device.joystick, static_cast<int>(i)) != 0;
    }
    for (std::size_t i = 0; i < r.raw_axes.size(); ++i) {
        if (device.gamecontroller)
            r.raw_axes[i] =
                SDL_GameControllerGetAxis(device.gamecontroller, static_cast<SDL_GameControllerAxis>(i));
        else if (device.joystick)
            r.raw_axes[i] = SDL_JoystickGetAxis(device.joystick, static_cast<int>(i));
    }
    return r;
}

input_state next_input_state(input_state const& prev, std::span<finger_event_t const> events,
                             sdl_inputdevice_info_t const* device, int2 drawable_size, std::int64_t now_ns) {
    input_state next;
    apply_touch_events(prev, events, drawable_size, now_ns, next);
    if (device) {
        next.joystick = device->joystick;
        next.gamecontroller = device->gamecontroller;
        next.joypad_kind = device->kind;
        controller_reading_t const reading = read_controller(*device);
        apply_controller_reading(prev, &reading, next);
    } else {
        apply_controller_reading(prev, nullptr, next);
    }
    return next;
}

float remap_clamped(float x, float a0, float a1, float b0, float b1) {
    return math::remap_clamped(x, a0, a1, b0, b1);
}

float2 apply_stick_dead_zone(float dead_zone, float2 stick) {
    float const m = std::hypot(stick.x, stick.y);
    // m == 0 with a zero dead zone would divide by zero below.
    if (m < dead_zone || m == 0.0f)
        return {};
    // The output grows from 0 at the edge of the zone instead of jumping. With a dead zone of 0.2,
    // a stick at (0.6, 0) has length 0.6, which remaps to 0.5, so the scale is 0.5 / 0.6 and the
    // result (0.5, 0).
    float const scale = remap_clamped(m, dead_zone, 1.0f, 0.0f, 1.0f) / m;
    return {std::clamp(stick.x * scale, -1.0f, 1.0f), std::clamp(stick.y * scale, -1.0f, 1.0f)};
}

bool is_controller_active(input_state const& s) {
    constexpr float dead_zone = 0.2f;
    constexpr float trigger_threshold = 0.1f;
    if (apply_stick_dead_zone(dead_zone, {s.axes[axis::left_x], s.axes[axis::left_y]}) != float2{})
        return true;
    if (apply_stick_dead_zone(dead_zone, {s.axes[axis::right_x], s.axes[axis::right_y]}) != float2{})
        return true;
    // Clamping gives exactly 0 up to the threshold, which makes the comparison with 0 valid; a
    // trigger at 0.55 gives 0.5.
    if (remap_clamped(s.axes[axis::left_trigger], trigger_threshold, 1.0f, 0.0f, 1.0f) != 0.0f)
        return true;
    if (remap_clamped(s.axes[axis::right_trigger], trigger_threshold, 1.0f, 0.0f, 1.0f) != 0.0f)
        return true;
    // A phase of ended counts too, so the controller is still active in the frame of a button's
    // release.
    for (int code = keys::first_pad_code; code <= keys::last_pad_code; ++code)
        if (s.key_phase[static_cast<std::size_t>(code)] != einput_phase::none)
            return true;
    return false;
}

std::optional<float> newest_touch_age(input_state const& input) {
    touch_list const& touches = input.touches_px;
    auto youngest = std::min_element(touches.begin(), touches.end(),
                                     [](touch_t const& a, touch_t const& b) { return a.age < b.age; });
    if (youngest == touches.end())
        return std::nullopt;
    // The integer division drops the part below a millisecond: an age of 16,666,667 ns becomes 16
    // ms and returns 0.016.
    std::int64_t const whole_ms = youngest->age / 1'000'000;
    return static_cast<float>(whole_ms) / 1000.0f;
}

}  // namespace kestel
