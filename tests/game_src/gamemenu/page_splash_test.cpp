// The title screen: its buttons, when the rating button and the sequel banner show, presses on them,
// the logotype's size and the fades of its parts.

#include "game_src/gamemenu/page_splash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game_src/frame/frame_info.h"
#include "game_src/gamemenu/gamemenu_fixture.h"
#include "game_src/gamemenu/gamemenu_state.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/saves/preferences_local.h"
#include "misc_src/live_file.h"

namespace {

using game::ns_gamemenu::SplashState;
using kestel::einput_phase;

math::Vec2<float> Centre(math::Rect<float> const& r) {
    return {0.5f * (r.x0 + r.x1), 0.5f * (r.y0 + r.y1)};
}

// The menu open on the title since t = 0, the rating button and the banner switched by preferences.
class TitleScreen : public ::testing::Test {
protected:
    // Zero starts hide the rating button and three presses hide the sequel banner, so a test
    // begins with eight buttons: seven links and the sign-in zone. A test that wants a ninth calls
    // Prefs again and runs an update.
    TitleScreen() {
        Prefs(0, false, 3);
        m_.OpenMenu(0.0f);
        m_.RunUntil(1.0f);
    }
    // Writes the three values that decide which optional buttons appear. The title picks them up
    // when it next rebuilds its buttons, so callers run the menu on before they look at State().
    void Prefs(std::uint32_t starts, bool rated, std::uint32_t sequel_presses) {
        auto& prefs = m_.session().context().preferences_;
        prefs.SetInt("num_session_starts", static_cast<std::int32_t>(starts));
        prefs.SetInt("is_ask_for_rating_button_pressed", rated ? 1 : 0);
        prefs.SetInt("zuv2_ad_presses", static_cast<std::int32_t>(sequel_presses));
    }
    SplashState const& State() {
        auto const& s = m_.handler().State();
        return boost::any_cast<SplashState const&>(s.states_.at(s.Find("splash")));
    }
    std::vector<std::string> Textures() {
        std::vector<std::string> names;
        for (auto const& b : State().buttons_)
            names.push_back(b.texture_name);
        return names;
    }
    // Returns the events of the release update. No quiet frame follows, unlike in the settings
    // tests, so Handled() and Sounds() can be asked about the release straight afterwards.
    std::vector<game::GameEvent> TapAt(math::Vec2<float> from, math::Vec2<float> to) {
        float const t = m_.last_time();
        m_.Update(t + 0.02f, test::MenuFixture::TouchAt(from, einput_phase::began));
        return m_.Update(t + 0.04f, test::MenuFixture::TouchAt(to, einput_phase::ended, from));
    }

