// The HUD texts drawn straight into the frame's layers, on a small hand-made "contrailone" font.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/session/game_data.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/playbuttons/play_buttons_render.h"
#include "game_src/general_handlers/playbuttons/play_buttons_state.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/events/popup_kinds.h"
#include "math_src/remap.h"
#include "game_src/session_fixture.h"
#include "game_src/session/session_state.h"
#include "support/test_fonts.h"

namespace {

// A space and the letters A and B.
gfx::Font TestFont(std::string name) {
    return test::MakeFont(std::move(name),
                          {{32, 0, 0, 0, 0, 0, 0, 5}, {65, 100, 50, 10, 14, 1, 2, 12}, {66, 120, 50, 9, 14, 1, 2, 11}});
}

// Two frames are at work. The session's frame supplies the time and the session's data through
// frame->info, while most of the drawing lands in frame_, which mutator_ is built on, so the
// checks read frame_.layers_.
class DrawnTexts : public ::testing::Test {
protected:
    DrawnTexts() {
        frame_.target_sizes_.screen = {1280, 720};
        frame_.target_sizes_.drawable = {1280, 720};
    }

    std::vector<float> TextAlphas(std::size_t layer) const {
        std::vector<float> alphas;
        for (auto const& t : frame_.layers_[layer].texts)
            alphas.push_back(t.alpha);
        return alphas;
    }

