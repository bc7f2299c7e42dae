// The game menu handler: page fades, slides, the controller cursor and the menu's services.

#include "game_src/gamemenu/handler_gamemenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game_src/frame/frame_info.h"
#include "game_src/gamemenu/gamemenu_fixture.h"
#include "game_src/gamemenu/gamemenu_state.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/gamemenu/page_splash.h"
#include "game_src/frame/render_frame.h"
#include "misc_src/live_file.h"

namespace {

using game::ns_gamemenu::PageAlpha;
using game::ns_gamemenu::PageSlideOffset;
using kestel::einput_phase;

float Fade(test::MenuFixture& m, std::uint8_t page) {
    return PageAlpha(m.data().menu_page_fades_, page);
}
float Slide(test::MenuFixture& m, std::uint8_t page) {
    return PageSlideOffset(m.history(), m.last_time(), m.data().menu_page_fades_, page);
}

TEST(GameMenu, CreatesItsThirteenPagesInUpdateOrderWithTheBarFirst) {
    test::MenuFixture m;
    std::vector<std::string> names;
    for (auto const& page : m.handler().State().renderers_) {
        names.push_back(page->name_);
        EXPECT_TRUE(page->loaded_) << page->name_;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"lower_buttons", "privacy_policy", "joypad_help", "system_info",
                                               "network_info", "credits", "help", "jukebox", "settings", "splash",
                                               "minimap", "inventory", "skins"}));
    EXPECT_EQ(m.handler().GetName(), "gamemenu");
}

// Without menu events the menu shows (alpha 1) but counts as closed: pages update, every fade stays 0.
TEST(GameMenu, WithoutMenuEventsPagesUpdateButEveryFadeFalls) {
    test::MenuFixture m;
    m.RunUntil(0.5f);
    ASSERT_EQ(m.data().menu_page_fades_.size(), game::ns_gamemenu::kPageIds.size());
    for (auto const& f : m.data().menu_page_fades_)
        EXPECT_EQ(f.alpha, 0.0f) << int(f.page_id);
    auto const* splash = m.handler().State().Find("splash");
    auto const& state = boost::any_cast<game::ns_gamemenu::SplashState const&>(m.handler().State().states_.at(splash));
    EXPECT_FALSE(state.buttons_.empty());  // the title page (current without page events) updated
}

TEST(GameMenu, ClosingFadesThePagesOutThenFreezesThemUntilTheMenuReopens) {
    test::MenuFixture m;
    m.OpenMenu(0.0f);
    m.RunUntil(1.0f);
    EXPECT_EQ(Fade(m, 9), 1.0f);
    m.CloseMenu(1.0f);
    m.Update(1.1f, {}, 0.1f);  // menu alpha 0.5: still updating
    EXPECT_NEAR(Fade(m, 9), 0.5f, 1e-5f);
    m.Update(1.3f, {}, 0.2f);  // menu alpha 0: no update, the fade stays
    EXPECT_NEAR(Fade(m, 9), 0.5f, 1e-5f);
    m.OpenMenu(2.0f);
    m.Update(2.1f, {}, 0.02f);  // menu alpha 0.5 again: the fade continues from 0.5
    EXPECT_NEAR(Fade(m, 9), 0.6f, 1e-5f);
}