    test::MenuFixture m_;
};

TEST_F(TitleScreen, ShowsSevenLinksAndTheSignInZoneInTheirOrder) {
    std::vector<std::string> expected(std::begin(game::ns_gamemenu::kSplashLinkTextures),
                                      std::end(game::ns_gamemenu::kSplashLinkTextures));
    // The order matters beyond this comparison: optional buttons come after these eight, which is
    // why other tests reach them with back().
    expected.emplace_back();  // the sign-in zone has no picture
    EXPECT_EQ(Textures(), expected);
    for (auto const texture : game::ns_gamemenu::kSplashLinkTextures) {
        std::string_view const address = game::ns_gamemenu::SplashLinkAddress(texture);
        EXPECT_TRUE(address.starts_with("https://") || address.starts_with("http://")) << texture;
    }
    EXPECT_TRUE(game::ns_gamemenu::SplashLinkAddress("logo_unknown_r").empty());
}

TEST_F(TitleScreen, TheRatingButtonShowsOnEveryFifthStartFromTheTenthUntilPressed) {
    struct Case {
        std::uint32_t starts;
        bool rated;
        bool shown;
    };
    // Two conditions have to hold together: 5 is a multiple of five but comes before the tenth
    // start, and 11 is late enough but no multiple. At 15 the button would show, but having been
    // pressed hides it.
    Case const cases[] = {{10, false, true}, {15, false, true}, {20, false, true}, {5, false, false},
                          {9, false, false}, {11, false, false}, {15, true, false}};
    for (Case const& c : cases)
        EXPECT_EQ(game::ns_gamemenu::ShowsRatingButton(c.starts, c.rated), c.shown) << c.starts << " " << c.rated;

    // Pressed once, it is gone from the next update on.
    Prefs(10, false, 3);
    m_.RunUntil(m_.last_time() + 0.1f);
    // Seven links, the sign-in zone and the rating button make nine. The banner stays away because
    // its press count is 3, so the last button is the rating button.
    ASSERT_EQ(State().buttons_.size(), 9u);
    math::Vec2<float> const at = Centre(State().buttons_.back().rect);
    TapAt(at, at);
    EXPECT_TRUE(m_.Handled());
    EXPECT_TRUE(m_.session().context().preferences_.GetBool("is_ask_for_rating_button_pressed", false));
    m_.RunUntil(m_.last_time() + 0.1f);
    EXPECT_EQ(State().buttons_.size(), 8u);
}

TEST_F(TitleScreen, TheSequelBannerCountsItsPressesAndLeavesAfterTheThird) {
    Prefs(0, false, 1);
    m_.RunUntil(m_.last_time() + 0.1f);
    ASSERT_EQ(State().buttons_.size(), 9u);
    // The centre is copied before the tap, since the buttons are rebuilt by later updates. The
    // same point serves for the second tap, as the banner keeps its place between presses.
    math::Vec2<float> const at = Centre(State().buttons_.back().rect);
    TapAt(at, at);
    EXPECT_EQ(m_.session().context().preferences_.GetUInt("zuv2_ad_presses", 0), 2u);
    m_.RunUntil(m_.last_time() + 0.1f);
    TapAt(at, at);
    EXPECT_EQ(m_.session().context().preferences_.GetUInt("zuv2_ad_presses", 0), 3u);
    // With one press already stored, two taps bring the count to 3, and the next rebuild drops the
    // banner and returns to eight buttons.
    m_.RunUntil(m_.last_time() + 0.1f);
    EXPECT_EQ(State().buttons_.size(), 8u);
}

TEST_F(TitleScreen, ATouchFiresTheButtonNearestItsReleaseWhenBothEndsAreWithinReach) {
    auto const& buttons = State().buttons_;
    // Both centres are taken as values before the tap, because `buttons` refers to the live state,
    // which the tap's updates may rebuild.
    math::Vec2<float> const first = Centre(buttons[0].rect);
    math::Vec2<float> const second = Centre(buttons[1].rect);
    TapAt(first, second);
    EXPECT_TRUE(m_.Handled());
    EXPECT_EQ(m_.Sounds(), std::vector<std::string>{"menu_click0"});
    // `fired_rect_` is optional, so its presence is asserted before it is read. It names the
    // second button: the release point decides, not the point where the finger went down.
    ASSERT_TRUE(State().fired_rect_);
    EXPECT_EQ(*State().fired_rect_, State().buttons_[1].rect);

    // Released far from every button: nothing fires.
    TapAt({0.95f, 0.7f}, {0.95f, 0.7f});
    EXPECT_FALSE(m_.Handled());
    EXPECT_TRUE(m_.Sounds().empty());
    // A tap that hits nothing also clears the rectangle left by the previous press, so it does not
    // linger as fired.
    EXPECT_FALSE(State().fired_rect_);
}

TEST_F(TitleScreen, ATapInTheMiddleFiresTheSignInZone) {
    TapAt({0.5f, 0.45f}, {0.5f, 0.45f});
    EXPECT_TRUE(m_.Handled());
    EXPECT_EQ(m_.Sounds(), std::vector<std::string>{"menu_click0"});
}

TEST_F(TitleScreen, OnAnotherPageTheButtonsStayAsLastBuiltAndFadeOut) {
    // Ten starts would add the rating button if the title rebuilt itself. The count of eight after
    // the next update therefore proves that the old buttons were kept.
    Prefs(10, false, 3);
    // Another page is current: the title neither rebuilds nor reacts, and draws what it had while fading.
    m_.ShowPage(m_.last_time(), 4);
    // One step is short enough for the fade to be still running, so there are sprites left to
    // count. The sign-in zone has no picture, hence seven sprites for eight buttons.
    m_.Update(m_.last_time() + test::MenuFixture::kStep);
    EXPECT_EQ(State().buttons_.size(), 8u);
    auto const& sprites = m_.Draw(m_.last_time()).layers_[3].sprites_red;
    EXPECT_EQ(sprites.size(), 7u);  // the seven links, still fading out
}

TEST_F(TitleScreen, TheLinkButtonsAndTheLogotypeAreDrawnAtTheirPlaces) {
    game::FrameInfo const& frame = m_.Draw(m_.last_time());
    auto const& links = frame.layers_[3].sprites_red;
    ASSERT_EQ(links.size(), 7u);
    math::Vec2<float> const cell = misc::live_file::get_vec2("gamemenu.splash.upperbuttons_size", {});
    for (std::size_t i = 0; i < links.size(); ++i) {
        // The expected place comes from the same function the page may use, so agreement alone
        // would not catch a wrong layout. The checks below add that the rectangle has an area and
        // stays in its corner.
        math::Rect<float> const r = game::ns_gamemenu::SplashLinkRect(i, cell, 1280.0f / 720.0f);
        EXPECT_NEAR(links[i].destination.x0, r.x0, 1e-5f) << i;
        EXPECT_NEAR(links[i].destination.y1, r.y1, 1e-5f) << i;
        EXPECT_GT(r.x1, r.x0);
        EXPECT_GT(r.y1, r.y0);
        EXPECT_LT(r.x1, 0.5f);  // the row stays in the top-left corner
        EXPECT_LT(r.y1, 0.2f);
    }
    auto const& quads = frame.layers_[3].sprites_rgba;
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].texture.view(), "zuv_logotype_rgba");
}

