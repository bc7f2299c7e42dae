/*
 * Exercises the game's event store by pushing events at chosen times, advancing the store and
 * comparing exact times and query results. A pushed event waits among the incoming ones until
 * AdvanceFrame takes it over; from then on ThisFrame shows it for that update and the queries by
 * type can find it. Most tests therefore push, advance and only then query, each on a history of
 * its own. The last test covers events whose type id has no queue.
 */
#include "game_src/events/event_history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using game::EEvent;

// Gives the float that lies the given number of representable values above x. Times are compared
// exactly here, because a store that separates events by the smallest possible step cannot be
// checked with a tolerance.
float Up(float x, int steps = 1) {
    for (int i = 0; i < steps; ++i)
        x = std::nextafter(x, std::numeric_limits<float>::max());
    return x;
}

// A history whose first update (the start-up restart request) has run.
void Start(game::EventHistory& history) {
    // Leaves the store's time at 0.5. The case below that advances to 0.25 relies on this value
    // being the later one.
    history.AdvanceFrame(0.5f);
}

TEST(EventHistory, EventsPushedAtOneTimeComeOutOneFloatStepApart) {
    game::EventHistory history;
    Start(history);
    for (int i = 0; i < 3; ++i)
        history.PushEmpty(EEvent::TrickSequenceOpened, 10.0f);
    // The frame time equals the pushed time, so the store has to raise its own: the events take
    // 10.0 and the next two floats, and the update ends on the third float above 10.0.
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
    // A new history for each case, because the store's time does not go back and one case would
    // otherwise set the floor for the next.
    for (auto const& c : cases) {
        game::EventHistory history;
        Start(history);
        if (c.event_time >= 0)
            history.PushEmpty(EEvent::Bounce, c.event_time);
        history.AdvanceFrame(c.frame_time);
        EXPECT_EQ(history.Time(), c.expected) << c.frame_time << " " << c.event_time;
    }
}

TEST(EventHistory, EachTypeKeepsItsLimitDroppingItsOldestTenth) {
    struct case_t {
        EEvent type;
        int pushed;
        std::size_t kept;
    };
    // A queue exactly at its limit is kept whole. One event more drops a tenth of the limit at
    // once: 251 - 25 = 226 and 1501 - 150 = 1351.
    case_t const cases[] = {{EEvent::Bounce, 250, 250},
                            {EEvent::Bounce, 251, 226},
                            {EEvent::PlayerSample, 1500, 1500},
                            {EEvent::PlayerSample, 1501, 1351}};
    for (auto const& c : cases) {
        game::EventHistory history;
        Start(history);
        history.PushEmpty(EEvent::TripChosen, 0.75f);
        // With one event per update no two share a time, so the stamps stay as pushed and the last
        // one is 1 + (pushed - 1) = pushed.
        for (int i = 0; i < c.pushed; ++i) {
            history.PushEmpty(c.type, 1.0f + static_cast<float>(i));
            history.AdvanceFrame(1.5f + static_cast<float>(i));
        }
        auto const& kept = history.OfType(c.type);
        EXPECT_EQ(kept.size(), c.kept) << game::EventIndex(c.type) << " " << c.pushed;
        // The newest survive, in order.
        EXPECT_EQ(kept.back().time, static_cast<float>(c.pushed)) << game::EventIndex(c.type);
        EXPECT_EQ(history.OfType(EEvent::TripChosen).size(), 1u);  // other types keep theirs
    }
}

// The type must have an event, and its newest must be later than those of the listed types. Listed
// types without events do not stand in the way.
TEST(EventHistory, IsNewerThanAll) {
    game::EventHistory history;
    Start(history);
    EXPECT_FALSE(
        history.IsNewerThanAll(EEvent::ChallengeStarted, {}));  // no event of the type, even with no ends
    history.PushEmpty(EEvent::ChallengeStarted, 1.0f);
    history.AdvanceFrame(1.5f);
    EXPECT_TRUE(history.IsNewerThanAll(
        EEvent::ChallengeStarted, {EEvent::ChallengeResult, EEvent::ChallengeEnded}));  // no end event at all
    history.PushEmpty(EEvent::ChallengeEnded, 2.0f);
    history.AdvanceFrame(2.5f);
    EXPECT_FALSE(
        history.IsNewerThanAll(EEvent::ChallengeStarted, {EEvent::ChallengeResult, EEvent::ChallengeEnded}));
    // A second start at 3.0 overtakes the end at 2.0, so the answer turns true again although the
    // end stays in the history.
    history.PushEmpty(EEvent::ChallengeStarted, 3.0f);
    history.AdvanceFrame(3.5f);
    EXPECT_TRUE(
        history.IsNewerThanAll(EEvent::ChallengeStarted, {EEvent::ChallengeResult, EEvent::ChallengeEnded}));
}

