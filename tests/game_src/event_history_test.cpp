#include "game_src/event_history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

float Up(float x, int steps = 1) {
    for (int i = 0; i < steps; ++i)
        x = std::nextafter(x, std::numeric_limits<float>::max());
    return x;
}

// A history whose first update (the start-up restart request) has run.
void Start(game::EventHistory& history) {
    history.AdvanceFrame(0.5f);
}

TEST(EventHistory, EventsPushedAtOneTimeComeOutOneFloatStepApart) {
    game::EventHistory history;
    Start(history);
    for (int i = 0; i < 3; ++i)
        history.PushEmpty(91, 10.0f);
    history.AdvanceFrame(10.0f);

    auto const events = history.ThisFrame();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].time, 10.0f);
    EXPECT_EQ(events[1].time, Up(10.0f, 1));
    EXPECT_EQ(events[2].time, Up(10.0f, 2));
    // The update's own time lies above all of them.
    EXPECT_EQ(history.Time(), Up(10.0f, 3));
}

TEST(EventHistory, StoreTimeAlwaysRisesAboveTheWaitingEvents) {
    struct case_t {
        float frame_time;
        float event_time;  // negative: nothing waits
        float expected;
    };
    case_t const cases[] = {
        {2.0f, 1.0f, 2.0f},        // the frame is later than the event
        {2.0f, 2.0f, Up(2.0f)},    // equal: one step above the event
        {2.0f, 3.0f, Up(3.0f)},    // the event is later than the frame
        {0.25f, -1.0f, Up(0.5f)},  // nothing waits and the frame is behind the store
    };
    for (auto const& c : cases) {
        game::EventHistory history;
        Start(history);
        if (c.event_time >= 0)
            history.PushEmpty(20, c.event_time);
        history.AdvanceFrame(c.frame_time);
        EXPECT_EQ(history.Time(), c.expected) << c.frame_time << " " << c.event_time;
    }
}

TEST(EventHistory, EachTypeKeepsItsLimitDroppingItsOldestTenth) {
    struct case_t {
        std::uint16_t type;
        int pushed;
        std::size_t kept;
    };
    case_t const cases[] = {{20, 250, 250}, {20, 251, 226}, {13, 1500, 1500}, {13, 1501, 1351}};
    for (auto const& c : cases) {
        game::EventHistory history;
        Start(history);
        history.PushEmpty(21, 0.75f);
        for (int i = 0; i < c.pushed; ++i) {
            history.PushEmpty(c.type, 1.0f + static_cast<float>(i));
            history.AdvanceFrame(1.5f + static_cast<float>(i));
        }
        auto const& kept = history.OfType(c.type);
        EXPECT_EQ(kept.size(), c.kept) << c.type << " " << c.pushed;
        // The newest survive, in order.
        EXPECT_EQ(kept.back().time, static_cast<float>(c.pushed)) << c.type;
        EXPECT_EQ(history.OfType(21).size(), 1u);  // other types keep theirs
    }
}

TEST(EventHistory, IsNewerThanAll) {
    game::EventHistory history;
    Start(history);
    EXPECT_FALSE(history.IsNewerThanAll(46, {}));  // no event of the type, even with no ends
    history.PushEmpty(46, 1.0f);
    history.AdvanceFrame(1.5f);
    EXPECT_TRUE(history.IsNewerThanAll(46, {47, 50}));  // no end event at all
    history.PushEmpty(50, 2.0f);
    history.AdvanceFrame(2.5f);
    EXPECT_FALSE(history.IsNewerThanAll(46, {47, 50}));
    history.PushEmpty(46, 3.0f);
    history.AdvanceFrame(3.5f);
    EXPECT_TRUE(history.IsNewerThanAll(46, {47, 50}));
}