// The rating button's and the banner's labels sit on rounded pictures in the buttons' own pulsing
// colours: at every phase of the pulse each label stands out from its picture at least 3 : 1, the
// contrast large text needs to read.
TEST_F(TitleScreen, TheRatingAndBannerLabelsStandOutFromTheirPicturesThroughTheirPulse) {
    Prefs(10, false, 0);
    m_.RunUntil(m_.last_time() + 0.1f);
    // Ten steps of 0.63 s cover 6.3 s, just over one period of about 6.283 s, so both the
    // brightest and the darkest part of the pulse are approached.
    for (int i = 0; i < 10; ++i) {
        float const t = m_.last_time() + 0.63f;  // ten samples over a period of the pulse (2 pi s)
        m_.RunUntil(t);
        game::FrameInfo const& frame = m_.Draw(t);
        auto const inside = [](math::Vec2<float> p, math::Rect<float> const& r) {
            return p.x > r.x0 && p.x < r.x1 && p.y > r.y0 && p.y < r.y1;
        };
        int labels = 0;
        for (gfx::TextDrawItem const& text : frame.layers_[3].texts) {
            // Text bounds are in pixels of the 1280 x 720 canvas (x and z are left and right, y
            // and w top and bottom), while buttons and sprites use screen fractions. Dividing by
            // the canvas size makes the two comparable.
            math::Vec2<float> const c{0.5f * (text.bounds.x + text.bounds.z) / 1280.0f,
                                      0.5f * (text.bounds.y + text.bounds.w) / 720.0f};
            auto const& buttons = State().buttons_;
            if (std::none_of(buttons.begin(), buttons.end(),
                             [&](auto const& b) { return !b.label.empty() && inside(c, b.rect); }))
                continue;  // the bottom bar's labels share the layer
            auto const& sprites = frame.layers_[3].sprites_red;
            // The layer's sprites also include the link pictures, so the search asks both for the
            // rounded texture and for a place under the label.
            auto const picture = std::find_if(sprites.begin(), sprites.end(), [&](gfx::SpriteItem const& sp) {
                return sp.texture.view().starts_with("glyph_rect_rounded") && inside(c, sp.destination);
            });
            ASSERT_NE(picture, sprites.end()) << "t " << t;
            ++labels;
            EXPECT_GE(game::ns_gamemenu::ContrastRatio(text.colour, {picture->color.x, picture->color.y,
                                                                      picture->color.z}),
                      3.0f)
                << "t " << t << " label at " << c.x << ", " << c.y;
        }
        // Without this count the loop would pass when no label was drawn at all, as each text
        // would simply be skipped.
        EXPECT_EQ(labels, 2);
    }
}

