// Trick sequences gathered from the events of jumps and slides.

#include <gtest/gtest.h>

#include <vector>

#include "game_src/events/event_history.h"

namespace {

using enum game::EEvent;
using V3 = math::Vec3<float>;

// Builds an event history by hand. Each push stamps the event with t and then moves the history's
// clock to t, so events are pushed in rising time order.
class TrickHistory {
public:
    TrickHistory() { h.AdvanceFrame(0.001f); }

    void Push(game::EEvent type, float t, V3 pos = {}) {
        h.PushEmptyAt(type, pos, t);
        h.AdvanceFrame(t);
    }
    // For events that carry data: the payload type follows from E, so the fields named at the call
    // must belong to that event.
    template <game::EEvent E>
    void PushWith(float t, V3 pos, game::event_payload_t<E> payload) {
        game::GameEvent e;
        game::FillEvent<E>(e, t, pos, payload);
        h.PushEvent(std::move(e));
        h.AdvanceFrame(t);
    }
    // A sequence opened at t with a jump and `spins` spin steps, landed and closed 1 s later.
    void Jump(float t, std::uint8_t dropped = 0, int spins = 1) {
        Push(TrickSequenceOpened, t, {0, 0, 0});
        PushWith<TakeOff>(t + 0.05f, {0, 1, 0}, {.value = 1});
        // Steps are 0.05 s apart from t + 0.4, so more than ten would run into the landing at t +
        // 0.9 and break the time order.
        for (int i = 0; i < spins; ++i)
            Push(SpinPos, t + 0.4f + 0.05f * static_cast<float>(i), {0, 4, 2});
        Push(Landed, t + 0.9f, {0, 9, 0});
        PushWith<TrickSequenceClosed>(t + 1.0f, {0, 10, 0}, {.score = 1, .flags = dropped});
    }

    game::EventHistory h;
};

// Keeps the order of the records, so the tests check their sequence as well as their presence.
std::vector<int> Kinds(game::trick_records_t const& records) {
    std::vector<int> kinds;
    for (auto const& r : records)
        kinds.push_back(r.kind);
    return kinds;
}

TEST(TrickSequences, AJumpGivesItsStartSpinAndLanding) {
    TrickHistory t;
    t.Jump(1.0f);
    auto const& take_off = t.h.OfType(TakeOff).back();
    auto const records = t.h.TakeOffComponents(take_off, {}, 100.0f);
    EXPECT_EQ(Kinds(records), (std::vector<int>{7, 3, 9, 8}));
    // The jump ends at its own landing, 1.9 s, and not at the 100 passed in.
    EXPECT_EQ(records.back().time, t.h.OfType(Landed).back().time);
}

TEST(TrickSequences, ACrashDuringTheRailMarksItsStartAndItsLengthIsTheDistance) {
    TrickHistory t;
    t.PushWith<RailOn>(1.0f, {0, 0, 0}, {.value = 0});
    t.Push(Crash, 1.5f);
    t.Push(RailOff, 2.0f, {3, 4, 0});
    auto const records = t.h.RailComponents(t.h.OfType(RailOn).back(), {}, 100.0f);
    // Kind 6 stands first although the crash came halfway along the rail; a sequence holding such
    // a record scores nothing. The length is the distance between the two ends, 3 and 4 giving 5.
    EXPECT_EQ(Kinds(records), (std::vector<int>{6, 23}));
    EXPECT_FLOAT_EQ(records.back().value, 5.0f);

    // Still on the rail: no end, no start record, the fallback position.
    TrickHistory open;
    open.PushWith<PressOn>(1.0f, {0, 0, 0}, {.first = 1, .variant = 1});
    auto const press = open.h.PressComponents(open.h.OfType(PressOn).back(), {0, 2, 0}, 3.0f);
    EXPECT_EQ(Kinds(press), (std::vector<int>{3, 26}));
    // Measured from the press start at the origin to the fallback {0, 2, 0}, since no end event
    // was pushed.
    EXPECT_FLOAT_EQ(press.back().value, 2.0f);
}

TEST(TrickSequences, TwoIdenticalJumpsRepeatAndADroppedOneDoesNotCount) {
    TrickHistory t;
    t.Jump(1.0f, 0, 4);
    t.Jump(5.0f, 1, 4);  // dropped
    t.Jump(9.0f, 0, 4);
    game::trick_sequences_t out;
    game::EventHistory::TimedScoreWindows(out, t.h, 1, false, 0.5f, {}, 20.0f);
    ASSERT_EQ(out.size(), 2u);
    // Kinds 1 and 2 bracket the sequence, with the jump's own records 7, 3, the four spin steps
    // and 8 between them. The leading 4 depends on the third argument: the test below passes 3 and
    // gets 5.
    EXPECT_EQ(Kinds(out[0].records), (std::vector<int>{4, 1, 7, 3, 9, 9, 9, 9, 8, 2}));
    EXPECT_EQ(out[0].records[4].value, 45.0f);  // one rotation step
    EXPECT_EQ(out[0].key, "91");                // a 180 spin
    EXPECT_EQ(out[0].key, out[1].key);
    EXPECT_EQ(out[0].repetitions, 0u);
    // Counts earlier sequences with the same key. The dropped jump had the same spin, so counting
    // it would give 2 here.
    EXPECT_EQ(out[1].repetitions, 1u);
}

TEST(TrickSequences, TricksWithoutRotationsNeverCountAsRepeated) {
    TrickHistory t;
    t.Jump(1.0f);  // one spin step: no whole part, no signature
    t.Jump(5.0f);
    game::trick_sequences_t out;
    game::EventHistory::TimedScoreWindows(out, t.h, 1, false, 0.5f, {}, 20.0f);
    ASSERT_EQ(out.size(), 2u);
    // One step of 45 is a quarter of a half turn and rounds to nothing. Both keys are empty and
    // therefore equal, but an empty key is not treated as a match.
    EXPECT_TRUE(out[1].key.empty());
    EXPECT_EQ(out[1].repetitions, 0u);
}

TEST(TrickSequences, AnOpenSequenceCountsOnlyWhenAskedFor) {
    TrickHistory t;
    t.Push(TrickSequenceOpened, 1.0f);
    // Starts with three stale entries, so the empty result below also shows that the call clears
    // its output.
    game::trick_sequences_t out(3);
    game::EventHistory::TimedScoreWindows(out, t.h, 3, false, 0.5f, {1, 1, 1}, 2.0f);
    EXPECT_TRUE(out.empty());
    game::EventHistory::TimedScoreWindows(out, t.h, 3, true, 0.5f, {1, 1, 1}, 2.0f);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(Kinds(out[0].records), (std::vector<int>{5, 1, 2}));  // a snowboard's stance
    // With no closing event, the end record takes the position passed in.
    EXPECT_EQ(out[0].records.back().position, (V3{1, 1, 1}));

    game::trick_sequences_t summary;
    game::EventHistory::TimedScoreSummary(summary, t.h, 1, {}, {}, true, 1.0f, 2.0f);
    game::EventHistory::TimedScoreSummary(summary, t.h, 1, {}, {}, false, 1.0f, 2.0f);
    // Unlike the windows call, the summary appends, so two calls leave two entries. The one made
    // with true holds no records; the one made with false has just its bracket and the stance,
    // here after kind 1 instead of before it.
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_TRUE(summary[0].records.empty());
    EXPECT_EQ(Kinds(summary[1].records), (std::vector<int>{1, 4, 2}));
}

}  // namespace
