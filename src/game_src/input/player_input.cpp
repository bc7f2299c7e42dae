/*
 * Turns one frame's input state into the 18 control channels. Either the touch reader or the key
 * reader brings the two sides up to date through UpdateSide. The tap detector then looks at their
 * press times, and the drags along their trails become sector strengths and then channels. An
 * active controller replaces or raises some of these, and the perspective signs come last. The
 * sides, key times and taps live on between frames in the scheme's state. A press counts as new
 * when its time equals `now` exactly, so all steps of a frame must be given the same `now`.
 */
#include "game_src/input/player_input.h"
#include "game_src/input/pole_marker_words.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include <boost/container/small_vector.hpp>

#include "kestel_src/input_state.h"
#include "math_src/remap.h"

namespace game {
namespace {

using kestel::einput_phase;

// `id` indexes both the input state's key phases and the scheme's key press times.
struct key_spot_t {
    std::uint8_t id;
    math::Vec2<float> pos;  // screen units
};

// Key grids (scheme 0): the centre key (index 4) taps, the others drag one unit from it.
constexpr std::array<key_spot_t, 9> kLeftGrid = {{{59, {-0.8f, -0.5f}},
                                                  {65, {0.2f, -0.5f}},
                                                  {47, {1.2f, -0.5f}},
                                                  {43, {-0.8f, 0.5f}},
                                                  {61, {0.2f, 0.5f}},
                                                  {46, {1.2f, 0.5f}},
                                                  {68, {-0.8f, 1.5f}},
                                                  {66, {0.2f, 1.5f}},
                                                  {45, {1.2f, 1.5f}}}};
constexpr std::array<key_spot_t, 9> kRightGrid = {{{62, {-0.2f, -0.5f}},
                                                   {67, {0.8f, -0.5f}},
                                                   {63, {1.8f, -0.5f}},
                                                   {49, {-0.2f, 0.5f}},
                                                   {50, {0.8f, 0.5f}},
                                                   {52, {1.8f, 0.5f}},
                                                   {44, {-0.2f, 1.5f}},
                                                   {56, {0.8f, 1.5f}},
                                                   {55, {1.8f, 1.5f}}}};
constexpr std::size_t kGridCentre = 4;
// Key crosses (other schemes): the centre key (index 0) taps, the others drag.
constexpr std::array<key_spot_t, 5> kLeftCross = {
    {{90, {0.2f, 0.5f}}, {96, {0.2f, -0.5f}}, {94, {-0.8f, 0.5f}}, {95, {1.2f, 0.5f}}, {97, {0.2f, 1.5f}}}};
constexpr std::array<key_spot_t, 5> kRightCross = {
    {{91, {0.8f, 0.5f}}, {89, {0.8f, -0.5f}}, {88, {-0.2f, 0.5f}}, {87, {1.8f, 0.5f}}, {86, {0.8f, 1.5f}}}};

constexpr float kDoubleTapWindow = 0.3f;     // s
constexpr float kTogetherWindow = 0.1f;      // s, both sides pressed together
constexpr float kStickDeadZone = 0.2f;
constexpr float kTriggerThreshold = 0.1f;
constexpr float kScreenWidthUnits = 10.0f;
constexpr float kHeldMarkerOffset = 4.0f;    // added to a held side's marker word

// With both lists empty the two sides tie at 0, and the strict comparisons in UpdateTapDetector
// then keep a very first press from passing as a double tap.
float NewestOr0(boost::container::static_vector<float, 20> const& list) {
    return list.empty() ? 0.0f : list.back();
}

// Trimming after each append holds the list at 10 entries, so the capacity of 20 is never reached.
void AppendKept(boost::container::static_vector<float, 20>& list, float t) {
    list.push_back(t);
    if (list.size() > tap_detector_t::kKept)
        list.erase(list.begin());
}

// A press that begins and ends within one frame still counts as held for that frame; otherwise a
// quick tap would never put its side down.
bool IsHeldPhase(einput_phase p) {
    return p == einput_phase::began || p == einput_phase::held || p == einput_phase::began_ended;
}

bool IsPressPhase(einput_phase p) {
    return p == einput_phase::began || p == einput_phase::began_ended;
}

// Overwriting the newest point rather than dropping the oldest keeps the first one, from which
// Drag measures.
void AppendToTrail(trail_t& trail, trail_point_t point) {
    if (trail.size() == trail.capacity())
        trail.back() = point;
    else
        trail.push_back(point);
}

// A side's state from whether it is held this frame and where its (virtual) touch lies.
void UpdateSide(input_side_t& side, bool held, bool new_touch, math::Vec2<float> start, math::Vec2<float> pos,
                float now) {
    // A fresh trail gets its start point here and the current position just below, so it has two
    // points at once. For a key that gives the full drag in the first frame; for a touch both
    // points coincide and the drag is zero.
    if (held && (!side.down || new_touch)) {
        side.trail.clear();
        // A new touch on a side that is already down restarts the trail but leaves the press time
        // alone; ReadTouchSides renews it if that touch was really pressed in this frame.
        if (!side.down)
            side.press_time = now;
        AppendToTrail(side.trail, {start, 1});
    }
    if (held) {
        AppendToTrail(side.trail, {pos, 1});
    } else if (side.down) {
        // The closing point repeats the last known position, because the caller passes a zero
        // position when the touch is gone. The trail itself stays until the next press.
        side.release_time = now;
        AppendToTrail(side.trail, {side.trail.empty() ? pos : side.trail.back().pos, 0});
    }
    side.down = held;
}

// The most recently pressed of the held keys places the virtual touch; on equal times the one
// listed first wins. Changing keys while the side stays down extends the same trail and is no new
// press: holding 61 and then adding 65 moves the drag from (0, 0) to (0, -1), which is up.
template <std::size_t N>
void ReadKeySide(input_scheme_state_t& state, input_side_t& side, std::array<key_spot_t, N> const& keys,
                 std::size_t centre, kestel::input_state const& input, float now) {
    key_spot_t const* newest = nullptr;
    for (key_spot_t const& key : keys) {
        einput_phase const phase = input.key_phase[key.id];
        if (IsPressPhase(phase))
            state.key_press_time[key.id] = now;
        if (IsHeldPhase(phase) && (!newest || state.key_press_time[key.id] > state.key_press_time[newest->id]))
            newest = &key;
    }
    math::Vec2<float> const start = keys[centre].pos;
    UpdateSide(side, newest != nullptr, false, start, newest ? newest->pos : start, now);
}

// Screen units per pixel (the width is 10 units), read off a touch's pixel and fraction positions.
float UnitsPerPixel(kestel::input_state const& input) {
    // Pixel over fraction is the window's width in pixels, so any touch away from the left edge
    // will do: 960 px at fraction 0.5 gives 10 * 0.5 / 960, about 0.0052 units per pixel. Touches
    // at the edge are passed over, as their ratio could divide by zero.
    for (std::size_t i = 0; i < input.touches_px.size() && i < input.touches_rel.size(); ++i) {
        float const px = input.touches_px[i].pos.x;
        float const rel = input.touches_rel[i].pos.x;
        if (px > 0.5f && rel > 0.0f)
            return kScreenWidthUnits * rel / px;
    }
    return 0.0f;
}

// The trail outlives the release, so the check of `down` is what makes a released side's drag
// zero.
math::Vec2<float> Drag(input_side_t const& side) {
    if (!side.down || side.trail.empty())
        return {};
    return side.trail.back().pos - side.trail.front().pos;
}

// Scales `a` by `b` limited to 0..1, so (-1, 0.3) gives -0.3.
float RemapScale(float a, float b) {
    return a * math::remap_clamped(b, 0.0f, 1.0f, 0.0f, 1.0f);
}

// At most one sector is non-zero. A zero vector would count as Right, but it comes with zero
// strength and so marks nothing.
sector_strengths_t SectorsOf(math::Vec2<float> v_y_up, float strength) {
    sector_strengths_t s{};
    if (strength > 0.0f)
        s[static_cast<std::size_t>(SectorOf(v_y_up))] = strength;
    return s;
}

// The eight sectors into the side's channels: horizontal, vertical, upper and lower diagonals.
struct side_channels_t {
    float horizontal, vertical, upper, lower;
};
// Since only one sector is set, at most one of the four values is non-zero: Left at 0.5 gives
// horizontal -0.5 and leaves the others at 0. A diagonal drag therefore adds nothing to horizontal
// or vertical.
side_channels_t SideChannels(sector_strengths_t const& s) {
    auto const at = [&](ESector e) { return s[static_cast<std::size_t>(e)]; };
    return {.horizontal = at(ESector::Right) - at(ESector::Left),
            .vertical = at(ESector::Up) - at(ESector::Down),
            .upper = at(ESector::UpRight) - at(ESector::UpLeft),
            .lower = at(ESector::DownRight) - at(ESector::DownLeft)};
}

float Pressed(kestel::input_state const& input, std::uint8_t id) {
    return IsHeldPhase(input.key_phase[id]) ? 1.0f : 0.0f;
}

}  // namespace

std::array<bool, 2> UpdateTapDetector(tap_detector_t& detector, float press_a, float press_b, float now) {
    // The previous newest presses must be read before this frame's are appended, as the gap is
    // measured between the two.
    float const d = NewestOr0(detector.side_a);
    float const e = NewestOr0(detector.side_b);
    if (press_a == now)
        AppendKept(detector.side_a, now);
    if (press_b == now)
        AppendKept(detector.side_b, now);
    float const f = NewestOr0(detector.side_a);
    float const g = NewestOr0(detector.side_b);
    bool const differ = press_a != press_b;
    // Presses of A at 5.0 and 5.2 with B last pressed at 4.0 count: the gap is 0.2 and B is older
    // than A's first press. A press of B at 5.1 would spoil it. `differ` rules out both sides
    // being pressed in the same frame, and the test above 0 keeps a repeated call with the same
    // `now` from counting twice.
    bool const a = press_a == now && g < d && f - d > 0.0f && f - d < kDoubleTapWindow && differ;
    bool const b = press_b == now && differ && g - e > 0.0f && g - e < kDoubleTapWindow && f < e;
    return {a, b};
}

ESector SectorOf(math::Vec2<float> direction) {
    constexpr float kPi = std::numbers::pi_v<float>;
    constexpr float kHalfAxis = 0.5235988f;  // 30 degrees
    float angle = std::atan2(direction.y, direction.x);
    if (angle < 0.0f)
        angle += 2.0f * kPi;
    // Axis k lies at k * 90 degrees; within 30 degrees of it the axis sector, else the diagonal after
    // the axis below.
    float const quarter = kPi * 0.5f;
    // Rounds to the nearest axis; from 315 degrees on the quotient reaches 4 and wraps back to
    // Right.
    auto const axis = static_cast<int>(std::floor((angle + quarter * 0.5f) / quarter)) % 4;
    float const off = angle - static_cast<float>(axis) * quarter;
    // Just below a full turn the offset from Right is large and must become negative: 350 degrees
    // turns into -10, which is still Right.
    float const wrapped = off > kPi ? off - 2.0f * kPi : off;
    if (std::fabs(wrapped) <= kHalfAxis)
        return static_cast<ESector>(axis * 2);
    // A positive offset takes the diagonal after the axis, a negative one the diagonal before it.
    // 50 degrees lies 40 below Up (axis 1), so (2 + 7) % 8 = 1, UpRight; the + 7 steps back by one
    // without going below zero.
    int const diagonal = wrapped > 0.0f ? axis * 2 + 1 : (axis * 2 + 7) % 8;
    return static_cast<ESector>(diagonal);
}

void ReadKeySides(input_scheme_state_t& state, std::uint32_t scheme, kestel::input_state const& input,
                  float now) {
    if (scheme == 0) {
        ReadKeySide(state, state.sides[0], kLeftGrid, kGridCentre, input, now);
        ReadKeySide(state, state.sides[1], kRightGrid, kGridCentre, input, now);
    } else {
        ReadKeySide(state, state.sides[0], kLeftCross, 0, input, now);
        ReadKeySide(state, state.sides[1], kRightCross, 0, input, now);
    }
}

void ReadTouchSides(input_scheme_state_t& state, kestel::input_state const& input, touch_zones_t const& zones,
                    float now) {
    float const units = UnitsPerPixel(input);
    std::array<boost::container::small_vector<kestel::touch_t const*, 4>, 2> by_side;
    // The pixel and fraction lists are read in parallel: the fraction picks the side, the pixel
    // entry supplies position, phase and uid. Sides are chosen anew each frame, so a finger that
    // crosses a limit changes sides. One between the limits, or exactly on one, belongs to
    // neither.
    for (std::size_t i = 0; i < input.touches_px.size() && i < input.touches_rel.size(); ++i) {
        math::Vec2<float> const rel = input.touches_rel[i].pos;
        if (rel.y < zones.top)
            continue;
        if (rel.x < zones.left_limit)
            by_side[0].push_back(&input.touches_px[i]);
        else if (rel.x > zones.right_limit)
            by_side[1].push_back(&input.touches_px[i]);
    }
    bool pressed_now = false;
    for (std::size_t s = 0; s < 2; ++s) {
        auto& list = by_side[s];
        // The oldest touch drives its side and later fingers there are ignored while it lasts. The
        // uid settles equal start times, so the choice does not depend on the list's order.
        std::sort(list.begin(), list.end(), [](kestel::touch_t const* a, kestel::touch_t const* b) {
            return a->start_time != b->start_time ? a->start_time < b->start_time : a->uid < b->uid;
        });
        input_side_t& side = state.sides[s];
        if (list.empty()) {
            UpdateSide(side, false, false, {}, {}, now);
            continue;
        }
        kestel::touch_t const& first = *list.front();
        math::Vec2<float> const pos = first.pos * units;
        bool const held = IsHeldPhase(first.phase);
        bool const new_touch = first.uid != side.touch_uid;
        side.touch_uid = first.uid;
        // A touch that is held from an earlier frame without being seen down here (a scheme change)
        // starts its trail where it is now.
        UpdateSide(side, held, new_touch, pos, pos, now);
        // Needed besides UpdateSide, which sets no press time when a new touch takes over a side
        // that is still down.
        if (IsPressPhase(first.phase)) {
            side.press_time = now;
            pressed_now = true;
        }
        // A touch that began and ended in this frame leaves the side down, so UpdateSide has not
        // stamped its release.
        if (first.phase == einput_phase::ended || first.phase == einput_phase::began_ended)
            side.release_time = now;
    }
    // Holds when exactly one side has touches, whether or not the touch just pressed is the oldest
    // there.
    if (pressed_now && by_side[0].empty() != by_side[1].empty())
        state.single_press_time = now;
}

// Strength rises from 0 at 0.3 units to 1 at 0.7, so a drag of 0.5 gives 0.5 and a key one unit
// from the centre gives full strength. Screen y points down, hence the sign change for SectorOf.
sector_strengths_t DragSectors(input_side_t const& side) {
    math::Vec2<float> const drag = Drag(side);
    float const length = math::length(drag);
    return SectorsOf({drag.x, -drag.y}, math::remap_clamped(length, 0.3f, 0.7f, 0.0f, 1.0f));
}

std::array<float, 4> PoleMarkerWords(input_scheme_state_t const& state) {
    std::array<float, 4> words{};
    for (std::size_t s = 0; s < 2; ++s) {
        input_side_t const& side = state.sides[s];
        math::Vec2<float> const drag = Drag(side);
        float const length = math::length(drag);
        float const strength = math::remap_clamped(length, 0.3f, 0.7f, 0.0f, 1.0f);
        // Keeps the drag's direction but makes its length the strength, at most 1. The length test
        // avoids dividing by zero.
        math::Vec2<float> const d = length > 0.0f ? drag * (strength / length) : math::Vec2<float>{};
        words[2 * s] = side.down ? d.x : 0.0f;
        // The y part lies within -1..1, so a held side's word lies within 3..5 and cannot be
        // mistaken for the 0 of a side that is up. A long drag straight down gives 0 and 5.
        words[2 * s + 1] = side.down ? d.y + kHeldMarkerOffset : 0.0f;
    }
    return words;
}

control_channels_t ReadPlayerInput(input_scheme_state_t& state, std::uint32_t scheme,
                                   kestel::input_state const& input, input_options_t const& options, float now) {
    if (scheme == 1)
        ReadTouchSides(state, input, options.zones, now);
    else
        ReadKeySides(state, scheme, input, now);
    // Must follow the side readers, which stamp the press times compared with `now` here.
    auto const taps = UpdateTapDetector(state.taps, state.sides[0].press_time, state.sides[1].press_time, now);

    bool const controller_now = kestel::is_controller_active(input);
    // The controller branch runs for one frame more after the controller goes inactive.
    bool const controller = controller_now || state.controller_was_active;
    state.controller_was_active = controller_now;

    // Touches and keys: the poles. One side's drag down brakes, outward turns sharp, inward or
    // upward slides the turn; both sides' drags together spin (horizontal) and flip (vertical), and
    // dragged in opposite directions vertically they roll. Tapping both sides together jumps, a
    // double tap of one side swings its pole, and holding both still grabs in the air.
    input_side_t const& l = state.sides[0];
    input_side_t const& r = state.sides[1];
    sector_strengths_t const left_sectors = DragSectors(l);
    sector_strengths_t const right_sectors = DragSectors(r);
    side_channels_t const left = SideChannels(left_sectors);
    side_channels_t const right = SideChannels(right_sectors);
    auto const at = [](sector_strengths_t const& s, ESector e) { return s[static_cast<std::size_t>(e)]; };
    auto const strongest = [](std::initializer_list<float> values) { return std::max(values); };
    control_channels_t a{};
    if (l.down && r.down) {
        // The result is -m: both sides dragged right at full strength give -1, the same sign as
        // holding the right side alone.
        float const m = (left.horizontal + right.horizontal) * 0.5f;
        a[0] = m <= 0.0f ? RemapScale(1.0f, -m) : RemapScale(-1.0f, m);
    } else {
        a[0] = l.down ? 1.0f : r.down ? -1.0f : 0.0f;
    }
    // As a mean of two sides, a drag on one side alone reaches at most 0.5; full spin needs both.
    a[1] = std::clamp((left.horizontal + right.horizontal) * 0.5f, -1.0f, 1.0f);
    a[2] = std::clamp(-(left.vertical + right.vertical) * 0.5f, -1.0f, 1.0f);
    a[3] = std::max(at(left_sectors, ESector::Down), at(right_sectors, ESector::Down));
    a[4] = std::max(at(left_sectors, ESector::Left), at(right_sectors, ESector::Right));
    bool const just_pressed = l.press_time == now || r.press_time == now;
    // Presses at 5.00 and 5.06 give a jump in the frame of the second one only. Without
    // `just_pressed` the channel would stay at 1, since the two times remain close until the next
    // press.
    a[5] = just_pressed && std::fabs(l.press_time - r.press_time) < kTogetherWindow ? 1.0f : 0.0f;
    a[6] = taps[0] ? 1.0f : taps[1] ? -1.0f : 0.0f;
    bool const still = *std::max_element(left_sectors.begin(), left_sectors.end()) == 0.0f &&
                       *std::max_element(right_sectors.begin(), right_sectors.end()) == 0.0f;
    // Still means that neither drag exceeds 0.3 units, so a resting finger may shift a little
    // without losing the grab.
    a[8] = l.down && r.down && still ? 1.0f : 0.0f;
    // Left up and right down give +1. Both up cancel out here and go to the flip in a[2] instead.
    a[10] = std::clamp((left.vertical - right.vertical) * 0.5f, -1.0f, 1.0f);
    a[11] = right.upper;
    a[13] = strongest({at(left_sectors, ESector::Right), at(left_sectors, ESector::UpRight),
                       at(left_sectors, ESector::Up), at(right_sectors, ESector::Left),
                       at(right_sectors, ESector::UpLeft), at(right_sectors, ESector::Up)});
    a[16] = right.lower;
    // From here on the values from touches or keys are already in `a`; plain assignments replace
    // them, while maxima let either source trigger the channel.
    if (controller) {
        // The controller: the left stick (or a trigger) steers and rolls, the right stick spins and
        // flips and, pulled back, brakes; B brakes, A jumps, X swings the pole on the side last
        // steered; the right shoulder turns sharp (a spin grab in the air), the left one slides the
        // turn (a grab in the air).
        auto const stick = [&](std::size_t ax, std::size_t ay) {
            return kestel::apply_stick_dead_zone(kStickDeadZone, {input.axes[ax], input.axes[ay]});
        };
        auto const strength = [](math::Vec2<float> v) {
            return math::remap_clamped(math::length(v), 0.1f, 0.9f, 0.0f, 1.0f);
        };
        math::Vec2<float> const ls = stick(kestel::axis::left_x, kestel::axis::left_y);
        math::Vec2<float> const rs = stick(kestel::axis::right_x, kestel::axis::right_y);
        sector_strengths_t const left_stick = SectorsOf({ls.x, -ls.y}, strength(ls));
        sector_strengths_t const right_stick = SectorsOf({rs.x, -rs.y}, strength(rs));
        side_channels_t const lsc = SideChannels(left_stick);
        side_channels_t const rsc = SideChannels(right_stick);
        float const lt = input.axes[kestel::axis::left_trigger];
        float const rt = input.axes[kestel::axis::right_trigger];
        // The stick goes before the triggers and the left trigger before the right. With all of
        // them at rest the steering from the sides stays.
        if (ls.x != 0.0f)
            a[0] = std::clamp(-ls.x, -1.0f, 1.0f);
        else if (lt > kTriggerThreshold)
            a[0] = 1.0f;
        else if (rt > kTriggerThreshold)
            a[0] = -1.0f;
        // Accepts only the held phase, so a shoulder does not count in the frame it is pressed,
        // unlike the buttons read through Pressed.
        auto const held = [&](std::uint8_t id) {
            return input.key_phase[id] == einput_phase::held ? 1.0f : 0.0f;
        };
        float const right_shoulder = held(kestel::keys::pad_right_shoulder);
        float const left_shoulder = held(kestel::keys::pad_left_shoulder);
        // A moved stick replaces both channels, even with zero: pushed straight up it clears the
        // spin and sets a[2] negative. A centred stick leaves the drags' values in place.
        if (math::length_sq(rs) > 0.0f) {
            a[1] = rsc.horizontal;
            a[2] = -rsc.vertical;
        }
        if (math::length_sq(ls) > 0.0f)
            a[10] = lsc.vertical;
        a[3] = strongest({a[3], at(right_stick, ESector::Down), Pressed(input, kestel::keys::pad_b)});
        a[4] = std::max(a[4], right_shoulder);
        a[5] = std::max(a[5], Pressed(input, kestel::keys::pad_a));
        a[7] = right_shoulder;
        a[8] = std::max(a[8], left_shoulder);
        a[9] = right_shoulder;
        // Unlike a[1] and a[2], this and a[16] are overwritten even with the stick centred, so the
        // right side's diagonal drags have no effect while the controller counts.
        a[11] = rsc.upper;
        a[13] = std::max(a[13], left_shoulder);
        a[14] = Pressed(input, kestel::keys::pad_a);
        a[15] = Pressed(input, kestel::keys::pad_b);
        a[16] = rsc.lower;
        a[17] = Pressed(input, kestel::keys::pad_x);
    }
    // Done last so that the sign change covers sides and controller alike. a[17] carries no side
    // and needs none.
    if (options.perspective_flag) {
        a[0] = -a[0];
        a[6] = -a[6];
    }
    if (options.perspective)
        a[2] = -a[2];
    return a;
}

}  // namespace game