TEST(EventHistory, LatestOfPrefersTheEarlierTypeOnEqualTimes) {
    game::EventHistory history;
    Start(history);
    history.PushEmpty(9, 1.0f);
    history.AdvanceFrame(1.5f);
    history.PushEmpty(10, 1.0f);  // the same time in a later update
    history.AdvanceFrame(2.0f);
    ASSERT_EQ(history.Newest(9)->time, history.Newest(10)->time);
    EXPECT_EQ(history.LatestOf({9, 10})->type, 9);
    EXPECT_EQ(history.LatestOf({10, 9})->type, 10);
}

TEST(EventHistory, TimeWindows) {
    game::EventHistory history;
    Start(history);
    for (float t : {1.0f, 2.0f, 3.0f, 4.0f}) {
        history.PushEmpty(64, t);
        history.AdvanceFrame(t + 0.5f);
    }
    EXPECT_EQ(history.EventsBetween(64, 2.0f, 3.0f).size(), 2u);  // both ends included
    EXPECT_EQ(history.EventsBetween(64, 2.5f, 2.6f).size(), 0u);
    EXPECT_EQ(history.LowerBoundByTime(64, 3.0f).size(), 2u);
    EXPECT_EQ(history.LowerBoundByTime(64, 3.0f).begin()->time, 3.0f);

    EXPECT_EQ(history.TimeSinceLast(64, 10.0f), 6.0f);
    EXPECT_FALSE(history.TimeSinceLast(65, 10.0f));
}

TEST(EventHistory, WindowAfterLatest) {
    game::EventHistory history;
    Start(history);
    game::event_window_t none = history.WindowAfterLatest({91}, {92}, 7.0f);
    EXPECT_FALSE(none.start);
    EXPECT_EQ(none.value, 0.0f);

    history.PushEmpty(92, 1.0f);
    history.AdvanceFrame(1.5f);
    history.PushEmpty(91, 2.0f);
    history.AdvanceFrame(3.0f);
    game::event_window_t open = history.WindowAfterLatest({91}, {92}, 7.0f);
    EXPECT_EQ(open.start, 2.0f);
    EXPECT_FALSE(open.end);  // the end event is older than the start
    EXPECT_EQ(open.value, 7.0f);

    history.PushEmpty(92, 4.0f);
    history.AdvanceFrame(4.5f);
    history.PushEmpty(93, 5.0f);
    history.AdvanceFrame(6.0f);
    EXPECT_EQ(history.WindowAfterLatest({91}, {93, 92}, 0.0f).end, 4.0f);  // the earliest end of the list
}

TEST(EventHistory, FrameEventsFindTheLastOfAType) {
    game::EventHistory history;
    Start(history);
    game::GameEvent first;
    game::MakeEvent42(first, 1, 2.0f);
    game::GameEvent second;
    game::MakeEvent42(second, 2, 2.0f);
    history.PushEvent(std::move(first));
    history.PushEmpty(9, 2.0f);
    history.PushEvent(std::move(second));
    history.AdvanceFrame(3.0f);

    game::FrameEvents const frame(history.ThisFrame());
    EXPECT_EQ(frame.Types().size(), 3u);
    ASSERT_NE(frame.FindLast(42), nullptr);
    EXPECT_EQ(frame.FindLast(42)->payload.Get<17>().value0, 2u);
    EXPECT_EQ(frame.FindAll(42).size(), 2u);
    EXPECT_EQ(frame.FindLast(10), nullptr);
    EXPECT_TRUE(frame.FindAll(10).empty());
}

TEST(EventHistory, AFreshStoreHoldsItsRestartRequestUntilTheFirstUpdate) {
    game::EventHistory history;
    EXPECT_FALSE(history.LastTime(38));
    EXPECT_TRUE(history.IncomingHas(38));
    history.AdvanceFrame(1.0f);
    EXPECT_EQ(history.LastTime(38), 0.0f);
    EXPECT_EQ(history.Newest(38)->payload.Get<31>().value, 0);
}

}  // namespace