TEST(SplashLabels, TheContrastRatioRunsFromOneForEqualColoursToTwentyOneForBlackOnWhite) {
    struct Case {
        math::Vec3<float> a;
        math::Vec3<float> b;
        float ratio;
    };
    // The first two cases swap the colours, so the order of arguments must not matter. Black on
    // white gives (1 + 0.05) / (0 + 0.05) = 21; grey 0.5 has a linear luminance of about 0.214, so
    // white on it gives 1.05 / 0.264 = 3.98.
    for (Case const c : {Case{{0, 0, 0}, {1, 1, 1}, 21.0f}, Case{{1, 1, 1}, {0, 0, 0}, 21.0f},
                         Case{{0.3f, 0.6f, 0.2f}, {0.3f, 0.6f, 0.2f}, 1.0f},
                         Case{{0.5f, 0.5f, 0.5f}, {1, 1, 1}, 3.98f}})  // mid grey on white
        EXPECT_NEAR(game::ns_gamemenu::ContrastRatio(c.a, c.b), c.ratio, 0.01f);
}

TEST(SplashLayout, TheLogotypeTakesMoreOfANarrowScreenAndTheTextsFadeFasterThanThePage) {
    struct Case {
        float r;
        float width;
    };
    // The width switches from 0.94 to 0.7 between the ratios 1.54 and 1.55. Height is a fraction
    // of the screen height, so it is scaled by the ratio: at 16 : 9 it is 0.7 * 1.778 * 0.25,
    // about 0.311.
    for (Case const c : {Case{1.0f, 0.94f}, Case{1.54f, 0.94f}, Case{1.55f, 0.7f}, Case{16.0f / 9.0f, 0.7f}}) {
        math::Rect<float> const logo = game::ns_gamemenu::SplashLogoRect({0.5f, 0.3f}, 0.25f, c.r, 0.1f);
        EXPECT_NEAR(logo.x1 - logo.x0, c.width, 1e-6f) << c.r;
        EXPECT_NEAR(logo.y1 - logo.y0, c.width * c.r * 0.25f, 1e-6f) << c.r;
        EXPECT_NEAR(0.5f * (logo.x0 + logo.x1), 0.6f, 1e-6f);  // shifted with the page
    }
    struct Fade {
        float a;
        bool current;
        float eased;
    };
    // On the current page the texts are fully in at 0.4, so 0.2 gives a half. On a page being left
    // they run from 1.0 down to 0.6, so 0.8 gives a half and 0.59 is held at 0 instead of going
    // negative.
    for (Fade const f : {Fade{0.2f, true, 0.5f}, Fade{0.4f, true, 1.0f}, Fade{1.0f, false, 1.0f},
                         Fade{0.8f, false, 0.5f}, Fade{0.59f, false, 0.0f}})
        EXPECT_NEAR(game::ns_gamemenu::SplashEasedAlpha(f.a, f.current), f.eased, 1e-6f) << f.a << " " << f.current;
}

}  // namespace

namespace {

TEST(SplashStatusLine, TellsASignInNeverTriedFromOneThatFailed) {
    struct Case {
        bool signed_in;
        bool auth_running;
        std::int32_t views_shown;
        std::string_view key;
    };
    // The order of precedence is signed in, then running, then the number of views shown. A count
    // of 3 does not disturb a signed-in player, a running attempt hides an earlier failure, and 0
    // or a negative count means no attempt to report.
    for (Case const c : {
             Case{true, false, 0, "Signed in as {}"},
             Case{true, false, 3, "Signed in as {}"},
             Case{false, true, 0, "Signing in..."},
             Case{false, true, 1, "Signing in..."},
             Case{false, false, 0, "Tap to sign in to GameCenter"},
             Case{false, false, -1, "Tap to sign in to GameCenter"},
             Case{false, false, 1, "Sign in error. Tap to try again."},
             Case{false, false, 2, "Sign in error. Tap to try again."},
         }) {
        EXPECT_EQ(game::ns_gamemenu::SplashStatusKey(c.signed_in, c.auth_running, c.views_shown), c.key)
            << c.signed_in << c.auth_running << c.views_shown;
    }
}

}  // namespace
