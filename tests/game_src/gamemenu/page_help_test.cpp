// The help page: the swipe classes, the gesture recogniser over short touch sequences, the
// demonstrations' frames, and the page reacting only while it is current and the input is free.

#include "game_src/gamemenu/page_help.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game_src/gamemenu/gamemenu_fixture.h"
#include "game_src/gamemenu/gamemenu_state.h"

namespace {

using game::ns_gamemenu::EHelpGesture;
using game::ns_gamemenu::ESwipe;
using game::ns_gamemenu::HelpState;
using kestel::einput_phase;

// Touch ages are in nanoseconds while the cases are written in milliseconds, so an age of 200
// becomes 200,000,000.
constexpr std::int64_t kMs = 1'000'000;  // ns

// A touch in short form, expanded by Input. The start stays where the finger went down and pos is
// where it is now, so a drag is the difference between the two, whatever the number of frames.
struct finger_t {
    math::Vec2<float> start;
    math::Vec2<float> pos;
    std::int64_t age_ms = 0;
    einput_phase phase = einput_phase::held;
};

// One frame of input: the fingers on the screen, the most there were in this sequence, and the
// pointer's phase (the first finger's).
struct frame_t {
    float time = 0.0f;
    std::vector<finger_t> fingers;
    // Zero stands for "not given": Input then takes the number of fingers in the frame.
    std::uint64_t peak = 0;
    einput_phase pointer = einput_phase::none;
};

// Turns a short frame into the engine's input. prev_pos equals pos, so no touch reports movement
// since the frame before; a drag shows only as the distance from start_pos, and one frame is
// enough to describe it.
kestel::input_state Input(frame_t const& f) {
    kestel::input_state in;
    for (finger_t const& g : f.fingers) {
        kestel::touch_t t;
        t.start_pos = g.start;
        t.pos = g.pos;
        t.prev_pos = g.pos;
        t.age = g.age_ms * kMs;
        t.phase = g.phase;
        in.touches_rel.push_back(t);
    }
    // The last frame of a tap has no fingers and a peak of 0, so the fallback gives 0 as well and
    // the screen counts as empty.
    in.peak_touch_count = f.peak ? f.peak : f.fingers.size();
    in.primary_phase = f.pointer;
    // front() on an empty vector is undefined, so a frame without fingers leaves the primary touch
    // at its default.
    if (!f.fingers.empty())
        in.primary_touch_rel = in.touches_rel.front();
    return in;
}

// A tap at p: down in one frame, up 50 ms later.
std::vector<frame_t> Tap(float t, math::Vec2<float> p) {
    // The third frame, with no fingers, ends the touch sequence, so that a following tap starts a
    // new one. For t = 1.0 the frames fall at 1.0, 1.05 and 1.07.
    return {{t, {{p, p, 0, einput_phase::began}}, 1, einput_phase::began},
            {t + 0.05f, {{p, p, 50, einput_phase::ended}}, 1, einput_phase::ended},
            {t + 0.07f, {}, 0, einput_phase::none}};
}

// Appends the parts in the order given and leaves their times alone, so the caller must pass them
// ascending and without overlap: a tap at 1.0 ends at 1.07, before one at 1.2 begins.
std::vector<frame_t> Join(std::vector<std::vector<frame_t>> parts) {
    std::vector<frame_t> all;
    for (auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Two fingers that went down at a and b and moved by da and db, held for `ms`.
frame_t TwoFingers(float t, math::Vec2<float> a, math::Vec2<float> da, math::Vec2<float> b, math::Vec2<float> db,
                   std::int64_t ms, einput_phase phase = einput_phase::held) {
    // Both fingers share one age and one phase. The pointer is reported as held even when the
    // fingers' phase is ended, as in the "both tapped" case.
    return {t, {{a, {a.x + da.x, a.y + da.y}, ms, phase}, {b, {b.x + db.x, b.y + db.y}, ms, phase}}, 2,
            einput_phase::held};
}

// The argument d is an offset from a, not a position: a = (0.3, 0.5) with d = (0, 0.1) puts the
// finger at (0.3, 0.6).
frame_t OneFinger(float t, math::Vec2<float> a, math::Vec2<float> d, std::int64_t ms) {
    return {t, {{a, {a.x + d.x, a.y + d.y}, ms, einput_phase::held}}, 1, einput_phase::held};
}

TEST(HelpPage, ClassifiesAMovementByTheNearestStep) {
    struct case_t {
        math::Vec2<float> v;
        ESwipe expected;
    };
    // The tie at 0.025 places a step 0.05 away from rest. So 0.02 is nearer to 0 and counts as
    // still, while 0.03 is nearer to 0.05 and counts as a swipe. The y axis grows downward, which
    // makes a negative y an upward movement.
    case_t const cases[] = {
        {{0.0f, 0.0f}, ESwipe::Still},   {{0.02f, 0.0f}, ESwipe::Still},  {{0.0f, -0.03f}, ESwipe::Up},
        {{0.0f, 0.2f}, ESwipe::Down},    {{-0.1f, 0.02f}, ESwipe::Left},  {{0.1f, -0.02f}, ESwipe::Right},
        {{0.025f, 0.0f}, ESwipe::Still},  // a tie with right: the earlier candidate
        {{0.1f, 0.1f}, ESwipe::Down},     // a diagonal tie between down and right: down comes first
    };
    for (case_t const& c : cases)
        EXPECT_EQ(game::ns_gamemenu::ClassifySwipe(c.v), c.expected) << c.v.x << ", " << c.v.y;
}

// Runs each case's frames in order through a HelpState of its own, with the input marked as not
// handled, so nothing latched by one case can reach the next.
TEST(HelpPage, RecognisesEachGestureFromItsTouches) {
    math::Vec2<float> const l{0.3f, 0.5f};
    math::Vec2<float> const r{0.7f, 0.5f};
    math::Vec2<float> const up{0, -0.1f}, down{0, 0.1f}, left{-0.1f, 0}, right{0.1f, 0}, still{0, 0};
    struct case_t {
        char const* name;
        std::vector<frame_t> frames;
        std::optional<EHelpGesture> expected;  // the last recognised gesture
    };
    // Many cases come in pairs on either side of a limit. Taps on both halves count 0.3 s apart
    // but not 0.6 s; presses at one spot 0.2 s apart but not 0.35 s; one still finger after 200 ms
    // but not 100 ms; two still fingers after 300 ms but not 200 ms. Changing a limit in the
    // recogniser can therefore flip one half of a pair.
    std::vector<case_t> const cases = {
        {"taps on both halves", Join({Tap(1.0f, l), Tap(1.3f, r)}), EHelpGesture::GetSpeed},
        {"taps on one half", Join({Tap(1.0f, l), Tap(1.3f, {0.4f, 0.6f})}), std::nullopt},
        {"taps too far apart", Join({Tap(1.0f, l), Tap(1.6f, r)}), std::nullopt},
        {"a finger held still", {OneFinger(1.0f, l, still, 200)}, EHelpGesture::Turn},
        {"a finger down a moment", {OneFinger(1.0f, l, still, 100)}, std::nullopt},
        {"a finger dragged down", {OneFinger(1.0f, l, down, 100)}, EHelpGesture::Brake},
        {"a finger dragged outward", {OneFinger(1.0f, l, left, 100)}, EHelpGesture::QuickTurn},
        {"a finger dragged up", {OneFinger(1.0f, l, up, 100)}, std::nullopt},
        {"two presses at one spot", Join({Tap(1.0f, l), Tap(1.2f, {0.32f, 0.52f})}), EHelpGesture::Slap},
        {"two presses 0.35 s apart", Join({Tap(1.0f, l), Tap(1.35f, {0.32f, 0.52f})}), std::nullopt},
        {"both up", {TwoFingers(1.0f, l, up, r, up, 100)}, EHelpGesture::Flip},
        {"both down", {TwoFingers(1.0f, l, down, r, down, 100)}, EHelpGesture::Flip},
        {"both left", {TwoFingers(1.0f, l, left, r, left, 100)}, EHelpGesture::Spin},
        {"up and down", {TwoFingers(1.0f, l, up, r, down, 100)}, EHelpGesture::Roll},
        {"left finger up, right finger right", {TwoFingers(1.0f, l, up, r, right, 100)}, EHelpGesture::Rodeo},
        {"apart", {TwoFingers(1.0f, l, left, r, right, 100)}, EHelpGesture::Spread},
        {"together", {TwoFingers(1.0f, l, right, r, left, 100)}, EHelpGesture::Crunch},
        // The fingers listed right first: left and right are by position, not by order.
        {"together, listed right first", {TwoFingers(1.0f, r, left, l, right, 100)}, EHelpGesture::Crunch},
        {"both held still", {TwoFingers(1.0f, l, still, r, still, 300)}, EHelpGesture::Jump},
        {"both put down a moment", {TwoFingers(1.0f, l, still, r, still, 200)}, std::nullopt},
        {"both tapped", {TwoFingers(1.0f, l, still, r, still, 100, einput_phase::ended)}, EHelpGesture::Jump},
    };
    for (case_t const& c : cases) {
        HelpState s;
        std::optional<EHelpGesture> last;
        // A frame that recognises nothing does not erase an earlier result, so a gesture found in
        // the middle of a sequence still counts after the empty frame that ends it.
        for (frame_t const& f : c.frames)
            if (auto const g = game::ns_gamemenu::RecogniseHelpGesture(s, Input(f), f.time, false))
                last = g;
        EXPECT_EQ(last, c.expected) << c.name;
    }
}

// The same HelpState goes through all four calls, since it is what remembers that this touch
// sequence has already given its gesture.
TEST(HelpPage, RecognisesOneGesturePerTouchSequence) {
    math::Vec2<float> const p{0.3f, 0.5f};
    HelpState s;
    EXPECT_EQ(game::ns_gamemenu::RecogniseHelpGesture(s, Input(OneFinger(1.0f, p, {0, 0}, 200)), 1.0f, false),
              EHelpGesture::Turn);
    // Dragging the same finger down now changes nothing until the screen is empty.
    EXPECT_EQ(game::ns_gamemenu::RecogniseHelpGesture(s, Input(OneFinger(1.1f, p, {0, 0.1f}, 250)), 1.1f, false),
              std::nullopt);
    // The second call returned nothing, yet the demonstration chosen by the first one stays.
    EXPECT_EQ(s.demo_, EHelpGesture::Turn);
    // The empty frame releases the sequence. Without it the drag at 1.3 would be ignored just like
    // the one at 1.1.
    game::ns_gamemenu::RecogniseHelpGesture(s, Input({1.2f, {}, 0, einput_phase::none}), 1.2f, false);
    EXPECT_EQ(game::ns_gamemenu::RecogniseHelpGesture(s, Input(OneFinger(1.3f, p, {0, 0.1f}, 100)), 1.3f, false),
              EHelpGesture::Brake);
}

TEST(HelpPage, AHandledInputIsNotRecognisedButStillCountsAsATap) {
    HelpState s;
    math::Vec2<float> const l{0.3f, 0.5f};
    for (frame_t const& f : Tap(1.0f, l))
        EXPECT_EQ(game::ns_gamemenu::RecogniseHelpGesture(s, Input(f), f.time, true), std::nullopt);
    std::optional<EHelpGesture> last;
    for (frame_t const& f : Tap(1.3f, {0.7f, 0.5f}))
        if (auto const g = game::ns_gamemenu::RecogniseHelpGesture(s, Input(f), f.time, false))
            last = g;
    EXPECT_EQ(last, EHelpGesture::GetSpeed);
}

// The lengths are listed by the enum's numeric value, so reordering or inserting an EHelpGesture
// means reordering this table too.
TEST(HelpPage, DemonstrationsHaveTheirLengthsAndDifferFromEachOther) {
    std::size_t const lengths[12] = {12, 30, 32, 20, 26, 32, 32, 32, 16, 16, 32, 32};
    for (std::size_t i = 0; i < 12; ++i) {
        auto const demo = game::ns_gamemenu::HelpDemonstration(static_cast<EHelpGesture>(i));
        EXPECT_EQ(demo.size(), lengths[i]) << i;
        // Compares each demonstration with the ones before it, 66 pairs for 12 gestures. The
        // four-iterator form of std::equal returns false for unequal lengths instead of reading
        // past the shorter range.
        for (std::size_t j = 0; j < i; ++j) {
            auto const other = game::ns_gamemenu::HelpDemonstration(static_cast<EHelpGesture>(j));
            EXPECT_FALSE(std::equal(demo.begin(), demo.end(), other.begin(), other.end())) << i << " " << j;
        }
    }
    // A stroke moves four steps and rests: the brake's left mark moves down, then the right one.
    auto const brake = game::ns_gamemenu::HelpDemonstration(EHelpGesture::Brake);
    EXPECT_EQ(brake[6], (game::ns_gamemenu::HelpKeyframe{"help_down_r", game::ns_gamemenu::kHelpNoMark, 4, 1.0f}));
    EXPECT_EQ(brake[17].right, "help_down_r");
    EXPECT_EQ(game::ns_gamemenu::HelpMarkDirection("help_down_r"), (math::Vec2<float>{0, 1}));
    // A tap mark points nowhere, and that is expressed as the zero vector.
    EXPECT_EQ(game::ns_gamemenu::HelpMarkDirection("help_tap_r"), (math::Vec2<float>{0, 0}));
}

// Opens the menu at 0, shows the help page at 0.1 and runs on to 1.0, so the page is settled when
// a test begins. Times used in the tests must therefore lie after 1.0.
class HelpPageInMenu : public ::testing::Test {
protected:
    HelpPageInMenu() {
        m_.OpenMenu(0.0f);
        m_.ShowPage(0.1f, 6);
        m_.RunUntil(1.0f);
    }
    // Looks the page's state up by name at each call, so a test sees the result of the latest
    // update. any_cast throws if the entry holds another type.
    HelpState const& State() {
        auto const& s = m_.handler().State();
        return boost::any_cast<HelpState const&>(s.states_.at(s.Find("help")));
    }
    // A single update with a still finger already 200 ms old is enough for the Turn gesture, so no
    // earlier frames are needed. Returns the sounds heard after that update.
    std::vector<std::string> Hold(float t) {
        frame_t const f = OneFinger(t, {0.3f, 0.5f}, {0, 0}, 200);
        m_.Update(t, Input(f));
        return m_.Sounds();
    }
    test::MenuFixture m_;
};

// The demonstration starts at the time of the frame that recognised the gesture, not at the time
// the finger went down.
TEST_F(HelpPageInMenu, AGestureLightsItsRowAndPlaysItsSound) {
    EXPECT_EQ(Hold(1.1f), std::vector<std::string>{"stargroup_catch01"});
    EXPECT_EQ(State().demo_, EHelpGesture::Turn);
    EXPECT_FLOAT_EQ(State().demo_start_, 1.1f);
    m_.Draw(1.2f);  // the lit row draws
}

// The same hold that gives Turn on page 6 must do nothing here, only 0.05 s after the switch to
// page 5. The page has to stop listening that soon.
TEST_F(HelpPageInMenu, WatchesNoTouchesWhileAnotherPageIsCurrent) {
    m_.ShowPage(1.05f, 5);
    EXPECT_TRUE(Hold(1.1f).empty());
    EXPECT_EQ(State().demo_, std::nullopt);
}

}  // namespace
