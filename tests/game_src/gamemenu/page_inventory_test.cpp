// The backpack: what each row's press does with and without its item, the message it leaves, and the
// zoom row's cycle.

#include "game_src/gamemenu/page_inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "aawait_src/asyncawait.h"
#include "game_src/events/game_event.h"
#include "game_src/gamemenu/gamemenu_fixture.h"
#include "game_src/gamemenu/gamemenu_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_holder.h"

namespace {

using game::ns_gamemenu::InventoryState;
using kestel::einput_phase;

math::Vec2<float> Centre(math::Rect<float> const& r) {
    return {0.5f * (r.x0 + r.x1), 0.5f * (r.y0 + r.y1)};
}

// Writes the preferences before the menu opens, so that each test starts from sport 1, a hidden
// flowometer and perspective 1 whatever the defaults are. Page 11 is the backpack, and the second
// of running lets it settle before rows are looked up.
class Backpack : public ::testing::Test {
protected:
    Backpack() {
        Prefs().SetInt("player_sport", 1);
        Prefs().SetInt("flowometer_visible", 0);
        Prefs().SetInt("perspective", 1);
        m_.OpenMenu(0.0f);
        m_.ShowPage(0.0f, 11);
        m_.RunUntil(1.0f);
    }
    game::PreferencesLocal& Prefs() { return m_.session().context().preferences_; }
    InventoryState const& State() {
        auto const& s = m_.handler().State();
        return boost::any_cast<InventoryState const&>(s.states_.at(s.Find("inventory")));
    }
    // Finds the nth row, counted from 0, among those that share an item id. The && decrements nth
    // only on a matching id, so other rows do not use up the count: nth = 1 skips the first match
    // and returns the second. A missing row records a failure and gives an empty rectangle, so the
    // test goes on instead of stopping.
    math::Rect<float> RowOf(std::string_view item, int nth = 0) {
        for (auto const& e : State().entries_)
            if (e.item_id == item && nth-- == 0)
                return e.rect;
        ADD_FAILURE() << "no row " << item;
        return {};
    }
    // A tap on the row; the events of the tap's updates.
    std::vector<game::GameEvent> Tap(std::string_view item, int nth = 0) {
        // The row is located before the press, and press and lift use that same point even if the
        // page changes in between. The events of both updates are joined, so a test need not know
        // which of the two raised one.
        math::Vec2<float> const c = Centre(RowOf(item, nth));
        float const t = m_.last_time();
        std::vector<game::GameEvent> events =
            m_.Update(t + 0.02f, test::MenuFixture::TouchAt(c, einput_phase::began));
        auto const more = m_.Update(t + 0.04f, test::MenuFixture::TouchAt(c, einput_phase::ended));
        events.insert(events.end(), more.begin(), more.end());
        // The return value is taken by the events, so the sounds are kept in a member for the test
        // to read afterwards.
        sounds_ = m_.Sounds();
        return events;
    }
    std::u32string Message() { return State().message_; }

