// The settings page: which touches and controller clicks press a row, what each row's press writes,
// the hidden ten-press toggle, and the texts a row shows.

#include "game_src/gamemenu/page_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game_src/gamemenu/gamemenu_fixture.h"
#include "game_src/gamemenu/gamemenu_state.h"
#include "game_src/saves/preferences_local.h"
#include "kestel_src/input_state.h"

namespace {

using game::ns_gamemenu::SettingsCell;
using game::ns_gamemenu::SettingsState;
using kestel::einput_phase;

math::Vec2<float> Centre(math::Rect<float> const& r) {
    return {0.5f * (r.x0 + r.x1), 0.5f * (r.y0 + r.y1)};
}

// The menu open on the settings since t = 0, settled.
class SettingsPage : public ::testing::Test {
protected:
    // The notch is switched off first because the taps aim at SettingsCell with `false` as its
    // last argument; with a notch the left column sits elsewhere and its rows would not be found
    // at those rectangles. Running on to t = 1 lets the page change finish before a test touches
    // anything.
    SettingsPage() {
        Prefs().SetInt("has_notch", 0);
        m_.OpenMenu(0.0f);
        m_.ShowPage(0.0f, 7);
        m_.RunUntil(1.0f);
    }
    game::PreferencesLocal& Prefs() { return m_.session().context().preferences_; }
    // Looks the page's state up by name on each call, so a test reads what the latest update left.
    // The cast is to a reference: a state of another type throws instead of yielding an empty one.
    SettingsState const& State() {
        auto const& s = m_.handler().State();
        return boost::any_cast<SettingsState const&>(s.states_.at(s.Find("settings")));
    }
    // A finger down at `from` and up at `to` one frame later, then one quiet frame.
    void Tap(math::Vec2<float> from, math::Vec2<float> to) {
        float const t = m_.last_time();
        m_.Update(t + 0.02f, test::MenuFixture::TouchAt(from, einput_phase::began));
        m_.Update(t + 0.04f, test::MenuFixture::TouchAt(to, einput_phase::ended, from));
        // Read between the release and the quiet frame, where the click of a press is expected.
        // `clicks_` adds up over a whole test, so it stays at 1 when later taps press nothing.
        std::vector<std::string> const sounds = m_.Sounds();
        clicks_ += std::count(sounds.begin(), sounds.end(), "menu_click0");
        m_.Update(t + 0.06f);
    }
    void TapCell(bool right, int k) {
        Tap(Centre(SettingsCell(right, k, false)), Centre(SettingsCell(right, k, false)));
    }
    // The row's texts as the page would draw them now.
    game::ns_gamemenu::settingsbutton_render_t Render(bool right, int k) {
        // Rows are found by exact rectangle equality, so a left row is found only while the
        // buttons were last built without a notch. With no match the test is marked as failed but
        // goes on with an empty record.
        for (auto const& b : State().buttons_)
            if (b.rect_ == SettingsCell(right, k, false))
                return b.render_(m_.session().Frame(m_.last_time())->info, Prefs(), State());
        ADD_FAILURE() << "no row at " << right << " " << k;
        return {};
    }