    test::ScopedFonts fonts_{{TestFont("contrailone"), TestFont("staatliches")}};
    test::SessionFixture session_;
    game::FrameInfo frame_;
    game::FrameInfoMutator mutator_{frame_};
};

game::ns_game_texts::hud_line_t Line(float pushed, std::u32string first, std::u32string second = {}) {
    return {.push_time = pushed, .texts = {std::move(first), std::move(second), U""}};
}

// Each string of a line becomes a text item and the empty third one gives none, hence two alphas
// for one line. The background is a single sprite at 0.3 of the line's alpha: 0.3 * 0.8 = 0.24.
TEST_F(DrawnTexts, ALineListShowsItsNewestTwoLinesTheOlderAtATenth) {
    auto frame = session_.Frame(10.0f);
    std::vector<game::ns_game_texts::hud_line_t> lines = {Line(9.8f, U"AB", U"A")};
    game::ns_game_texts::DrawLineList(frame->info, lines, {1, 1, 1}, mutator_, {0.1f, 0.5f}, {0.1f, 0.4f}, 0.8f, 2.0f);
    EXPECT_EQ(TextAlphas(2), (std::vector<float>{0.8f, 0.8f}));
    ASSERT_EQ(frame_.layers_[1].sprites_red.size(), 1u);  // the rounded background
    EXPECT_FLOAT_EQ(frame_.layers_[1].sprites_red[0].color.w, 0.3f * 0.8f);

    // Drawing appends to the layers, so the items of the last call have to go before the next ones
    // are counted.
    for (auto& layer : frame_.layers_)
        layer.Clear();
    // All three lines are younger than the 2 s hold time, so the first is left out for its place
    // in the list and not for its age. Of the two that stay, the older comes first in the layer.
    lines = {Line(9.0f, U"A"), Line(9.5f, U"B"), Line(9.9f, U"AB")};
    game::ns_game_texts::DrawLineList(frame->info, lines, {1, 1, 1}, mutator_, {0.1f, 0.5f}, {0.1f, 0.4f}, 1.0f, 2.0f);
    ASSERT_EQ(TextAlphas(2).size(), 2u);
    EXPECT_FLOAT_EQ(TextAlphas(2)[0], 0.1f);
    EXPECT_FLOAT_EQ(TextAlphas(2)[1], 1.0f);

    for (auto& layer : frame_.layers_)
        layer.Clear();
    game::ns_game_texts::DrawLineList(frame->info, {}, {1, 1, 1}, mutator_, {0.1f, 0.5f}, {0.1f, 0.4f}, 1.0f, 2.0f);
    EXPECT_TRUE(frame_.layers_[1].sprites_red.empty());
    EXPECT_TRUE(frame_.layers_[2].texts.empty());
}

// At 12 s the line is 0.25 s past its hold time, half of the 0.5 s fade, so its alpha is 0.5 and
// the background's is 0.3 * 0.5 = 0.15.
TEST_F(DrawnTexts, ALineFadesOutHalfASecondAfterItsHoldTimeAndTakesItsBackgroundAlong) {
    auto frame = session_.Frame(12.0f);
    std::vector<game::ns_game_texts::hud_line_t> const lines = {Line(9.75f, U"AB")};  // 2.25 s old, hold 2 s
    game::ns_game_texts::DrawLineList(frame->info, lines, {1, 1, 1}, mutator_, {0.1f, 0.5f}, {0.1f, 0.4f}, 1.0f, 2.0f);
    ASSERT_EQ(TextAlphas(2).size(), 1u);
    EXPECT_NEAR(TextAlphas(2)[0], 0.5f, 1e-5f);
    EXPECT_NEAR(frame_.layers_[1].sprites_red[0].color.w, 0.15f, 1e-5f);
}

// The button's right edge is at 0.06 and the text is expected about 0.002 further on, with its
// vertical middle at the button's, (0.02 + 0.09) / 2 = 0.055. Bounds are in pixels, hence the
// divisions by the screen size.
TEST_F(DrawnTexts, TheBannerTextSitsRightOfTheRewindButton) {
    game::game_data_t data;
    data.play_button_rects_.rewind = {0.02f, 0.02f, 0.06f, 0.09f};
    game::ns_game_texts::AddUnlockBannerText(data, mutator_, U"AB", 1, 0.8f, 0.3f, 0.5f);
    ASSERT_EQ(frame_.layers_[1].texts.size(), 1u);
    gfx::TextDrawItem const& t = frame_.layers_[1].texts[0];
    EXPECT_FLOAT_EQ(t.alpha, 0.5f);
    EXPECT_NEAR(t.bounds.x / 1280.0f, 0.062f, 0.002f);
    float const middle = 0.5f * (t.bounds.y + t.bounds.w) / 720.0f;
    EXPECT_NEAR(middle, 0.055f, 0.015f);
}

// The blink repeats every 2 s: full on even seconds, half on odd ones, linear between. At 10.5 s
// it is 0.75, so the text has 0.8 * 0.75 = 0.6.
TEST_F(DrawnTexts, TapToContinueBlinksBetweenHalfAndFullAlpha) {
    for (auto const& [now, blink] : {std::pair{10.0f, 1.0f}, {10.5f, 0.75f}, {11.0f, 0.5f}, {11.5f, 0.75f}}) {
        for (auto& layer : frame_.layers_)
            layer.Clear();
        auto frame = session_.Frame(now);
        game::ns_game_texts::DrawTapToContinue(frame->info, mutator_, 0.8f);
        ASSERT_EQ(frame_.layers_[1].texts.size(), 1u);
        EXPECT_NEAR(frame_.layers_[1].texts[0].alpha, 0.8f * blink, 1e-5f) << now;
        EXPECT_GT(frame_.layers_[1].texts[0].bounds.y, 0.0f);
        EXPECT_LT(frame_.layers_[1].texts[0].bounds.w, 720.0f);  // on screen
    }
}

// This text is not drawn at once but queued as a renderer in the session's state, so the test
// looks there. It starts 0.004 right of the button's edge, and a text 0.045 high centred on a
// button 0.07 high starts at 0.02 + 0.0125 = 0.0325. The 2000 passed in is in milliseconds and
// comes out as 2 s.
TEST_F(DrawnTexts, TheUpperLeftTextStartsBesideTheParticipantsButtonAndFadesInOverItsLife) {
    session_.context().game_data_.play_button_rects_.participants = {0.02f, 0.02f, 0.06f, 0.09f};
    auto frame = session_.Frame(3.0f);
    game::ns_game_texts::AddUpperLeftText(frame->info, frame->mutator, U"AB", 2000);
    auto const& renderers = session_.state().simple_renderers_;
    ASSERT_EQ(renderers.size(), 1u);
    auto const& text = *renderers[0].text_;
    EXPECT_FLOAT_EQ(text.positions.first.x, 0.064f);
    EXPECT_FLOAT_EQ(text.positions.first.y, 0.02f + 0.5f * (0.07f - 0.045f));
    EXPECT_EQ(text.fade, (std::pair<float, float>{1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(text.duration, 2.0f);
}

TEST(PlayButtonsRender, ControllerGlyphsGoUnderTheButtonsAKeyReaches) {
    for (auto const& [texture, glyph] :
         {std::pair{"icon_play_r", "action_right_r"}, {"icon_rewind_r", "action_up_r"},
          {"icon_minimap_r", "dpad_right_r"}, {"icon_inventory_r", "dpad_down_r"}, {"icon_replay_pause_r", "action_down_r"},
          {"perspective_original_r", "dpad_left_r"}, {"icon_replay_speed_025_r", "dpad_up_r"}})
        EXPECT_EQ(game::ControllerGlyphFor(texture), std::optional<std::string_view>(glyph)) << texture;
    for (char const* texture : {"icon_save_r", "icon_help_r", "icon_settings_r", "icon_zen_r", "icon_dice_r",
                                "icon_skis_one_tip_r", "empty_black_r"})
        EXPECT_FALSE(game::ControllerGlyphFor(texture)) << texture;
}

// The alpha has come down to 0.4 by a count of 5 and stays there: 12 gives no less.
TEST(PlayButtonsRender, TheSteeringMarkersFadeWithTheSessionsStarted) {
    EXPECT_FLOAT_EQ(game::MarkerStartsAlpha(0), 1.0f);
    EXPECT_FLOAT_EQ(game::MarkerStartsAlpha(5), 0.4f);
    EXPECT_FLOAT_EQ(game::MarkerStartsAlpha(12), 0.4f);
}

}  // namespace

namespace {

// After a crash the rider lies still until a tap: the play buttons' layers say so from 1 s after the
// crash (fully from 2 s) while the crash's popup is open, and no longer once the tap has closed it.
TEST_F(DrawnTexts, TheCrashPopupAsksForATapUntilItCloses) {
    using game::EEvent;
    // The prompt's ramp counts from the crash, not from the popup 0.02 s later: at 11.5 s that is
    // 1.5 s and an alpha of 0.5, where the popup's time would give 0.48 and miss the tolerance.
    session_.history().PushEmpty(EEvent::Crash, 10.0f);
    game::GameEvent popup;
    game::MakeEventPopup(popup, 0, game::ns_popup::kGameOver, "", 10.02f);
    session_.history().PushEvent(std::move(popup));
    game::PlayButtonsState const state{};
    struct case_t {
        float now;
        float alpha;  // of the prompt before its blink; 0: none drawn
    };
    for (case_t const c : {case_t{10.5f, 0.0f}, {11.5f, 0.5f}, {13.0f, 1.0f}}) {
        for (auto& layer : frame_.layers_)
            layer.Clear();
        auto frame = session_.Frame(c.now);
        game::DrawPlayButtons(frame->info, mutator_, state);
        // With the blink, 0.5 * 0.75 = 0.375 is expected at 11.5 s and 1 * 0.5 = 0.5 at 13 s.
        float const blink = math::remap_clamped(std::abs(1.0f - std::fmod(c.now, 2.0f)), 0.0f, 1.0f, 0.5f, 1.0f);
        // Before the ramp begins no text is added at all, not even one with alpha 0, so there is
        // no item to look at.
        if (c.alpha == 0.0f) {
            EXPECT_TRUE(frame_.layers_[1].texts.empty()) << c.now;
            continue;
        }
        ASSERT_EQ(frame_.layers_[1].texts.size(), 1u) << c.now;
        EXPECT_NEAR(frame_.layers_[1].texts[0].alpha, c.alpha * blink, 1e-4f) << c.now;
    }
    session_.history().PushEmpty(EEvent::PopupClosed, 13.5f);
    session_.history().PushEmpty(EEvent::Restart, 13.5f);
    for (auto& layer : frame_.layers_)
        layer.Clear();
    // At 14 s the crash is 4 s old and the blink is at its full value, so a popup still open would
    // show the prompt at alpha 1. Its absence comes from the events at 13.5 s.
    auto frame = session_.Frame(14.0f);
    game::DrawPlayButtons(frame->info, mutator_, state);
    EXPECT_TRUE(frame_.layers_[1].texts.empty());
}

}  // namespace
