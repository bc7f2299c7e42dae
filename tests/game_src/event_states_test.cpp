// The session's modes derived from the event history.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <memory>
#include <utility>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "session_fixture.h"

namespace {

using enum game::EEvent;

// A history with each (type, time) pushed in its own update, in the given order.
std::unique_ptr<game::EventHistory> With(std::vector<std::pair<game::EEvent, float>> const& events) {
    auto history = std::make_unique<game::EventHistory>();
    // Uses up the start-up restart request, so that the updates below carry only the given events.
    history->AdvanceFrame(0.001f);
    for (auto const& [type, time] : events) {
        history->PushEmpty(type, time);
        history->AdvanceFrame(time);
    }
    return history;
}

// Pushes a popup and runs the update at once, so the caller can query the new state straight away.
void PushPopup(game::EventHistory& history, std::uint8_t flags, std::uint8_t kind, float time) {
    game::GameEvent popup;
    game::MakeEventPopup(popup, flags, kind, "", time);
    history.PushEvent(std::move(popup));
    history.AdvanceFrame(time);
}

// Time in the range 10 to 20 counts unless a menu or popup is open. A close with no open before it
// means the pause was already running at 10, so a close at 15 leaves 5. An open with no close
// lasts to the end of the range, so an open at 12 leaves 2. With opens at 12 and 13 and one close
// at 16, the result is 10 - (16 - 12) - (16 - 13) = 3, not the 6 that one merged pause would
// leave.
TEST(EventStates, PlayTimeLeavesOutMenusAndPopups) {
    struct case_t {
        char const* name;
        std::vector<std::pair<game::EEvent, float>> events;
        float expected;
    };
    case_t const cases[] = {
        {"nothing", {}, 10.0f},
        {"menu opened and closed", {{MenuOpened, 12.0f}, {MenuClosed, 15.0f}}, 7.0f},
        {"only opened", {{MenuOpened, 12.0f}}, 2.0f},
        {"only closed", {{MenuClosed, 15.0f}}, 5.0f},
        {"closed first, then a popup",
         {{MenuClosed, 11.0f}, {PopupOpened, 13.0f}, {PopupClosed, 14.0f}},
         8.0f},
        {"two opens before one close",
         {{MenuOpened, 12.0f}, {PopupOpened, 13.0f}, {MenuClosed, 16.0f}},
         3.0f},
        {"opened and never closed after a close",
         {{MenuOpened, 11.0f}, {MenuClosed, 12.0f}, {MenuOpened, 18.0f}},
         7.0f},
        {"outside the range", {{MenuOpened, 2.0f}, {MenuClosed, 5.0f}, {MenuOpened, 25.0f}}, 10.0f},
    };
    for (auto const& c : cases)
        EXPECT_FLOAT_EQ(With(c.events)->PlayTimeBetween(10.0f, 20.0f), c.expected) << c.name;
}

// Two views of the same start event: ActiveChallengePayload gives null as soon as the game goes to
// the background, while ChallengeIfNotReset keeps returning the challenge until a NewScene event
// follows.
TEST(EventStates, AChallengeEndsWithTheBackgroundButSurvivesItUntilASceneChange) {
    game::EventHistory history;
    history.AdvanceFrame(0.5f);
    game::GameEvent start;
    game::MakeEventChallengeStarted(start, 5, 0, 0, 0, 1.0f, game::kNoEventPosition, {});
    history.PushEvent(std::move(start));
    history.AdvanceFrame(1.0f);
    ASSERT_NE(history.ActiveChallengePayload(), nullptr);
    // The challenge started at 1.0, so 3.0 is 2 s into it. After the background event the same
    // call gives an empty result.
    EXPECT_EQ(history.TimeSinceChallengeStart(3.0f), 2.0f);

    history.PushEmpty(WentToBackground, 2.0f);
    history.AdvanceFrame(2.0f);
    EXPECT_EQ(history.ActiveChallengePayload(), nullptr);
    EXPECT_FALSE(history.TimeSinceChallengeStart(3.0f));
    ASSERT_NE(history.ChallengeIfNotReset(), nullptr);
    EXPECT_EQ(history.ChallengeIfNotReset()->challenge, 5u);

    history.PushEmpty(NewScene, 3.0f);
    history.AdvanceFrame(3.0f);
    EXPECT_EQ(history.ChallengeIfNotReset(), nullptr);
}

TEST(EventStates, PopupOpenKindModalAndSteps) {
    game::EventHistory history;
    history.AdvanceFrame(0.5f);
    EXPECT_FALSE(history.IsPopupOpen());
    EXPECT_FALSE(history.PopupKind());

    PushPopup(history, 1, 4, 1.0f);
    history.PushEmpty(PopupStep, 1.5f);
    history.AdvanceFrame(1.5f);
    history.PushEmpty(PopupClosed, 2.0f);
    history.AdvanceFrame(2.0f);
    // The popup with kind 4 has closed by now. PopupKind still reports it, but the queries about
    // an open popup answer empty, false or zero, even though a step was recorded at 1.5 while it
    // was open.
    EXPECT_FALSE(history.IsPopupOpen());
    EXPECT_EQ(history.PopupKind(), 4);  // the newest popup's kind, open or not
    EXPECT_FALSE(history.OpenPopupKind());
    EXPECT_FALSE(history.IsOpenPopupModal());
    EXPECT_EQ(history.PopupStepsSinceOpened(), 0u);

    PushPopup(history, 0, 7, 3.0f);
    EXPECT_TRUE(history.IsPopupOpen());
    EXPECT_EQ(history.OpenPopupKind(), 7);
    EXPECT_FALSE(history.IsOpenPopupModal());
    EXPECT_EQ(history.PopupStepsSinceOpened(), 0u);  // the step before this popup does not count
    history.PushEmpty(PopupStep, 3.5f);
    history.AdvanceFrame(3.5f);
    EXPECT_EQ(history.PopupStepsSinceOpened(), 1u);
}

TEST(EventStates, MenuAndFreeRoaming) {
    // The owner has to outlive the reference taken from it, since the history is destroyed
    // together with the unique_ptr.
    auto const owner = With({{MenuOpened, 1.0f}});
    game::EventHistory& history = *owner;
    EXPECT_TRUE(history.IsMenuOpen());
    EXPECT_FALSE(history.IsFreeRoaming());
    history.PushEmpty(MenuClosed, 2.0f);
    history.AdvanceFrame(2.0f);
    EXPECT_FALSE(history.IsMenuOpen());
    EXPECT_TRUE(history.IsFreeRoaming());

    // Each state alone stops free roaming.
    for (game::EEvent begin : {TelescopeOn, PopupOpened})
        EXPECT_FALSE(With({{MenuClosed, 1.0f}, {begin, 2.0f}})->IsFreeRoaming()) << game::EventIndex(begin);
    // The menu closed at 2.0 and free roaming was true just before, so the ride is what ends it
    // here.
    game::GameEvent ride;
    game::MakeEventLiftRide(ride, 3, 0, 3.0f, {});
    history.PushEvent(std::move(ride));
    history.AdvanceFrame(3.0f);
    ASSERT_NE(history.ActiveLiftRidePayload(), nullptr);
    EXPECT_EQ(history.ActiveLiftRidePayload()->lift_id, 3u);
    EXPECT_FALSE(history.IsFreeRoaming());
}

TEST(EventStates, SlapIsRecentForTwoTenthsOfASecondInclusive) {
    // A swing at 0.0 makes the elapsed time equal to the argument, so the limit of 0.2 is met
    // exactly, without a rounding error from a subtraction.
    auto const history = With({{PoleSwing, 0.0f}});
    EXPECT_TRUE(history->IsPoleSwingRecent(0.2f));
    EXPECT_FALSE(history->IsPoleSwingRecent(0.21f));
    // Without any swing the answer is false, even at time 0.
    EXPECT_FALSE(game::EventHistory().IsPoleSwingRecent(0.0f));
}

// The newer event of a pair decides: a TakeOff after the last Landed means airborne, and a Crash
// counts until a CrashCleared follows. For the crash the result is its time, or empty once it is
// cleared.
TEST(EventStates, TakeOffWindowAndCrashWindow) {
    EXPECT_TRUE(With({{TakeOff, 1.0f}})->IsAirborne());
    EXPECT_FALSE(With({{TakeOff, 1.0f}, {Landed, 2.0f}})->IsAirborne());
    EXPECT_TRUE(With({{Landed, 1.0f}, {TakeOff, 2.0f}})->IsAirborne());

    EXPECT_EQ(With({{Crash, 1.0f}})->CrashTimeIfActive(), 1.0f);
    EXPECT_FALSE(With({{Crash, 1.0f}, {CrashCleared, 2.0f}})->CrashTimeIfActive());
}

TEST(EventStates, CountsOfNonPlayerCharacterEventsById) {
    game::EventHistory history;
    history.AdvanceFrame(0.5f);
    for (auto const& [id, t] :
         std::array<std::pair<std::uint32_t, float>, 3>{{{7, 1.0f}, {8, 2.0f}, {7, 3.0f}}}) {
        game::GameEvent e;
        game::FillEvent<NpcPushed>(e, t, game::kNoEventPosition,
                                   game::ns_events::counted_id_t{.value = 0, .id = id});
        // The payload's value is 0 in each event, yet two pushes of id 7 are counted below, so the
        // count is of matching events and not a sum of their values.
        history.PushEvent(std::move(e));
        history.AdvanceFrame(t);
    }
    std::array<std::uint32_t, 1> const sevens{7};
    // The lower bound is inclusive: the push at 1.0 counts from 1.0 but no longer from 1.5, which
    // leaves the one at 3.0.
    EXPECT_EQ(history.CountNpcPushesSince(1.0f, sevens), 2u);
    EXPECT_EQ(history.CountNpcPushesSince(1.5f, sevens), 1u);
    EXPECT_EQ(history.LastNpcPushTimeForIds(sevens), 3.0f);
    std::array<std::uint32_t, 1> const eights{8};
    // Id 8 was pushed at 2.0, but the newest push belongs to id 7. Only that newest event is
    // compared with the ids, so the result is empty.
    EXPECT_FALSE(history.LastNpcPushTimeForIds(eights));  // an older matching event does not count
}

}  // namespace