    test::MenuFixture m_;
    std::vector<std::string> sounds_;
};

// Each equipment row with and without its item, starting from the carving skis.
TEST_F(Backpack, TheEquipmentRowsEquipWhatThePlayerHasOrIsWearing) {
    struct Case {
        char const* item;
        bool owned;
        std::uint32_t sport_after;
        std::u32string message;
    };
    // The order matters, because sport and belongings carry over from row to row. The sport starts
    // at 1, stays 1 after the refused snowboard, becomes 4 once that board is owned, then 2 with
    // the twin-tip skis, and the last refusal leaves it at 2.
    Case const cases[] = {
        {"skis_dir", false, 1, U"Carving skis equipped"},  // the current sport, not owned
        {"snowboard_twintip", false, 1, U"You don't have: Twin-tip board"},
        {"snowboard_twintip", true, 4, U"Twin-tip board equipped"},
        {"skis_twintip", true, 2, U"Twin-tip skis equipped"},
        {"snowboard_dir", false, 2, U"You don't have: Carving board"},
    };
    for (Case const& c : cases) {
        // Items are only ever added, so the refused case of an item has to come before its owned
        // one.
        if (c.owned)
            m_.session().context().saved_game_.InsertInventoryItem(c.item);
        Tap(c.item);
        EXPECT_EQ(Prefs().GetUInt("player_sport", 0), c.sport_after) << c.item;
        EXPECT_EQ(Message(), c.message) << c.item;
        bool const changed = std::find(sounds_.begin(), sounds_.end(), "change_skis") != sounds_.end();
        // The equipping sound goes with the message, not with a change of sport: the first row
        // keeps sport 1 and still plays it. The click is heard for refused presses too.
        EXPECT_EQ(changed, c.message.ends_with(U"equipped")) << c.item;
        EXPECT_NE(std::find(sounds_.begin(), sounds_.end(), "menu_click0"), sounds_.end()) << c.item;
        m_.RunUntil(m_.last_time() + 4.1f);  // the message goes after 4 s
        EXPECT_TRUE(Message().empty());
    }
}

TEST_F(Backpack, ItemsAndModesActOnlyWhenOwned) {
    struct Case {
        char const* item;
        bool owned;
        std::u32string message;
        std::optional<game::EEvent> event;
    };
    // These rows build on each other as well. The flowometer starts hidden, so its first press
    // turns it on and its second turns it off. Zen is switched on and off again before multiplayer
    // starts, is refused while multiplayer runs, and multiplayer is then switched off by its own
    // second press.
    Case const cases[] = {
        {"telescope", false, U"You don't have: Telescope", {}},
        {"telescope", true, U"", game::EEvent::TelescopeOn},
        {"replay_cam", false, U"You don't have: Replay camera", {}},
        {"replay_cam", true, U"Watch replays from the minimap", {}},
        {"flowometer", true, U"The flowometer is active when you are freeskiing", {}},
        {"flowometer", true, U"Flowometer disabled", {}},
        {"snowglobe", false, U"You don't have: Snowglobe", {}},
        {"snowglobe", true, U"A snowfall covered the mountain", game::EEvent::Snowfall},
        {"zen", false, U"You don't have: Zen", {}},
        {"zen", true, U"Zen mode activated", game::EEvent::MenuClosed},
        {"zen", true, U"Zen mode deactivated", {}},
        {"multiplayer", true, U"Multiplayer activated", game::EEvent::MenuClosed},
        {"zen", true, U"Zen mode disabled in multiplayer", {}},
        {"multiplayer", true, U"Multiplayer deactivated", {}},
        {"go_to_skins", false, U"", game::EEvent::MenuPage},
    };
    // The test shares this queue with the session's context, so it can count the tasks that a
    // press adds.
    auto const loading = std::make_shared<aawait::asyncawait>();
    m_.session().context().loading_ = loading;
    for (Case const& c : cases) {
        if (c.owned)
            m_.session().context().saved_game_.InsertInventoryItem(c.item);
        m_.OpenMenu(m_.last_time());  // the telescope and the modes close it
        m_.ShowPage(m_.last_time(), 11);
        // Long enough for the previous row's message to expire. Otherwise a row that leaves no
        // message, such as the owned telescope, would still show the old one.
        m_.RunUntil(m_.last_time() + 4.1f);
        auto const events = Tap(c.item);
        EXPECT_EQ(Message(), c.message) << c.item;
        for (game::EEvent const type :
             {game::EEvent::TelescopeOn, game::EEvent::Snowfall, game::EEvent::MenuClosed}) {
            // The telescope closes the menu, so its case expects two of the three event types. A
            // MenuPage case expects none of them here and is checked on its own below.
            bool const expected =
                c.event == type || (type == game::EEvent::MenuClosed && c.event == game::EEvent::TelescopeOn);
            EXPECT_EQ(test::MenuFixture::Has(events, type), expected)
                << c.item << " " << static_cast<int>(type);
        }
        if (c.event == game::EEvent::MenuPage) {
            EXPECT_EQ(test::MenuFixture::ShownPage(events), 12);
        }
        // Only the snowfall reloads the ski marks: "Load skimarks", "Flush GL", "Exit Menu".
        EXPECT_EQ(loading->task_count(), c.event == game::EEvent::Snowfall ? 3 : 0) << c.item;
        // Empties the queue so that the three tasks of a snowfall are not counted again for the
        // next row.
        loading->clear_que();
    }
    // Reading with a default of true means that only a stored false passes; a preference that was
    // never written would fail.
    EXPECT_FALSE(Prefs().GetBool("flowometer_visible", true));
}

TEST_F(Backpack, TheZoomRowStepsNormalNearFarAndTheCameraRowFlips) {
    // The cycle runs 1, 0, 2 and back to 1. The value 3 lies outside it and also leads to 1, so an
    // unexpected stored setting returns to the start.
    EXPECT_EQ(game::ns_gamemenu::NextZoomSetting(1), 0);
    EXPECT_EQ(game::ns_gamemenu::NextZoomSetting(0), 2);
    EXPECT_EQ(game::ns_gamemenu::NextZoomSetting(2), 1);
    EXPECT_EQ(game::ns_gamemenu::NextZoomSetting(3), 1);
    // Set by hand because the result of the press depends on the zoom it starts from.
    m_.data().camera_distance_ = game::ECameraDistance::Normal;
    Tap("camera_distance");
    EXPECT_EQ(m_.data().camera_distance_, game::ECameraDistance::Near);
    EXPECT_EQ(Message(), U"Zoom: Near");
    Tap("camera_distance", 1);  // the camera row
    // The constructor stored 1, so 0 proves the flip, and the default of 9 cannot pass for a
    // stored value.
    EXPECT_EQ(Prefs().GetUInt("perspective", 9), 0u);
    EXPECT_EQ(Message(), U"Zoom: Near");  // an empty message leaves the shown one
}

// A touch that starts on a row and ends far from every row presses nothing.
TEST_F(Backpack, ATouchEndingAwayFromTheRowsPressesNothing) {
    math::Vec2<float> const c = Centre(RowOf("telescope"));
    float const t = m_.last_time();
    m_.Update(t + 0.02f, test::MenuFixture::TouchAt(c, einput_phase::began));
    // The last argument gives the point where the touch began. The lift therefore still reports
    // the telescope row as its start, and only the end position can cancel the press.
    auto const events =
        m_.Update(t + 0.04f, test::MenuFixture::TouchAt({0.5f, 0.8f}, einput_phase::ended, c));
    EXPECT_TRUE(Message().empty());
    EXPECT_TRUE(m_.Sounds().empty());
}

}  // namespace
