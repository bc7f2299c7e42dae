// The XP handler: the combo of quick pushes, the XP of each target and of a trick, and the shown value
// stepping towards the saved total.

#include "game_src/general_handlers/xp_handler.h"

#include <gtest/gtest.h>

#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/handler_fixture.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/scene/entity_subtypes.h"

namespace {

using game::EEvent;
using game::EGameItemSub;

// Checks how XP is earned and displayed. The free functions for the combo, the XP of a target and
// the XP of a trick are tested directly with tables and single values. The handler itself is then
// driven through events and updates by the Roaming fixture, with the saved total read back as the
// result. The combo multiplies the XP of the target, and the shown value follows the total
// separately, in steps.
TEST(XPHandler, TheComboCountsRecentPushesByRank) {
    struct case_t {
        std::vector<float> earlier;
        float now;
        std::uint32_t combo;
    };
    // Earlier pushes are listed oldest first, and the result is one more than the number that
    // count. The last row has ages of 0.3, 0.6, 0.9, 1.2 and 1.5 s; all five count, so the older
    // ranks allow more than the 1 s of the second newest.
    std::vector<case_t> const cases = {
        {{}, 1.0f, 1},
        {{0.7f}, 1.0f, 2},                     // 0.3 s < 0.5 s
        {{0.4f}, 1.0f, 1},                     // 0.6 s is too old for the newest
        {{0.4f, 0.7f}, 1.0f, 3},               // 0.6 s < 1 s for the second newest
        {{0.0f, 0.9f}, 1.0f, 2},               // the second newest is 1 s old
        {{0.0f, 0.3f, 0.6f, 0.9f}, 1.2f, 5},
        {{-0.3f, 0.0f, 0.3f, 0.6f, 0.9f}, 1.2f, 6},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(game::PushCombo(c.earlier, c.now), c.combo) << c.earlier.size() << " pushes, now " << c.now;
}

TEST(XPHandler, TargetsAndTricksGiveTheirXP) {
    EXPECT_EQ(game::PushXP(game::to_index(EGameItemSub::NPC_AnimatedBear0)), 300u);
    EXPECT_EQ(game::PushXP(game::to_index(EGameItemSub::NPC_AnimatedWolf0)), 300u);
    EXPECT_EQ(game::PushXP(game::to_index(EGameItemSub::NPC_AnimatedFox0)), 100u);
    EXPECT_EQ(game::PushXP(game::to_index(EGameItemSub::NPC_Skier0)), 50u);
    // Fractions of a point are rounded up, so 420.2 gives 421.
    EXPECT_EQ(game::TrickXP(420.2f, 1.0f), 421u);
    EXPECT_EQ(game::TrickXP(100.0f, 2.5f), 250u);
    EXPECT_EQ(game::TrickXP(100.0f, 0.0f), 100u);  // a multiplier below 1 counts as 1
    EXPECT_EQ(game::TrickXP(-5.0f, 3.0f), 0u);
}

class Roaming : public test::HandlerFixture<game::XPHandler> {
public:
    // A closed menu puts the handler in free roaming, without which pushes give no XP.
    Roaming() { history().PushEmpty(EEvent::MenuClosed, 0.0f); }
    std::uint64_t Total() { return context().saved_game_.GetPrefUInt("xp_total").value_or(0); }
    // The update just after the event lets the handler process it, so Total is current when this
    // returns.
    void Push(EGameItemSub target, float t) {
        game::GameEvent e;
        game::FillEvent<EEvent::NpcPushed>(e, t, game::kNoEventPosition,
                                           game::ns_events::counted_id_t{.value = game::to_index(target), .id = 7});
        history().PushEvent(std::move(e));
        Update(t + 0.001f);
    }
};

TEST(XPHandler, FiveQuickSkierPushesGiveFiftyToTwoHundredFifty) {
    Roaming s;
    std::vector<std::uint64_t> gains;
    std::uint64_t before = s.Total();
    for (int i = 0; i < 5; ++i) {
        s.Push(EGameItemSub::NPC_Skier0, 1.0f + 0.3f * static_cast<float>(i));
        // The saved total only accumulates (50, 150, 300 and so on), so each gain is the
        // difference from the previous total.
        gains.push_back(s.Total() - before);
        before = s.Total();
    }
    EXPECT_EQ(gains, (std::vector<std::uint64_t>{50, 100, 150, 200, 250}));
    // The combo reads no further back than five pushes: the list keeps no more.
    for (int i = 0; i < 3; ++i)
        s.Push(EGameItemSub::NPC_Skier0, 3.0f + 0.3f * static_cast<float>(i));
    EXPECT_EQ(s.handler().PushTimes().size(), game::XPHandler::kComboPushes);
}

TEST(XPHandler, ABearAfterTwoQuickPushesGivesNineHundred) {
    Roaming s;
    s.Push(EGameItemSub::NPC_Skier0, 1.0f);
    s.Push(EGameItemSub::NPC_Skier1, 1.3f);
    std::uint64_t const before = s.Total();
    // The two skiers were pushed 0.3 and 0.6 s earlier, so the combo is 3 and the bear gives 3 x
    // 300. Their own 150 XP are already in the total read before.
    s.Push(EGameItemSub::NPC_AnimatedBear0, 1.6f);
    EXPECT_EQ(s.Total() - before, 900u);
}

TEST(XPHandler, TheShownValueStepsTowardsTheTotalAndJumpsInTheMenu) {
    Roaming s;
    s.context().saved_game_.AddXP(1000);
    std::vector<std::uint64_t> shown;
    for (int i = 0; i < 5; ++i) {
        s.Update(1.0f + 0.1f * static_cast<float>(i));
        shown.push_back(s.handler().ShownXP());
    }
    // Each update adds 203 until less than that is missing: after 812 only 188 remain, so the
    // value lands exactly on 1000.
    EXPECT_EQ(shown, (std::vector<std::uint64_t>{203, 406, 609, 812, 1000}));

    s.context().saved_game_.AddXP(5000);
    // The gap since the last update is 0.6 s instead of 0.1 s, yet the value still moves by one
    // step of 203.
    s.Update(2.0f);
    EXPECT_EQ(s.handler().ShownXP(), 1203u);
    s.history().PushEmpty(EEvent::MenuOpened, 2.05f);
    s.Update(2.1f);
    EXPECT_EQ(s.handler().ShownXP(), 6000u);
}

TEST(XPHandler, NoXPForPushesOutsideFreeRoaming) {
    Roaming s;
    // This comes after the fixture's MenuClosed, so the menu is open when the bear is pushed and
    // its 300 XP are withheld.
    s.history().PushEmpty(EEvent::MenuOpened, 0.5f);
    s.Push(EGameItemSub::NPC_AnimatedBear0, 1.0f);
    EXPECT_EQ(s.Total(), 0u);
}

}  // namespace