namespace {

// Unlike PushPopup, this leaves the event waiting, because the session's Frame call runs the
// update.
void PushPopupEvent(game::EventHistory& history, std::uint8_t kind, float time) {
    game::GameEvent popup;
    game::MakeEventPopup(popup, 0, kind, "", time);
    history.PushEvent(std::move(popup));
}

// The state is empty while the telescope is off and 0 when there is no multiplayer session. Within
// a room a popup of kind 10 gives 1, while no popup or one of kind 3 gives 2.
TEST(EventStates, TelescopeStateAsARoomSeesIt) {
    struct case_t {
        char const* name;
        bool telescope;
        bool room;
        std::uint32_t room_flags;
        std::optional<std::uint8_t> popup_kind;
        std::optional<std::uint8_t> state;
    };
    case_t const cases[] = {
        {"no telescope", false, true, 0, std::nullopt, std::nullopt},
        {"outside a room", true, false, 0, std::nullopt, 0},
        {"room flag", true, true, 1, 10, 1},
        {"no popup", true, true, 0, std::nullopt, 2},
        {"popup of kind 10", true, true, 0, 10, 1},
        {"popup of kind 3", true, true, 0, 3, 2},
    };
    for (auto const& c : cases) {
        // A new session for each case keeps the telescope and popup events of one case out of the
        // next.
        test::SessionFixture session;
        // Being outside a room is expressed by leaving the session pointer null, so the flags can
        // be set only after the session has been made.
        if (c.room) {
            session.state().multiplayer_ = std::make_unique<game::MultiplayerSession>();
            session.state().multiplayer_->participants_.flags_ = c.room_flags;
        }
        if (c.telescope)
            session.history().PushEmpty(TelescopeOn, 1.0f);
        if (c.popup_kind)
            PushPopupEvent(session.history(), *c.popup_kind, 1.5f);
        // The frame time lies after both pushed events, so one update takes them in together and
        // the frame's info already reflects them.
        auto const frame = session.Frame(2.0f);
        EXPECT_EQ(frame->info.TelescopeState(), c.state) << c.name;
    }
}

// A time comes back only while the popup is open, a participant has been named and a multiplayer
// session exists. It is the larger of the popup's open time and the running time of the shared
// challenge with the named id.
TEST(EventStates, ParticipantTimeWhilePopupOfKindZeroIsOpen) {
    test::SessionFixture session;
    session.state().multiplayer_ = std::make_unique<game::MultiplayerSession>();
    // Shared challenge 5 was taken to start at 1 s, having run 4 s by then.
    session.state().multiplayer_->participants_.challenges_[5] = {.start_time = 1.0f, .start_elapsed = 4.0f};
    PushPopupEvent(session.history(), 0, 1.0f);
    EXPECT_EQ(session.Frame(2.0f)->info.DuelCountdownTime(3.0f), std::nullopt) << "no participant named";

    game::GameEvent named;
    game::MakeEventParticipant(named, 0, 0, /*starter*/ 9, /*challenge id*/ 5, 2.5f, {});
    session.history().PushEvent(std::move(named));
    // The popup open for 9 s; the challenge's 10 - 1 + 4 = 13 s is the larger.
    EXPECT_FLOAT_EQ(*session.Frame(3.0f)->info.DuelCountdownTime(10.0f), 13.0f);

    // The low 32 bits of this id are 5, as is the starter. A lookup that cut the id to 32 bits or
    // used the starter would find challenge 5 and give 13 s. The full id matches nothing, so the
    // popup's 10 - 1 = 9 s remains.
    game::GameEvent stranger;
    game::MakeEventParticipant(stranger, 0, 0, /*starter*/ 5, (std::uint64_t{1} << 32) | 5, 3.5f, {});
    session.history().PushEvent(std::move(stranger));
    EXPECT_FLOAT_EQ(*session.Frame(4.0f)->info.DuelCountdownTime(10.0f), 9.0f) << "unknown id: the popup's time";

    session.history().PushEmpty(PopupClosed, 4.5f);
    EXPECT_EQ(session.Frame(5.0f)->info.DuelCountdownTime(10.0f), std::nullopt);
    session.state().multiplayer_.reset();
    // A popup of kind 0 is open again, so the one closed at 4.5 cannot be the reason for the empty
    // result.
    PushPopupEvent(session.history(), 0, 5.5f);
    EXPECT_EQ(session.Frame(6.0f)->info.DuelCountdownTime(10.0f), std::nullopt) << "no room";
}

}  // namespace