    test::MenuFixture m_;
    std::ptrdiff_t clicks_ = 0;
};

TEST_F(SettingsPage, EveryRowAndHeaderIsBuiltOnce) {
    ASSERT_EQ(State().buttons_.size(), 20u);
    std::size_t with_action = 0;
    for (auto const& b : State().buttons_) {
        with_action += b.action_ ? 1 : 0;
        // Each rectangle counts itself, so 1 means that no second entry shares it. Render depends
        // on this, since it takes the first match.
        EXPECT_EQ(std::count_if(State().buttons_.begin(), State().buttons_.end(),
                                [&](auto const& o) { return o.rect_ == b.rect_; }),
                  1);
    }
    // The other four of the twenty entries carry no action.
    EXPECT_EQ(with_action, 16u);
}

TEST_F(SettingsPage, AReleaseOnTheRowItWentDownOnPressesItOnce) {
    // 7 lies outside the three ghost options, and a press brings it back to 0. The fallback of 99
    // in the reads below cannot be mistaken for a stored value.
    Prefs().SetInt("ghost_mode", 7);
    TapCell(false, 2);
    EXPECT_EQ(Prefs().GetUInt("ghost_mode", 99), 0u);
    EXPECT_EQ(clicks_, 1);
    // Down on the ghost row, up on the vibrate row: nothing.
    Tap(Centre(SettingsCell(false, 2, false)), Centre(SettingsCell(false, 3, false)));
    // A ghost press would have moved 0 on to 1, so the unchanged 0 shows that going down on a row
    // is not enough to fire it.
    EXPECT_EQ(Prefs().GetUInt("ghost_mode", 99), 0u);
    EXPECT_TRUE(Prefs().GetBool("vibrate_enabled", true));
    EXPECT_EQ(clicks_, 1);
    // Down on a header, up on a row below it: nothing either.
    Tap(Centre(SettingsCell(false, 0, false)), Centre(SettingsCell(false, 2, false)));
    EXPECT_EQ(Prefs().GetUInt("ghost_mode", 99), 0u);
}

TEST_F(SettingsPage, EachRowStepsItsSettingToTheNextValue) {
    struct Case {
        bool right;
        int k;
        char const* key;
        int before;  // -1: absent
        std::uint32_t after;
    };
    // Absent is not the same as 0: the ghost row goes from absent to 0 but from 0 to 1. An absent
    // switch starts from its own default, so vibrate goes to 0 (it was on) and the lowered buttons
    // to 1 (they were off). Out-of-range values come back into the cycle, as with volume 4 to 1 or
    // resolution 5 to 1.
    Case const cases[] = {
        {false, 2, "ghost_mode", 7, 0},
        {false, 2, "ghost_mode", -1, 0},
        {false, 2, "ghost_mode", 0, 1},
        {false, 2, "ghost_mode", 1, 2},
        {true, 4, "gfx_quality", 2, 1},
        {true, 4, "gfx_quality", 1, 3},
        {true, 5, "gfx_fps", 0, 1},
        {true, 5, "gfx_fps", 4, 0},
        {true, 6, "gfx_resolution", 1, 3},
        {true, 6, "gfx_resolution", 5, 1},
        {true, 6, "gfx_resolution", 4, 3},
        {true, 7, "view_distance", 1, 0},
        {true, 7, "view_distance", 2, 1},
        {true, 1, "volume_idx_sfx", 3, 0},
        {true, 1, "volume_idx_sfx", 4, 1},
        {true, 2, "volume_idx_music", -1, 3},
        {false, 3, "vibrate_enabled", -1, 0},
        {false, 5, "skipole_icons", 0, 1},
        {false, 7, "lower_tablet_buttons", -1, 1},
        {false, 6, "has_notch", 0, 1},
    };
    for (Case const& c : cases) {
        if (c.before >= 0)
            Prefs().SetInt(c.key, c.before);
        else
            Prefs().SetString(c.key, "");
        TapCell(c.right, c.k);
        EXPECT_EQ(Prefs().GetUInt(c.key, 99), c.after) << c.key << " from " << c.before;
        // The has_notch case leaves the notch on, which moves the left column. Clearing it keeps
        // TapCell's rectangles right for a case that follows.
        Prefs().SetInt("has_notch", 0);
    }
}

TEST_F(SettingsPage, AControllerReleaseOverARowPressesItWithoutATouch) {
    Prefs().SetInt("view_distance", 0);
    m_.data().menu_cursor_ = Centre(SettingsCell(true, 7, false));
    m_.Update(m_.last_time() + 0.02f, test::MenuFixture::Key(kestel::keys::pad_a, einput_phase::began));
    // Pressing the button down only highlights the row under the cursor; the value changes from 0
    // to 1 on the release below.
    EXPECT_EQ(Prefs().GetUInt("view_distance", 99), 0u);
    EXPECT_EQ(State().highlight_, SettingsCell(true, 7, false));
    m_.Update(m_.last_time() + 0.02f, test::MenuFixture::Key(kestel::keys::pad_a, einput_phase::ended));
    EXPECT_EQ(Prefs().GetUInt("view_distance", 99), 1u);
}

TEST_F(SettingsPage, TwoFingersHighlightNoRowButTheCursorStillDoes) {
    math::Vec2<float> const row = Centre(SettingsCell(false, 3, false));
    // The cursor is parked where it covers no row, so the first highlight can come only from the
    // finger.
    m_.data().menu_cursor_ = {0.5f, 0.97f};
    m_.Update(m_.last_time() + 0.02f, test::MenuFixture::TouchAt(row, einput_phase::held));
    EXPECT_EQ(State().highlight_, SettingsCell(false, 3, false));
    // The second touch is a copy of the first, still on the row, so what removes the highlight is
    // the number of touches and not their position.
    kestel::input_state two = test::MenuFixture::TouchAt(row, einput_phase::held);
    two.touches_rel.push_back(two.touches_rel.front());
    m_.Update(m_.last_time() + 0.02f, two);
    EXPECT_EQ(State().highlight_, game::ns_gamemenu::kNoSettingsRow);
    m_.data().menu_cursor_ = Centre(SettingsCell(true, 1, false));
    m_.Update(m_.last_time() + 0.02f, two);
    EXPECT_EQ(State().highlight_, SettingsCell(true, 1, false));
}

TEST_F(SettingsPage, TenReverseTurnPressesInOneVisitFlipTheHiddenFlag) {
    Prefs().SetInt("reverse_turn", 0);
    for (int i = 0; i < 9; ++i)
        TapCell(false, 1);
    EXPECT_FALSE(Prefs().GetBool("konami_code", false));
    TapCell(false, 1);
    EXPECT_TRUE(Prefs().GetBool("konami_code", false));
    // Ten presses are an even number, so the visible setting ends where it began while the hidden
    // flag has flipped. The count is back at 0, which lets the next ten presses flip the flag
    // again.
    EXPECT_FALSE(Prefs().GetBool("reverse_turn", true));
    EXPECT_EQ(State().reverse_turn_taps_, 0u);
    for (int i = 0; i < 10; ++i)
        TapCell(false, 1);
    EXPECT_FALSE(Prefs().GetBool("konami_code", true));

    // Leaving the page between presses starts the count again.
    for (int i = 0; i < 5; ++i)
        TapCell(false, 1);
    m_.ShowPage(m_.last_time(), 9);
    m_.RunUntil(m_.last_time() + 1.0f);
    m_.ShowPage(m_.last_time(), 7);
    m_.RunUntil(m_.last_time() + 1.0f);
    for (int i = 0; i < 5; ++i)
        TapCell(false, 1);
    // Had the count survived the visit to the other page, 5 + 5 presses would have reached ten and
    // turned the flag on.
    EXPECT_FALSE(Prefs().GetBool("konami_code", true));
    EXPECT_EQ(State().reverse_turn_taps_, 5u);
}

// A row's options and the one selected for stored values, including values no press would store.
TEST_F(SettingsPage, ARowSelectsTheOptionOfTheStoredValue) {
    struct Case {
        bool right;
        int k;
        char const* key;
        int stored;
        std::size_t options;
        std::vector<std::uint64_t> selected;
    };
    // The selected numbers count from 0. Volume 4 gives index 4 with four options (0 to 3), one
    // past the last; a ghost value of 7 falls on the last option, and an unknown resolution of 9
    // on the middle one.
    Case const cases[] = {
        {true, 4, "gfx_quality", 2, 2, {1}},    {true, 4, "gfx_quality", 1, 2, {0}},
        {false, 2, "ghost_mode", 7, 3, {2}},    {false, 2, "ghost_mode", 1, 3, {1}},
        {true, 1, "volume_idx_sfx", 4, 4, {4}}, {true, 6, "gfx_resolution", 9, 3, {1}},
        {true, 6, "gfx_resolution", 5, 3, {2}}, {false, 3, "vibrate_enabled", 0, 2, {0}},
    };
    for (Case const& c : cases) {
        Prefs().SetInt(c.key, c.stored);
        auto const r = Render(c.right, c.k);
        EXPECT_EQ(r.options_.size(), c.options) << c.key << " " << c.stored;
        EXPECT_EQ(std::vector<std::uint64_t>(r.selected_.begin(), r.selected_.end()), c.selected)
            << c.key << " " << c.stored;
    }
    // The hidden flag shows in the reverse-turn label; headers and plain rows have no options.
    Prefs().SetInt("konami_code", 1);
    EXPECT_TRUE(Render(false, 1).text_.ends_with(U" (Hello friend!)"));
    EXPECT_TRUE(Render(false, 0).options_.empty());
    EXPECT_TRUE(Render(true, 10).selected_.empty());
}

TEST_F(SettingsPage, ANotchMovesTheLeftColumnOnly) {
    EXPECT_FLOAT_EQ(SettingsCell(false, 1, true).x0, 0.06f);
    EXPECT_FLOAT_EQ(SettingsCell(false, 1, false).x0, 0.03f);
    EXPECT_FLOAT_EQ(SettingsCell(true, 1, true).x0, 0.53f);
    Prefs().SetInt("has_notch", 1);
    // The preference alone moves nothing: the page has to update once more before its buttons
    // carry the shifted rectangles.
    m_.RunUntil(m_.last_time() + 0.1f);
    EXPECT_TRUE(std::any_of(State().buttons_.begin(), State().buttons_.end(),
                            [](auto const& b) { return b.rect_ == SettingsCell(false, 2, true); }));
}

}  // namespace