// On a tie the order of the list decides, as the two calls with swapped lists show. The tie needs
// two updates, since events pushed at one time within a single update are moved a float step
// apart.
TEST(EventHistory, LatestOfPrefersTheEarlierTypeOnEqualTimes) {
    game::EventHistory history;
    Start(history);
    history.PushEmpty(EEvent::MenuOpened, 1.0f);
    history.AdvanceFrame(1.5f);
    history.PushEmpty(EEvent::MenuClosed, 1.0f);  // the same time in a later update
    history.AdvanceFrame(2.0f);
    ASSERT_EQ(history.Newest(EEvent::MenuOpened)->time, history.Newest(EEvent::MenuClosed)->time);
    EXPECT_EQ(history.LatestOf({EEvent::MenuOpened, EEvent::MenuClosed})->type, EEvent::MenuOpened);
    EXPECT_EQ(history.LatestOf({EEvent::MenuClosed, EEvent::MenuOpened})->type, EEvent::MenuClosed);
}

TEST(EventHistory, TimeWindows) {
    game::EventHistory history;
    Start(history);
    for (float t : {1.0f, 2.0f, 3.0f, 4.0f}) {
        history.PushEmpty(EEvent::SnowSlideTriggered, t);
        history.AdvanceFrame(t + 0.5f);
    }
    EXPECT_EQ(history.EventsBetween(EEvent::SnowSlideTriggered, 2.0f, 3.0f).size(),
              2u);  // both ends included
    EXPECT_EQ(history.EventsBetween(EEvent::SnowSlideTriggered, 2.5f, 2.6f).size(), 0u);
    // The range begins at the first event not earlier than 3.0, so it holds those at 3.0 and 4.0.
    EXPECT_EQ(history.LowerBoundByTime(EEvent::SnowSlideTriggered, 3.0f).size(), 2u);
    EXPECT_EQ(history.LowerBoundByTime(EEvent::SnowSlideTriggered, 3.0f).begin()->time, 3.0f);

    // The newest slide was at 4.0, so the result is 10 - 4 = 6. A type that never occurred gives
    // an empty result instead of a number.
    EXPECT_EQ(history.TimeSinceLast(EEvent::SnowSlideTriggered, 10.0f), 6.0f);
    EXPECT_FALSE(history.TimeSinceLast(EEvent::SnowSlideEnded, 10.0f));
}

// The window starts at the latest start event and ends at the first end event after it. The last
// argument comes back as the value only when there is a start, so the first query yields 0 and not
// 7.
TEST(EventHistory, WindowAfterLatest) {
    game::EventHistory history;
    Start(history);
    game::event_window_t none =
        history.WindowAfterLatest({EEvent::TrickSequenceOpened}, {EEvent::TrickSequenceClosed}, 7.0f);
    EXPECT_FALSE(none.start);
    EXPECT_EQ(none.value, 0.0f);

    history.PushEmpty(EEvent::TrickSequenceClosed, 1.0f);
    history.AdvanceFrame(1.5f);
    history.PushEmpty(EEvent::TrickSequenceOpened, 2.0f);
    history.AdvanceFrame(3.0f);
    game::event_window_t open =
        history.WindowAfterLatest({EEvent::TrickSequenceOpened}, {EEvent::TrickSequenceClosed}, 7.0f);
    EXPECT_EQ(open.start, 2.0f);
    EXPECT_FALSE(open.end);  // the end event is older than the start
    EXPECT_EQ(open.value, 7.0f);

    // The ends now lie at 4.0 and 5.0, both after the start at 2.0. TrickRegistered is listed
    // first, yet 4.0 is the end, so time decides and not the order of the list.
    history.PushEmpty(EEvent::TrickSequenceClosed, 4.0f);
    history.AdvanceFrame(4.5f);
    history.PushEmpty(EEvent::TrickRegistered, 5.0f);
    history.AdvanceFrame(6.0f);
    EXPECT_EQ(history
                  .WindowAfterLatest({EEvent::TrickSequenceOpened},
                                     {EEvent::TrickRegistered, EEvent::TrickSequenceClosed}, 0.0f)
                  .end,
              4.0f);  // the earliest end of the list
}

