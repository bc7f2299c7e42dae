// The controls from the frame's input: the double-tap detector, the sectors of a drag, and the
// channels each input scheme gives.

#include "game_src/input/player_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kestel_src/input_state.h"

namespace {

using kestel::einput_phase;
using V2 = math::Vec2<float>;

// Runs the detector every 0.05 s from 1.0 s with side presses at the given times; the double taps
// it reports as "A@t" / "B@t".
std::vector<std::string> Taps(std::vector<std::pair<char, float>> const& presses) {
    // The detector and the latest press time of both sides live through the whole run, because a
    // double tap is found by comparing presses from different frames.
    game::tap_detector_t detector;
    float press_a = game::kNeverPressed;
    float press_b = game::kNeverPressed;
    std::vector<std::string> taps;
    // 41 frames cover 1.0 s to 3.0 s. The press times in the cases are multiples of 0.05 s, so
    // they fall on a frame; a time between two frames would be skipped silently.
    for (int frame = 0; frame <= 40; ++frame) {
        float const now = 1.0f + 0.05f * static_cast<float>(frame);
        // The tolerance is needed because now comes from rounded float arithmetic and may differ
        // from a literal such as 1.45f in its last bits. A matching press replaces its side's
        // time, which then stays for the later frames.
        for (auto const& [side, t] : presses)
            if (std::fabs(t - now) < 0.001f)
                (side == 'A' ? press_a : press_b) = now;
        // Called in every frame, with or without a new press, so the same press time is handed in
        // repeatedly. The detector has to count it once, or a single press would look like a
        // double tap.
        auto const tap = game::UpdateTapDetector(detector, press_a, press_b, now);
        char text[16];
        for (int s = 0; s < 2; ++s)
            if (tap[s]) {
                // Two decimals hide the rounding of now: frame 9 gives 1.0 + 0.05 * 9 and prints
                // as 1.45.
                std::snprintf(text, sizeof text, "%c@%.2f", s == 0 ? 'A' : 'B', now);
                taps.push_back(text);
            }
    }
    return taps;
}

TEST(TapDetector, TwoPressesOfOneSideWithinAThirdOfASecondAreADoubleTap) {
    struct case_t {
        char const* name;
        std::vector<std::pair<char, float>> presses;
        std::vector<std::string> taps;
    };
    // The first two cases enclose the limit: 0.25 s apart is a double tap, 0.35 s is not. A press
    // can end one pair and begin the next, so 1.2, 1.3 and 1.4 s report taps at 1.30 and 1.40. A
    // press of the other side in between breaks the pair, even when the outer two are only 0.2 s
    // apart.
    case_t const cases[] = {
        {"left 0.25 s apart", {{'A', 1.2f}, {'A', 1.45f}}, {"A@1.45"}},
        {"left 0.35 s apart", {{'A', 1.2f}, {'A', 1.55f}}, {}},
        {"right 0.1 s apart", {{'B', 1.2f}, {'B', 1.3f}}, {"B@1.30"}},
        {"a right press between", {{'A', 1.2f}, {'B', 1.3f}, {'A', 1.4f}}, {}},
        {"three quick presses", {{'A', 1.2f}, {'A', 1.3f}, {'A', 1.4f}}, {"A@1.30", "A@1.40"}},
        {"both sides at once", {{'A', 1.2f}, {'B', 1.2f}, {'A', 1.3f}, {'B', 1.3f}}, {}},
    };
    for (auto const& c : cases)
        EXPECT_EQ(Taps(c.presses), c.taps) << c.name;
}

TEST(TapDetector, KeepsTheNewestTenPressesOfEachSide) {
    game::tap_detector_t detector;
    // Side A is pressed in each frame at the frame's own time, while side B's press time lies 0.5
    // s ahead of now.
    for (int i = 0; i < 25; ++i) {
        float const t = static_cast<float>(i);
        game::UpdateTapDetector(detector, t, t + 0.5f, t);
    }
    ASSERT_EQ(detector.side_a.size(), 10u);
    // Of the 25 presses at 0 to 24 s the oldest 15 are dropped from the front, which leaves 15 to
    // 24 with the newest last.
    EXPECT_EQ(detector.side_a.front(), 15.0f);
    EXPECT_EQ(detector.side_a.back(), 24.0f);
    // A press time later than now is not recorded, so side B stays empty after 25 calls.
    EXPECT_TRUE(detector.side_b.empty());
}

TEST(PlayerInput, DirectionsFallIntoEightSectors) {
    using game::ESector;
    struct case_t {
        V2 direction;  // y up
        ESector sector;
    };
    // The sectors are not equally wide: (1, 0.5) at 26.6 degrees is still Right and (1, 0.7) at 35
    // degrees is UpRight, so a diagonal covers less than the 45 degrees of an even split. The
    // length of the direction plays no part in the expected sector.
    case_t const cases[] = {
        {{1, 0}, ESector::Right},      {{1, 0.5f}, ESector::Right},    {{1, 0.7f}, ESector::UpRight},
        {{1, 1}, ESector::UpRight},    {{0.5f, 1}, ESector::Up},        {{0, 1}, ESector::Up},
        {{-1, 1}, ESector::UpLeft},    {{-1, 0}, ESector::Left},        {{-1, -1}, ESector::DownLeft},
        {{0, -1}, ESector::Down},      {{1, -1}, ESector::DownRight},   {{1, -0.5f}, ESector::Right},
    };
    for (auto const& c : cases)
        EXPECT_EQ(game::SectorOf(c.direction), c.sector) << c.direction.x << "," << c.direction.y;
}

using setup_fn = std::function<void(kestel::input_state&)>;

// The lambda copies its arguments, since it runs long after this call has returned, when the test
// loop reaches its frame.
setup_fn Key(std::uint8_t id, einput_phase phase) {
    return [=](kestel::input_state& s) { s.key_phase[id] = phase; };
}

// Applies a and then b to the same input, which makes two presses fall into one frame. If both
// write the same key, b wins.
setup_fn Both(setup_fn a, setup_fn b) {
    return [=](kestel::input_state& s) {
        a(s);
        b(s);
    };
}

// A touch at (x, y) pixels of a 1000 x 2000 window.
setup_fn Touch(std::int64_t uid, float x, float y, einput_phase phase) {
    // The same touch goes into both lists, in pixels and as a fraction of the window: (100, 1000)
    // becomes (0.1, 0.5). Changing one list without the other would give the reader two different
    // positions for one uid. Pixel y grows downward, so a drag up goes from 1000 to 900.
    return [=](kestel::input_state& s) {
        kestel::touch_t t;
        t.uid = uid;
        t.phase = phase;
        t.pos = {x, y};
        s.touches_px.push_back(t);
        t.pos = {x / 1000.0f, y / 2000.0f};
        s.touches_rel.push_back(t);
    };
}

// Sets the joypad kind along with the value, so an axis at 0 still marks a joypad as present; the
// case where B brakes uses it just for that.
setup_fn Axis(std::size_t axis, float value) {
    return [=](kestel::input_state& s) {
        s.joypad_kind = kestel::ejoypad_kind{};
        s.axes[axis] = value;
    };
}

// The control channels of the last of a run of frames, 0.1 s apart, each set up on an empty input.
TEST(PlayerInput, ChannelsFromTouchesKeysAndSticks) {
    struct case_t {
        char const* name;
        std::uint32_t scheme;
        game::input_options_t options;
        std::vector<setup_fn> frames;
        std::map<std::size_t, float> channels;  // the others are 0
    };
    // Both fields are set for the perspective case; the other cases run with the default options.
    auto const perspective = game::input_options_t{.perspective_flag = true, .perspective = true};
    // One dragged side gives half a unit and two add up: both sides dragged left give -0.5 - 0.5 =
    // -1 in channel 1. Holding the left side steers +1, the right -1, and both cancel to 0.
    // Channel 10 depends on side and direction: left up and right down give +0.5, left down and
    // right up -0.5. Perspective flips the signs of channels 0 and 2 but not of channel 10.
    case_t const cases[] = {
        {"nothing", 1, {}, {[](auto&) {}}, {}},
        {"left grid: the right key drags the left pole inward: slide turn, half a spin", 0, {},
         {Key(46, einput_phase::began)}, {{0, 1}, {1, 0.5f}, {13, 1}}},
        {"left grid: the centre key only holds", 0, {}, {Key(61, einput_phase::began)}, {{0, 1}}},
        {"right grid: the lower key drags down: brake, half a flip and roll", 0, {}, {Key(56, einput_phase::held)},
         {{0, -1}, {2, 0.5f}, {3, 1}, {10, 0.5f}}},
        {"right grid: the newest held key wins",
         0,
         {},
         {Key(56, einput_phase::began), Both(Key(56, einput_phase::held), Key(49, einput_phase::began))},
         {{0, -1}, {1, -0.5f}, {13, 1}}},
        {"both centres pressed together: jump, and a grab while both are held still", 0, {},
         {Both(Key(61, einput_phase::began), Key(50, einput_phase::began))}, {{5, 1}, {8, 1}}},
        {"both held, dragged left: steer left, spin left, the left pole outward, the right inward", 0, {},
         {Both(Key(61, einput_phase::began), Key(50, einput_phase::began)),
          Both(Key(43, einput_phase::began), Key(49, einput_phase::began))},
         {{0, 1}, {1, -1}, {4, 1}, {13, 1}}},
        {"perspective negates steering and the flip", 0, perspective, {Key(65, einput_phase::began)},
         {{0, -1}, {2, 0.5f}, {10, 0.5f}, {13, 1}}},
        {"key cross: dpad up drags the left side up", 2, {}, {Key(96, einput_phase::began)},
         {{0, 1}, {2, -0.5f}, {10, 0.5f}, {13, 1}}},
        {"left double tap swings the pole", 0, {},
         {Key(61, einput_phase::began_ended), [](auto&) {}, Key(61, einput_phase::began_ended)},
         {{0, 1}, {6, 1}}},
        {"touch: a left drag of one unit to the right", 1, {},
         {Touch(1, 100, 1000, einput_phase::began), Touch(1, 200, 1000, einput_phase::held)},
         {{0, 1}, {1, 0.5f}, {13, 1}}},
        {"touch: a short drag is no drag", 1, {},
         {Touch(1, 100, 1000, einput_phase::began), Touch(1, 125, 1000, einput_phase::held)},
         {{0, 1}}},
        {"touch: a new touch starts a new trail (and taps twice)", 1, {},
         {Touch(1, 100, 1000, einput_phase::began), Touch(1, 200, 1000, einput_phase::ended),
          Touch(2, 300, 1000, einput_phase::began)},
         {{0, 1}, {6, 1}}},
        {"touch: the right side dragged up slides the turn", 1, {},
         {Touch(1, 800, 1000, einput_phase::began), Touch(1, 800, 900, einput_phase::held)},
         {{0, -1}, {2, -0.5f}, {10, -0.5f}, {13, 1}}},
        {"touch: the left pole dragged down brakes", 1, {},
         {Touch(1, 200, 1000, einput_phase::began), Touch(1, 200, 1100, einput_phase::held)},
         {{0, 1}, {2, 0.5f}, {3, 1}, {10, -0.5f}}},
        {"touch: the right pole dragged outward turns sharp", 1, {},
         {Touch(1, 800, 1000, einput_phase::began), Touch(1, 900, 1000, einput_phase::held)},
         {{0, -1}, {1, 0.5f}, {4, 1}}},
        {"touch: a right tap alone steers and does not jump", 1, {}, {Touch(1, 800, 1000, einput_phase::began)},
         {{0, -1}}},
        {"touch: both sides tapped together jump", 1, {},
         {Both(Touch(1, 200, 1000, einput_phase::began), Touch(2, 800, 1000, einput_phase::began))},
         {{5, 1}, {8, 1}}},
        {"touch: the sides pressed 0.1 s apart do not jump", 1, {},
         {Touch(1, 200, 1000, einput_phase::began),
          Both(Touch(1, 200, 1000, einput_phase::held), Touch(2, 800, 1000, einput_phase::began))},
         {{8, 1}}},
        {"touch: both held a while: no jump, a grab", 1, {},
         {Both(Touch(1, 200, 1000, einput_phase::began), Touch(2, 800, 1000, einput_phase::began)),
          Both(Touch(1, 200, 1000, einput_phase::held), Touch(2, 800, 1000, einput_phase::held))},
         {{8, 1}}},
        {"stick left past the dead zone steers", 1, {}, {Axis(kestel::axis::left_x, -0.6f)}, {{0, 0.5f}}},
        {"stick centred, left trigger", 1, {}, {Axis(kestel::axis::left_trigger, 0.55f)}, {{0, 1}}},
        {"stick centred, right trigger", 1, {}, {Axis(kestel::axis::right_trigger, 1.0f)}, {{0, -1}}},
        {"right stick pulled back: brake and flip", 1, {}, {Axis(kestel::axis::right_y, 0.6f)},
         {{2, 0.5f}, {3, 0.5f}}},
        {"controller: B brakes", 1, {},
         {Both(Axis(kestel::axis::left_x, 0.0f), Key(kestel::keys::pad_b, einput_phase::held))},
         {{3, 1}, {15, 1}}},
        {"controller: A jumps, the left shoulder slides the turn and grabs", 1, {},
         {Both(Key(kestel::keys::pad_left_shoulder, einput_phase::held), Key(kestel::keys::pad_a, einput_phase::began))},
         {{5, 1}, {8, 1}, {13, 1}, {14, 1}}},
        {"controller: the right shoulder turns sharp and grabs while rotating, X swings the pole", 1, {},
         {Both(Key(kestel::keys::pad_right_shoulder, einput_phase::held),
               Key(kestel::keys::pad_x, einput_phase::began))},
         {{4, 1}, {7, 1}, {9, 1}, {17, 1}}},
    };
    for (auto const& c : cases) {
        // Trails and earlier presses are kept here between frames, so the state is new for a case
        // but shared by its frames.
        game::input_scheme_state_t state;
        game::control_channels_t channels{};
        float now = 1.0f;
        for (setup_fn const& setup : c.frames) {
            // Input starts empty in each frame. A key or touch that stays down must therefore be
            // listed again as held, or the reader sees it gone.
            kestel::input_state input;
            setup(input);
            // The result is overwritten, so only the last frame is compared; earlier frames matter
            // through the state they leave. A jump from the first of two frames must be gone in
            // the second.
            channels = game::ReadPlayerInput(state, c.scheme, input, c.options, now);
            // Frames 0.1 s apart put the first and third at 1.0 and 1.2 s, close enough for the
            // double tap cases.
            now += 0.1f;
        }
        // The loop visits the whole channel array, not just the listed entries, so a channel that
        // is wrongly set fails the case too.
        for (std::size_t i = 0; i < channels.size(); ++i) {
            auto const want = c.channels.find(i);
            EXPECT_NEAR(channels[i], want != c.channels.end() ? want->second : 0.0f, 1e-5f)
                << c.name << ", channel " << i;
        }
    }
}

}  // namespace
