// The session's modes derived from the event history.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "game_src/event_history.h"

namespace {

// A history with each (type, time) pushed in its own update, in the given order.
std::unique_ptr<game::EventHistory> With(std::vector<std::pair<std::uint16_t, float>> const& events) {
    auto history = std::make_unique<game::EventHistory>();
    history->AdvanceFrame(0.001f);
    for (auto const& [type, time] : events) {
        history->PushEmpty(type, time);
        history->AdvanceFrame(time);
    }
    return history;
}

void PushPopup(game::EventHistory& history, std::uint8_t flags, std::uint8_t kind, float time) {
    game::GameEvent popup;
    game::MakeEventPopup(popup, flags, kind, "", time);
    history.PushEvent(std::move(popup));
    history.AdvanceFrame(time);
}

TEST(EventStates, PlayTimeLeavesOutMenusAndPopups) {
    struct case_t {
        char const* name;
        std::vector<std::pair<std::uint16_t, float>> events;
        float expected;
    };
    case_t const cases[] = {
        {"nothing", {}, 10.0f},
        {"menu opened and closed", {{9, 12.0f}, {10, 15.0f}}, 7.0f},
        {"only opened", {{9, 12.0f}}, 2.0f},
        {"only closed", {{10, 15.0f}}, 5.0f},
        {"closed first, then a popup", {{10, 11.0f}, {17, 13.0f}, {16, 14.0f}}, 8.0f},
        {"two opens before one close", {{9, 12.0f}, {17, 13.0f}, {10, 16.0f}}, 3.0f},
        {"opened and never closed after a close", {{9, 11.0f}, {10, 12.0f}, {9, 18.0f}}, 7.0f},
        {"outside the range", {{9, 2.0f}, {10, 5.0f}, {9, 25.0f}}, 10.0f},
    };
    for (auto const& c : cases)
        EXPECT_FLOAT_EQ(With(c.events)->PlayTimeBetween(10.0f, 20.0f), c.expected) << c.name;
}

TEST(EventStates, AChallengeEndsWithTheBackgroundButSurvivesItUntilASceneChange) {
    game::EventHistory history;
    history.AdvanceFrame(0.5f);
    game::GameEvent start;
    game::MakeEventChallengeStarted(start, 5, 0, 0, 0, 1.0f, game::kNoEventPosition, {});
    history.PushEvent(std::move(start));
    history.AdvanceFrame(1.0f);
    ASSERT_NE(history.ActiveChallengePayload(), nullptr);
    EXPECT_EQ(history.TimeSinceChallengeStart(3.0f), 2.0f);

    history.PushEmpty(2, 2.0f);
    history.AdvanceFrame(2.0f);
    EXPECT_EQ(history.ActiveChallengePayload(), nullptr);
    EXPECT_FALSE(history.TimeSinceChallengeStart(3.0f));
    ASSERT_NE(history.ChallengeIfNotReset(), nullptr);
    EXPECT_EQ(history.ChallengeIfNotReset()->challenge, 5u);

    history.PushEmpty(6, 3.0f);
    history.AdvanceFrame(3.0f);
    EXPECT_EQ(history.ChallengeIfNotReset(), nullptr);
}

TEST(EventStates, PopupOpenKindModalAndSteps) {
    game::EventHistory history;
    history.AdvanceFrame(0.5f);
    EXPECT_FALSE(history.IsPopupOpen());
    EXPECT_FALSE(history.PopupKind());

    PushPopup(history, 1, 4, 1.0f);
    history.PushEmpty(18, 1.5f);
    history.AdvanceFrame(1.5f);
    history.PushEmpty(16, 2.0f);
    history.AdvanceFrame(2.0f);
    EXPECT_FALSE(history.IsPopupOpen());
    EXPECT_EQ(history.PopupKind(), 4);  // the newest popup's kind, open or not
    EXPECT_FALSE(history.OpenPopupKind());
    EXPECT_FALSE(history.IsOpenPopupModal());
    EXPECT_EQ(history.PopupCountSinceType17(), 0u);

    PushPopup(history, 0, 7, 3.0f);
    EXPECT_TRUE(history.IsPopupOpen());
    EXPECT_EQ(history.OpenPopupKind(), 7);
    EXPECT_FALSE(history.IsOpenPopupModal());
    EXPECT_EQ(history.PopupCountSinceType17(), 0u);  // the step before this popup does not count
    history.PushEmpty(18, 3.5f);
    history.AdvanceFrame(3.5f);
    EXPECT_EQ(history.PopupCountSinceType17(), 1u);
}

TEST(EventStates, MenuAndFreeRoaming) {
    auto const owner = With({{9, 1.0f}});
    game::EventHistory& history = *owner;
    EXPECT_TRUE(history.IsMenuOpen());
    EXPECT_FALSE(history.IsFreeRoaming());
    history.PushEmpty(10, 2.0f);
    history.AdvanceFrame(2.0f);
    EXPECT_FALSE(history.IsMenuOpen());
    EXPECT_TRUE(history.IsFreeRoaming());

    // Each state alone stops free roaming.
    for (std::uint16_t begin : {std::uint16_t{34}, std::uint16_t{17}})
        EXPECT_FALSE(With({{10, 1.0f}, {begin, 2.0f}})->IsFreeRoaming()) << begin;
    game::GameEvent ride;
    game::MakeEventLiftRide(ride, 3, 0, 3.0f, {});
    history.PushEvent(std::move(ride));
    history.AdvanceFrame(3.0f);
    ASSERT_NE(history.ActiveLiftRidePayload(), nullptr);
    EXPECT_EQ(history.ActiveLiftRidePayload()->lift_id, 3u);
    EXPECT_FALSE(history.IsFreeRoaming());
}

TEST(EventStates, SlapIsRecentForTwoTenthsOfASecondInclusive) {
    auto const history = With({{128, 0.0f}});
    EXPECT_TRUE(history->IsType128Recent(0.2f));
    EXPECT_FALSE(history->IsType128Recent(0.21f));
    EXPECT_FALSE(game::EventHistory().IsType128Recent(0.0f));
}

TEST(EventStates, TakeOffWindowAndCrashWindow) {
    EXPECT_TRUE(With({{99, 1.0f}})->IsType99Active());
    EXPECT_FALSE(With({{99, 1.0f}, {114, 2.0f}})->IsType99Active());
    EXPECT_TRUE(With({{114, 1.0f}, {99, 2.0f}})->IsType99Active());

    EXPECT_EQ(With({{130, 1.0f}})->LastType130TimeIfActive(), 1.0f);
    EXPECT_FALSE(With({{130, 1.0f}, {40, 2.0f}})->LastType130TimeIfActive());
}

TEST(EventStates, CountsOfNonPlayerCharacterEventsById) {
    game::EventHistory history;
    history.AdvanceFrame(0.5f);
    for (auto const& [id, t] :
         std::array<std::pair<std::uint32_t, float>, 3>{{{7, 1.0f}, {8, 2.0f}, {7, 3.0f}}}) {
        game::GameEvent e;
        e.type = 83;
        e.time = t;
        e.payload.value.emplace<42>(game::ns_events::counted_id_t{.value = 0, .id = id});
        history.PushEvent(std::move(e));
        history.AdvanceFrame(t);
    }
    std::array<std::uint32_t, 1> const sevens{7};
    EXPECT_EQ(history.CountType83Since(1.0f, sevens), 2u);
    EXPECT_EQ(history.CountType83Since(1.5f, sevens), 1u);
    EXPECT_EQ(history.LastType83TimeForIds(sevens), 3.0f);
    std::array<std::uint32_t, 1> const eights{8};
    EXPECT_FALSE(history.LastType83TimeForIds(eights));  // an older matching event does not count
}

}  // namespace