TEST(EventHistory, FrameEventsFindTheLastOfAType) {
    game::EventHistory history;
    Start(history);
    game::GameEvent first;
    game::MakeEventChallengeStep(first, 1, 2.0f);
    game::GameEvent second;
    game::MakeEventChallengeStep(second, 2, 2.0f);
    history.PushEvent(std::move(first));
    history.PushEmpty(EEvent::MenuOpened, 2.0f);
    history.PushEvent(std::move(second));
    history.AdvanceFrame(3.0f);

    game::FrameEvents const frame(history.ThisFrame());
    // Types has an entry for each event, not for each distinct type: two ChallengeStep and one
    // MenuOpened make three.
    EXPECT_EQ(frame.Types().size(), 3u);
    ASSERT_NE(frame.FindLast(EEvent::ChallengeStep), nullptr);
    ASSERT_NE(frame.FindLast<EEvent::ChallengeStep>(), nullptr);
    EXPECT_EQ(frame.FindLast<EEvent::ChallengeStep>()->challenge, 2u);
    EXPECT_EQ(frame.FindAll(EEvent::ChallengeStep).size(), 2u);
    EXPECT_EQ(frame.FindLast(EEvent::MenuClosed), nullptr);
    EXPECT_EQ(frame.FindLast<EEvent::MenuClosed>(), nullptr);
    EXPECT_TRUE(frame.FindAll(EEvent::MenuClosed).empty());
}

// A new store queues a restart event with time 0.0 and value 0. Until the first AdvanceFrame only
// the incoming side knows of it, so LastTime is still empty.
TEST(EventHistory, AFreshStoreHoldsItsRestartRequestUntilTheFirstUpdate) {
    game::EventHistory history;
    EXPECT_FALSE(history.LastTime(EEvent::Restart));
    EXPECT_TRUE(history.IncomingHas(EEvent::Restart));
    history.AdvanceFrame(1.0f);
    EXPECT_EQ(history.LastTime(EEvent::Restart), 0.0f);
    ASSERT_NE(history.NewestPayload<EEvent::Restart>(), nullptr);
    EXPECT_EQ(history.NewestPayload<EEvent::Restart>()->value, 0);
}

}  // namespace

// An event whose type id lies past the per-type queues (a corrupt event) is dropped on the way in,
// so the update that advances the history never indexes past its queues.
TEST(EventHistory, EventOfUnknownTypeIsDroppedNotIndexed) {
    game::EventHistory history;
    Start(history);
    for (std::uint16_t const id : {game::kEventTypeCount, std::uint16_t{0xffff}}) {
        game::GameEvent bad;
        bad.type = EEvent{id};
        bad.time = 1.0f;
        history.PushEvent(std::move(bad));
    }
    history.PushEmpty(EEvent::MenuOpened, 1.0f);
    // Checked before the update, which shows that the drop happens in PushEvent and not in
    // AdvanceFrame.
    ASSERT_EQ(history.Incoming().size(), 1u);
    history.AdvanceFrame(2.0f);
    ASSERT_EQ(history.ThisFrame().size(), 1u);
    EXPECT_EQ(history.ThisFrame()[0].type, EEvent::MenuOpened);
    // Queries take such ids too and answer with an empty list or null.
    EXPECT_TRUE(history.OfType(EEvent{0xffff}).empty());
    EXPECT_EQ(history.Newest(EEvent{game::kEventTypeCount}), nullptr);
}
