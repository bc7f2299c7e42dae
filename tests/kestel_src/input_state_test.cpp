/*
 * Exercises the step that turns one frame's input into a new state: it takes the previous state,
 * the frame's finger events, an optional controller reading and a clock, and returns what the
 * frame sees. The touch tests chain such states through `frame`, so an expectation on a late state
 * also depends on records carried over from earlier ones. Some tests run two different frames from
 * the same earlier state and compare the results. The later tests call the smaller helpers
 * directly: key phases, raw axis scaling, dead zone, controller activity and touch age.
 */
#include "kestel_src/input_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace kestel {
// Readable failure messages for positions.
void PrintTo(float2 const& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ")";
}
}  // namespace kestel

namespace {

using kestel::einput_phase;
using kestel::finger_event_kind;
using kestel::finger_event_t;
using kestel::input_state;

// Width and height differ so that swapped axes would show. The tests that compare exact pixels use
// fractions such as 0.5 or 0.125, which floats hold exactly: (0.5, 0.25) becomes (100, 25).
constexpr kestel::int2 k_drawable{200, 100};
// Frame times are in nanoseconds, while the finger events carry their own stamp in milliseconds.
// The two clocks are never compared.
constexpr std::int64_t k_frame_ns = 16'000'000;

// Positions are fractions of the drawable, not pixels. The stamp is passed only by the test that
// checks `event_time`; elsewhere it stays 0.
finger_event_t down(std::int64_t finger, float x, float y, std::uint32_t ms = 0) {
    return {.kind = finger_event_kind::down, .x = x, .y = y, .finger_id = finger, .timestamp_ms = ms};
}
finger_event_t motion(std::int64_t finger, float x, float y) {
    return {.kind = finger_event_kind::motion, .x = x, .y = y, .finger_id = finger};
}
finger_event_t up(std::int64_t finger, float x, float y) {
    return {.kind = finger_event_kind::up, .x = x, .y = y, .finger_id = finger};
}

// One frame without a controller.
input_state frame(input_state const& prev, std::vector<finger_event_t> const& events, std::int64_t now_ns,
                  kestel::int2 drawable = k_drawable) {
    return kestel::next_input_state(prev, events, nullptr, drawable, now_ns);
}

// Follows the order of `touches_px`, so comparing the result also checks how many records there
// are and which comes first.
std::vector<einput_phase> phases(input_state const& s) {
    std::vector<einput_phase> out;
    for (auto const& t : s.touches_px)
        out.push_back(t.phase);
    return out;
}

TEST(InputState, FingerGoesDownMovesAndLifts) {
    input_state s0;
    input_state s1 = frame(s0, {down(7, 0.5f, 0.25f, 1234)}, 1 * k_frame_ns);
    ASSERT_EQ(s1.touches_px.size(), 1u);
    kestel::touch_t const t1 = s1.touches_px[0];
    EXPECT_EQ(t1.phase, einput_phase::began);
    EXPECT_EQ(t1.pos, (kestel::float2{100, 25}));
    EXPECT_EQ(t1.finger_id, 7);
    EXPECT_EQ(t1.count, 1);
    EXPECT_EQ(t1.event_time, 1234u);
    // The start time is the time of the frame that received the down, not the event's own stamp of
    // 1234.
    EXPECT_EQ(t1.start_time, 1 * k_frame_ns);
    EXPECT_EQ(t1.age, 0);
    EXPECT_GT(t1.uid, 0);
    EXPECT_EQ(s1.primary_phase, einput_phase::began);
    EXPECT_EQ(s1.primary_touch_px.uid, t1.uid);
    EXPECT_EQ(s1.touches_rel[0].pos, (kestel::float2{0.5f, 0.25f}));
    EXPECT_EQ(s1.primary_touch_rel.start_pos, (kestel::float2{0.5f, 0.25f}));
    EXPECT_EQ(s1.peak_touch_count, 1u);

    // A frame without events still moves the record on: began becomes held, and the age is 32 ms -
    // 16 ms = one frame.
    input_state s2 = frame(s1, {}, 2 * k_frame_ns);
    EXPECT_EQ(phases(s2), (std::vector{einput_phase::held}));
    EXPECT_EQ(s2.touches_px[0].age, k_frame_ns);

    input_state s3 = frame(s2, {motion(7, 0.75f, 0.5f)}, 3 * k_frame_ns);
    EXPECT_EQ(phases(s3), (std::vector{einput_phase::held}));
    // `prev_pos` is where the finger was in the previous frame, still (100, 25), while the motion
    // gives 0.75 * 200 = 150 and 0.5 * 100 = 50. The relative list must tell the same story in
    // fractions.
    EXPECT_EQ(s3.touches_px[0].prev_pos, (kestel::float2{100, 25}));
    EXPECT_EQ(s3.touches_px[0].pos, (kestel::float2{150, 50}));
    EXPECT_EQ(s3.touches_rel[0].prev_pos, (kestel::float2{0.5f, 0.25f}));
    EXPECT_EQ(s3.touches_rel[0].pos, (kestel::float2{0.75f, 0.5f}));

    // A lifted finger stays listed for this one frame, so that readers get to see the end of the
    // touch. The next frame drops the record.
    input_state s4 = frame(s3, {up(7, 0.75f, 0.5f)}, 4 * k_frame_ns);
    EXPECT_EQ(phases(s4), (std::vector{einput_phase::ended}));
    EXPECT_EQ(s4.primary_phase, einput_phase::ended);

    input_state s5 = frame(s4, {}, 5 * k_frame_ns);
    EXPECT_TRUE(s5.touches_px.empty());
    EXPECT_TRUE(s5.touches_rel.empty());
    EXPECT_EQ(s5.primary_phase, einput_phase::none);
    EXPECT_EQ(s5.primary_touch_px.phase, einput_phase::none);
    // Once no touch is left, the primary record keeps its last position and uid and only its phase
    // turns to none. Code that reads the primary touch must therefore look at the phase before it
    // trusts the position.
    EXPECT_EQ(s5.primary_touch_px.pos, (kestel::float2{150, 50}));
    EXPECT_EQ(s5.primary_touch_px.uid, t1.uid);
    EXPECT_EQ(s5.peak_touch_count, 0u);
}

TEST(InputState, DownAndUpInOneFrameShowsEndedOnceMore) {
    // Both events fall between two frames, so neither a plain began nor a plain ended would tell
    // the whole story. The position is the one of the up: 0.25 * 200 = 50 and 0.25 * 100 = 25.
    input_state s1 = frame({}, {down(1, 0.125f, 0.125f), up(1, 0.25f, 0.25f)}, k_frame_ns);
    EXPECT_EQ(phases(s1), (std::vector{einput_phase::began_ended}));
    EXPECT_EQ(s1.primary_phase, einput_phase::began_ended);
    EXPECT_EQ(s1.touches_px[0].pos, (kestel::float2{50, 25}));

    input_state s2 = frame(s1, {}, 2 * k_frame_ns);
    // A tap this short is listed for two frames, began_ended and then ended, so code that waits
    // only for ended still sees it. The peak count stays at 1 until the record is gone.
    EXPECT_EQ(phases(s2), (std::vector{einput_phase::ended}));
    EXPECT_EQ(s2.peak_touch_count, 1u);

    input_state s3 = frame(s2, {}, 3 * k_frame_ns);
    EXPECT_TRUE(s3.touches_px.empty());
    EXPECT_EQ(s3.peak_touch_count, 0u);
}

TEST(InputState, DownAndMotionInOneFrameStayBegan) {
    input_state s1 = frame({}, {down(1, 0.125f, 0.25f), motion(1, 0.375f, 0.5f)}, k_frame_ns);
    ASSERT_EQ(s1.touches_px.size(), 1u);
    // The motion updates the position but must not turn began into held, or the first frame of the
    // touch would be lost. `prev_pos` equals the start here, because there was no earlier frame to
    // take it from.
    EXPECT_EQ(s1.touches_px[0].phase, einput_phase::began);
    EXPECT_EQ(s1.touches_px[0].pos, (kestel::float2{75, 50}));
    EXPECT_EQ(s1.touches_px[0].prev_pos, (kestel::float2{25, 25}));
    EXPECT_EQ(s1.touches_px[0].start_pos, (kestel::float2{25, 25}));
}

TEST(InputState, EventsForFingersWithoutActiveRecordChangeNothing) {
    input_state s1 = frame({}, {down(1, 0.1f, 0.1f), down(2, 0.2f, 0.2f)}, k_frame_ns);
    input_state s2 = frame(s1, {up(1, 0.1f, 0.1f)}, 2 * k_frame_ns);  // finger 1 now `ended`

    // The same frame without events serves as the yardstick: the stray events below must lead to
    // the same phases and the same position for finger 2.
    input_state const plain = frame(s2, {}, 3 * k_frame_ns);
    input_state const stray =
        frame(s2, {motion(1, 0.9f, 0.9f), up(1, 0.9f, 0.9f), motion(5, 0.5f, 0.5f), up(5, 0.5f, 0.5f)},
              3 * k_frame_ns);
    // Finger 1 had already ended in `s2`, so its record leaves in this frame whatever its events
    // say. Finger 5 never went down, and neither its motion nor its up may create a record.
    ASSERT_EQ(stray.touches_px.size(), 1u);
    EXPECT_EQ(phases(stray), phases(plain));
    EXPECT_EQ(stray.touches_px[0].finger_id, 2);
    EXPECT_EQ(stray.touches_px[0].pos, plain.touches_px[0].pos);

    // An up and a motion of the same finger in one frame: the motion must not revive the record.
    input_state const ended_now = frame(s1, {up(1, 0.125f, 0.125f), motion(1, 0.9f, 0.9f)}, 2 * k_frame_ns);
    EXPECT_EQ(phases(ended_now), (std::vector{einput_phase::ended, einput_phase::held}));
    // The position is the one of the up, 0.125 * 200 = 25 and 0.125 * 100 = 12.5. Had the late
    // motion been applied, it would read (180, 90).
    EXPECT_EQ(ended_now.touches_px[0].pos, (kestel::float2{25, 12.5f}));
}

TEST(InputState, SecondDownOfSameFingerAddsRecordAndEventsGoToTheFirst) {
    // A finger lifted while in the background never sends its up; its next down starts a new touch.
    input_state s1 = frame({}, {down(3, 0.125f, 0.125f)}, k_frame_ns);
    input_state s2 = frame(s1, {down(3, 0.5f, 0.5f), motion(3, 0.625f, 0.625f)}, 2 * k_frame_ns);
    // The stale record is not replaced, so two records now share finger id 3 and only the uid
    // tells them apart. The motion lands on the older one, at 0.625 * 200 = 125, and the new one
    // stays where it went down.
    ASSERT_EQ(s2.touches_px.size(), 2u);
    EXPECT_EQ(s2.touches_px[0].phase, einput_phase::held);
    EXPECT_EQ(s2.touches_px[0].pos, (kestel::float2{125, 62.5f}));
    EXPECT_EQ(s2.touches_px[1].phase, einput_phase::began);
    EXPECT_EQ(s2.touches_px[1].pos, (kestel::float2{100, 50}));
    EXPECT_EQ(s2.touches_px[1].uid, s2.touches_px[0].uid + 1);
    // The primary touch is chosen by start time, so the new record wins even though the old one
    // received the motion.
    EXPECT_EQ(s2.primary_touch_px.uid, s2.touches_px[1].uid);
}

TEST(InputState, NewestTouchIsPrimaryAndPeakCountHoldsUntilScreenIsEmpty) {
    input_state s1 = frame({}, {down(1, 0.1f, 0.1f)}, k_frame_ns);
    input_state s2 = frame(s1, {down(2, 0.2f, 0.2f)}, 2 * k_frame_ns);
    EXPECT_EQ(s2.primary_touch_px.finger_id, 2);
    EXPECT_EQ(s2.primary_phase, einput_phase::began);
    EXPECT_EQ(s2.peak_touch_count, 2u);

    // Finger 2 lifts: still the newest while it is listed as ended.
    input_state s3 = frame(s2, {up(2, 0.2f, 0.2f)}, 3 * k_frame_ns);
    EXPECT_EQ(s3.primary_touch_px.finger_id, 2);
    EXPECT_EQ(s3.primary_phase, einput_phase::ended);

    // Finger 2's ended record is dropped here, and the primary touch falls back to finger 1, which
    // is still down.
    input_state s4 = frame(s3, {}, 4 * k_frame_ns);
    EXPECT_EQ(s4.primary_touch_px.finger_id, 1);
    EXPECT_EQ(s4.primary_phase, einput_phase::held);
    EXPECT_EQ(s4.peak_touch_count, 2u);  // one finger left, the peak stays

    // Two fingers in the same frame share a start time: the earlier record wins.
    input_state s5 = frame(s4, {down(8, 0.3f, 0.3f), down(9, 0.4f, 0.4f)}, 5 * k_frame_ns);
    EXPECT_EQ(s5.primary_touch_px.finger_id, 8);
    EXPECT_EQ(s5.peak_touch_count, 3u);

    // All three records are still listed as ended in this frame, so the peak remains 3. It returns
    // to 0 only in the next frame, when the list is empty.
    input_state s6 = frame(s5, {up(1, 0, 0), up(8, 0, 0), up(9, 0.5f, 0.5f)}, 6 * k_frame_ns);
    EXPECT_EQ(s6.peak_touch_count, 3u);
    input_state s7 = frame(s6, {}, 7 * k_frame_ns);
    EXPECT_EQ(s7.peak_touch_count, 0u);
    // Finger 8 was primary when the screen emptied, and its record is kept with phase none.
    EXPECT_EQ(s7.primary_touch_px.finger_id, 8);
    EXPECT_EQ(s7.primary_phase, einput_phase::none);
}

TEST(InputState, EmptyDrawableGivesFiniteRelativePositions) {
    input_state s = frame({}, {down(1, 0.5f, 0.5f)}, k_frame_ns, {0, 0});
    ASSERT_EQ(s.touches_rel.size(), 1u);
    // Going back from pixels to fractions with a size of 0 would divide by zero and spread NaN or
    // infinity. Only finiteness is required, not a particular position.
    EXPECT_TRUE(std::isfinite(s.touches_rel[0].pos.x) && std::isfinite(s.touches_rel[0].pos.y));
    EXPECT_TRUE(std::isfinite(s.primary_touch_rel.pos.x));
}

TEST(InputState, DefaultPrimaryRecordsHaveNoUid) {
    input_state s;
    // Real touches get uids above 0, so -1 cannot be mistaken for one.
    EXPECT_EQ(s.primary_touch_px.uid, -1);
    EXPECT_EQ(s.primary_touch_rel.count, 1);
    EXPECT_FALSE(s.joypad_kind.has_value());
}

TEST(InputKeyPhase, FollowsThePreviousPhaseAndThePress) {
    struct row {
        einput_phase prev;
        einput_phase pressed;
        einput_phase released;
    };
    // Read each row as the previous phase, the next phase when pressed and the next phase when
    // released. A release is reported as ended for one frame and then becomes none. After
    // began_ended the key counts as up already, so a press starts anew with began, while no press
    // still gives one ended.
    row const table[] = {
        {einput_phase::none, einput_phase::began, einput_phase::none},
        {einput_phase::began, einput_phase::held, einput_phase::ended},
        {einput_phase::held, einput_phase::held, einput_phase::ended},
        {einput_phase::ended, einput_phase::began, einput_phase::none},
        {einput_phase::began_ended, einput_phase::began, einput_phase::ended},
    };
    for (row const& r : table) {
        EXPECT_EQ(kestel::next_key_phase(r.prev, true), r.pressed) << int(r.prev);
        EXPECT_EQ(kestel::next_key_phase(r.prev, false), r.released) << int(r.prev);
    }
}

TEST(InputControllerReading, MapsButtonsAndAxes) {
    kestel::controller_reading_t r;
    r.pressed[1] = true;   // SDL's B
    r.pressed[14] = true;  // SDL's dpad right
    // The first four values are sticks and the last two are triggers. Sticks map onto -1 to 1 and
    // triggers onto 0 to 1, so the trigger reading of -100 has to come out as 0 and not slightly
    // negative.
    r.raw_axes = {-32768, 32767, 0, 0, 32767, -100};
    input_state prev;
    prev.axes = {0.5f, 0, 0, 0, 0, 0};

    input_state next;
    kestel::apply_controller_reading(prev, &r, next);
    EXPECT_EQ(next.key_phase[kestel::keys::pad_b], einput_phase::began);
    EXPECT_EQ(next.key_phase[kestel::keys::pad_dpad_right], einput_phase::began);
    EXPECT_EQ(next.key_phase[kestel::keys::pad_a], einput_phase::none);
    // Goes through all 256 codes so that a button written to a wrong slot is noticed, not just a
    // missing one.
    for (int code = 0; code < 256; ++code) {
        if (code == kestel::keys::pad_b || code == kestel::keys::pad_dpad_right)
            continue;
        EXPECT_EQ(next.key_phase[static_cast<std::size_t>(code)], einput_phase::none) << code;
    }
    EXPECT_FLOAT_EQ(next.axes[kestel::axis::left_x], -1.0f);
    EXPECT_FLOAT_EQ(next.axes[kestel::axis::left_y], 1.0f);
    // A raw stick value of 0 is not quite the centre: -1 + 2 * 32768 / 65535 = 1 / 65535.
    EXPECT_NEAR(next.axes[kestel::axis::right_x], 1.0f / 65535.0f, 1e-6f);
    EXPECT_GT(next.axes[kestel::axis::right_x], 0.0f);
    EXPECT_FLOAT_EQ(next.axes[kestel::axis::left_trigger], 1.0f);
    EXPECT_FLOAT_EQ(next.axes[kestel::axis::right_trigger], 0.0f);
    EXPECT_EQ(next.prev_axes, prev.axes);
}

TEST(InputControllerReading, HeldButtonEndsOnceWhenTheControllerGoesAway) {
    input_state prev;
    prev.key_phase[kestel::keys::pad_start] = einput_phase::held;
    prev.axes = {0.3f, 0.3f, 0, 0, 1, 0};
    prev.prev_axes = prev.axes;

    input_state gone;
    // A null reading means that no controller is there, which counts as every button released. The
    // held button therefore passes through ended instead of staying down for good.
    kestel::apply_controller_reading(prev, nullptr, gone);
    EXPECT_EQ(gone.key_phase[kestel::keys::pad_start], einput_phase::ended);
    EXPECT_EQ(gone.axes, (std::array<float, 6>{}));
    // Both axis sets are cleared. If `prev_axes` kept 0.3, code that compares the two would see a
    // stick movement that nobody made.
    EXPECT_EQ(gone.prev_axes, (std::array<float, 6>{}));

    input_state later;
    kestel::apply_controller_reading(gone, nullptr, later);
    EXPECT_EQ(later.key_phase[kestel::keys::pad_start], einput_phase::none);
}

TEST(RemapClamped, MapsAndClamps) {
    struct row {
        float x, a0, a1, b0, b1, expected;
    };
    // Values outside the source range stick to the nearer end, also when the target falls: 20 on
    // 0..10 to 1..0 gives 0. With equal source ends the normal formula would divide by zero, so x
    // is compared with that point: below gives the first target, above the second, and equal gives
    // the middle.
    row const table[] = {
        {-32768, -32768, 32767, -1, 1, -1},
        {32767, -32768, 32767, -1, 1, 1},
        {5, 0, 10, 0, 1, 0.5f},
        {20, 0, 10, 0, 1, 1},
        {-5, 0, 10, 0, 1, 0},
        {2.5f, 0, 10, 1, 0, 0.75f},  // falling target range
        {20, 0, 10, 1, 0, 0},
        {-5, 0, 10, 1, 0, 1},
        {3, 3, 3, 0, 10, 5},  // degenerate source range: the middle on it
        {2, 3, 3, 0, 10, 0},
        {4, 3, 3, 0, 10, 10},
    };
    for (row const& r : table)
        EXPECT_FLOAT_EQ(kestel::remap_clamped(r.x, r.a0, r.a1, r.b0, r.b1), r.expected)
            << r.x << " [" << r.a0 << "," << r.a1 << "] -> [" << r.b0 << "," << r.b1 << "]";
    // Raw stick 0 is a hair above the centre: the raw range is not symmetric.
    float const centre = kestel::remap_clamped(0, -32768, 32767, -1, 1);
    EXPECT_NEAR(centre, 0.0000153f, 0.0000005f);
}

TEST(StickDeadZone, ZeroesInsideAndRescalesOutside) {
    // A vector (k * d, k * d) has length k, which makes the lengths below easy to read.
    float const d = std::sqrt(0.5f);  // unit diagonal
    EXPECT_EQ(kestel::apply_stick_dead_zone(0.2f, {0.19f * d, 0.19f * d}), (kestel::float2{}));
    // Length 0.6 with a dead zone of 0.2 becomes (0.6 - 0.2) / (1 - 0.2) = 0.5 in the same
    // direction. Rescaling makes the output start from 0 at the edge of the zone instead of
    // jumping to 0.2.
    kestel::float2 const v = kestel::apply_stick_dead_zone(0.2f, {0.6f * d, -0.6f * d});
    EXPECT_NEAR(v.x, 0.5f * d, 1e-6f);
    EXPECT_NEAR(v.y, -0.5f * d, 1e-6f);
    kestel::float2 const full = kestel::apply_stick_dead_zone(0.2f, {1, 1});  // corner: length clamped to 1
    EXPECT_NEAR(full.x, d, 1e-6f);
    EXPECT_NEAR(full.y, d, 1e-6f);
    // Without a dead zone a centred stick is not cut off by the radius, yet its length of 0 must
    // not be used as a divisor.
    EXPECT_EQ(kestel::apply_stick_dead_zone(0.0f, {0, 0}), (kestel::float2{}));
}

TEST(IsControllerActive, SticksTriggersAndPadKeys) {
    struct row {
        char const* what;
        std::array<float, 6> axes;
        int key;  // -1: none
        bool active;
    };
    // Each row changes one thing from idle. The trigger limit is strict, since exactly 0.1 does
    // not count, and the pad codes run from 86 to 101, with 85 and 102 just outside.
    row const table[] = {
        {"idle", {}, -1, false},
        {"left stick in dead zone", {0.19f, 0, 0, 0, 0, 0}, -1, false},
        {"left stick out", {0, -0.25f, 0, 0, 0, 0}, -1, true},
        {"right stick out", {0, 0, 0.3f, 0, 0, 0}, -1, true},
        {"left trigger at 0.1", {0, 0, 0, 0, 0.1f, 0}, -1, false},
        {"left trigger past 0.1", {0, 0, 0, 0, 0.11f, 0}, -1, true},
        {"right trigger", {0, 0, 0, 0, 0, 0.5f}, -1, true},
        {"code 86", {}, 86, true},
        {"code 98", {}, 98, true},
        {"code 101", {}, 101, true},
        {"code 85", {}, 85, false},
        {"code 102", {}, 102, false},
    };
    for (row const& r : table) {
        input_state s;
        s.axes = r.axes;
        // The key is set to ended, so the frame of a release still counts as controller activity.
        if (r.key >= 0)
            s.key_phase[static_cast<std::size_t>(r.key)] = einput_phase::ended;
        EXPECT_EQ(kestel::is_controller_active(s), r.active) << r.what;
    }
}

TEST(NewestTouchAge, ReadsTheInputInWholeMilliseconds) {
    input_state snap;
    EXPECT_FALSE(kestel::newest_touch_age(snap).has_value());

    snap.touches_px.push_back({.age = 2'500'999'999});
    // The youngest touch is in the middle, so taking the first or the last record would fail. Its
    // 1,234,999,999 ns are cut to 1234 whole milliseconds and returned as 1.234 seconds; rounding
    // would give 1.235.
    snap.touches_px.push_back({.age = 1'234'999'999});
    snap.touches_px.push_back({.age = 3'000'000'000});
    auto const age = kestel::newest_touch_age(snap);
    ASSERT_TRUE(age.has_value());
    EXPECT_FLOAT_EQ(*age, 1.234f);
}

}  // namespace