// A page change: the new page's fade rises in 0.2 s while the old one's falls; both slide unless the
// menu opened less than 1 s ago or one side is outside the page cycle.
TEST(GameMenu, PageChangesCrossFadeAndSlideTowardTheSideOfTheLowerPage) {
    struct Case {
        char const* what;
        std::uint8_t from;
        std::uint8_t to;
        bool just_opened;
        float to_half;  // slide offsets after half the fade
        float from_half;
        float from_end;  // the old page's offset once the fade is done (the new page's is 0)
    };
    Case const cases[] = {
        {"credits to help", 4, 6, false, 0.5f, -0.5f, -1.0f},
        {"help to credits", 6, 4, false, -0.5f, 0.5f, 1.0f},
        {"credits to help just after the menu opened", 4, 6, true, 0.0f, 0.0f, 0.0f},
        {"settings to the title", 7, 9, false, 0.5f, -0.5f, -1.0f},
        {"map to backpack, out of the cycle", 10, 11, false, 0.0f, 0.0f, 0.0f},
        {"backpack to skins, their own pair", 11, 12, false, 0.5f, -0.5f, -1.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        test::MenuFixture m;
        m.OpenMenu(0.0f);
        m.ShowPage(0.0f, c.from);
        m.RunUntil(2.0f);
        ASSERT_EQ(Fade(m, c.from), 1.0f);
        float const t = m.last_time();
        if (c.just_opened)
            m.OpenMenu(t - 0.5f);
        m.ShowPage(t, c.to);
        m.Update(t);  // the update that sees the change steps the fades once
        for (int i = 1; i < 6; ++i)
            m.Update(t + static_cast<float>(i) * test::MenuFixture::kStep);
        EXPECT_NEAR(Fade(m, c.to), 0.5f, 1e-4f);
        EXPECT_NEAR(Fade(m, c.from), 0.5f, 1e-4f);
        EXPECT_NEAR(Slide(m, c.to), c.to_half, 1e-4f);
        EXPECT_NEAR(Slide(m, c.from), c.from_half, 1e-4f);
        EXPECT_EQ(Slide(m, 5), 0.0f);  // a bystander
        m.RunUntil(t + 0.4f);
        EXPECT_EQ(Fade(m, c.to), 1.0f);
        EXPECT_EQ(Fade(m, c.from), 0.0f);
        EXPECT_EQ(Slide(m, c.to), 0.0f);
        EXPECT_NEAR(Slide(m, c.from), c.from_end, 1e-6f);
    }
}

TEST(GameMenu, ShowingTheCurrentPageAgainDoesNotSlide) {
    test::MenuFixture m;
    m.OpenMenu(0.0f);
    m.ShowPage(0.0f, 4);
    m.RunUntil(2.0f);
    m.ShowPage(2.0f, 6);
    m.RunUntil(3.0f);
    m.ShowPage(3.0f, 6);
    m.RunUntil(3.05f);
    // The previous page is the newest differing one (Credits), and Help is settled: no slide.
    EXPECT_EQ(game::SessionInfo::PreviousMenuPage(m.history()), 4);
    EXPECT_EQ(Slide(m, 6), 0.0f);
}

TEST(GameMenu, TheControllerCursorMovesAtOneSpeedInBothDirectionsAndStaysOnScreen) {
    using game::ns_gamemenu::StepJoypadCursor;
    struct Case {
        math::Vec2<float> cursor;
        math::Vec2<float> stick;
        float dt;
        math::Vec2<float> screen;
        math::Vec2<float> expected;
    };
    Case const cases[] = {
        {{0.5f, 0.5f}, {1.0f, 1.0f}, 0.1f, {2000.0f, 1000.0f}, {0.5625f, 0.625f}},  // x at half the rate
        {{0.5f, 0.5f}, {-1.0f, 0.0f}, 10.0f, {1000.0f, 1000.0f}, {0.0f, 0.5f}},     // clamped
        {{0.9f, 0.1f}, {1.0f, -1.0f}, 1.0f, {1000.0f, 1000.0f}, {1.0f, 0.0f}},
        {{0.5f, 0.5f}, {0.2f, 0.0f}, 1.0f, {0.0f, 0.0f}, {0.75f, 0.5f}},  // zero sides read as 1
    };
    for (Case const& c : cases) {
        math::Vec2<float> const p = StepJoypadCursor(c.cursor, c.stick, c.dt, c.screen);
        EXPECT_NEAR(p.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(p.y, c.expected.y, 1e-5f);
    }
}

TEST(GameMenu, TheCursorFollowsTheStickClicksWithTheFaceButtonsAndIsDrawnOnceUsed) {
    test::MenuFixture m;
    m.OpenMenu(0.0f);
    m.RunUntil(1.0f);
    EXPECT_EQ(m.Draw(1.0f).layers_[4].sprites_red.size(), 0u);  // no controller yet

    kestel::input_state stick;
    stick.axes[kestel::axis::left_x] = 1.0f;
    m.Update(1.1f, stick, 0.1f);
    EXPECT_NEAR(m.data().menu_cursor_.x, 0.5f + 0.125f * 720.0f / 1280.0f, 1e-5f);
    EXPECT_EQ(m.data().menu_cursor_.y, 0.5f);
    EXPECT_EQ(m.data().menu_cursor_shown_, 1);

    struct Case {
        std::uint8_t key;
        einput_phase phase;
        std::uint8_t kind;
    };
    Case const cases[] = {{kestel::keys::pad_x, einput_phase::began, 1},
                          {kestel::keys::pad_a, einput_phase::held, 2},
                          {kestel::keys::pad_a, einput_phase::ended, 4},
                          {kestel::keys::pad_b, einput_phase::ended, 0}};  // not a clicking button
    float t = 1.2f;
    for (Case const& c : cases) {
        m.Update(t, test::MenuFixture::Key(c.key, c.phase));
        EXPECT_EQ(m.data().menu_cursor_click_, c.kind) << int(c.key);
        t += 0.1f;
    }
    auto const& cursor = m.Draw(t).layers_[4].sprites_red;
    ASSERT_EQ(cursor.size(), 1u);
    EXPECT_EQ(cursor[0].texture.view(), "joypad_icon_r");
}

// One press of a face button is one press: it acts once, in the frame of its release, on what lies
// under the cursor, and the idle frames after it do nothing. The pointer's last touch, resting on
// the bar, plays no part in a controller click.
TEST(GameMenu, OneControllerPressActsOnceOnThePageAndButtonUnderTheCursor) {
    math::Vec2<float> const bar = misc::live_file::get_vec2("gamemenu.lower_buttons.y_range_", {});
    float const bar_y = 0.5f * (bar.x + bar.y);
    struct Case {
        char const* what;
        std::uint8_t page;
        math::Vec2<float> cursor;
        std::optional<math::Vec2<float>> last_touch;  // where the pointer rests, phase none
        int clicks;                                   // menu clicks over the whole press and after
        std::vector<std::uint8_t> shown;              // pages shown, in order
    };
    Case const cases[] = {
        {"the title's sign-in zone", 9, {0.5f, 0.45f}, std::nullopt, 1, {}},
        {"the bar's right area on the settings", 7, {0.85f, bar_y}, std::nullopt, 1, {9}},
        {"the bar's left area on the help", 6, {0.15f, bar_y}, std::nullopt, 1, {5}},
        {"the middle of the settings, the last touch on the bar", 7, {0.5f, 0.5f}, math::Vec2<float>{0.15f, bar_y}, 0,
         {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        test::MenuFixture m;
        m.OpenMenu(0.0f);
        m.ShowPage(0.0f, c.page);
        m.RunUntil(2.0f);
        m.data().menu_cursor_ = c.cursor;
        int clicks = 0;
        std::vector<std::uint8_t> shown;
        float t = m.last_time();
        auto const frame = [&](std::optional<einput_phase> a) {
            kestel::input_state input = a ? test::MenuFixture::Key(kestel::keys::pad_a, *a) : kestel::input_state{};
            if (c.last_touch)
                input.primary_touch_rel.pos = *c.last_touch;
            t += test::MenuFixture::kStep;
            if (auto const page = test::MenuFixture::ShownPage(m.Update(t, input)))
                shown.push_back(*page);
            std::vector<std::string> const sounds = m.Sounds();
            clicks += static_cast<int>(std::count(sounds.begin(), sounds.end(), "menu_click0"));
        };
        frame(einput_phase::began);
        frame(einput_phase::held);
        frame(einput_phase::ended);
        for (int i = 0; i < 30; ++i)
            frame(std::nullopt);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(shown, c.shown);
    }
}

// The map draws over the whole screen: once it has faded in, the frame's cover tells the render
// passes to skip the 3D scene behind it. The title and the other pages show over the running game,
// and the scene comes back as the map fades out or the menu closes.
TEST(GameMenu, TheFrameSkipsTheSceneOnlyBehindAFullyShownMap) {
    struct Case {
        char const* what;
        std::uint8_t page;
        float shown_for;  // s since the page was shown
        bool closed;      // the menu closed 0.5 s ago
        float cover_min;
        float cover_max;
    };
    Case const cases[] = {
        {"the title", 9, 2.0f, false, 0.0f, 0.0f},
        {"the settings", 7, 2.0f, false, 0.0f, 0.0f},
        {"the map fading in", 10, 0.1f, false, 0.3f, 0.7f},
        {"the map", 10, 2.0f, false, 1.0f, 1.0f},
        {"the map, the menu closed", 10, 2.0f, true, 0.0f, 0.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        test::MenuFixture m;
        m.OpenMenu(0.0f);
        m.RunUntil(2.0f);
        m.ShowPage(2.0f, c.page);
        m.RunUntil(2.0f + c.shown_for);
        if (c.closed) {
            m.CloseMenu(m.last_time());
            m.RunUntil(m.last_time() + 0.5f);
        }
        float const t = m.last_time();
        game::FrameInfo frame;
        frame.cover_ = 0.5f;  // a pooled frame keeps the value of an earlier one
        game::CreateFrameRenderData(m.session().context(), frame, t, test::MenuFixture::kStep, {});
        EXPECT_GE(frame.cover_, c.cover_min);
        EXPECT_LE(frame.cover_, c.cover_max);
    }
}

TEST(PickClosestAspectTexture, PicksTheNearestRatioTheEarlierOfEqualsAndTheLastWithoutHeight) {
    using game::ns_gamemenu::AspectTexture;
    using game::ns_gamemenu::PickClosestAspectTexture;
    std::array<AspectTexture, 2> const tv = {{{1.33f, "four_three"}, {1.78f, "sixteen_nine"}}};
    std::array<AspectTexture, 2> const equal = {{{1.0f, "one"}, {2.0f, "two"}}};
    // A 0.3 x 0.2 rectangle on a 1000 x 1000 screen is 1.5 wide per high.
    EXPECT_EQ(PickClosestAspectTexture(tv.begin(), tv.end(), {0.0f, 0.0f, 0.3f, 0.2f}, 1000, 1000), "four_three");
    EXPECT_EQ(PickClosestAspectTexture(tv.begin(), tv.end(), {0.0f, 0.0f, 0.3f, 0.1f}, 1000, 1000), "sixteen_nine");
    EXPECT_EQ(PickClosestAspectTexture(equal.begin(), equal.end(), {0.0f, 0.0f, 0.3f, 0.2f}, 1000, 1000), "one");
    EXPECT_EQ(PickClosestAspectTexture(tv.begin(), tv.end(), {0.0f, 0.5f, 0.3f, 0.5f}, 1000, 1000), "sixteen_nine");
    EXPECT_EQ(PickClosestAspectTexture(tv.begin(), tv.begin() + 1, {0.0f, 0.0f, 0.9f, 0.1f}, 1000, 1000), "four_three");
}

}  // namespace
