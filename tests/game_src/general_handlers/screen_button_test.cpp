/*
 * Checks the geometry behind the on-screen buttons without a window or a session. Two button
 * rectangles in screen fractions go through the hit tests, first for the nearest centre and the
 * distance, then for the cut-off that turns a distance into a hit. The later tests cover helpers
 * that share no state with them: growing a rectangle point by point, picking a texture by aspect
 * ratio and placing the play buttons for a screen shape.
 */
#include "game_src/general_handlers/playbuttons/screen_button.h"
#include "game_src/gamemenu/menu_services.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// The centres are (0.15, 0.15) and (0.55, 0.15); the expected indices below depend on this order.
std::vector<game::ScreenButton> TwoButtons() {
    return {game::MakeScreenButton({0.1f, 0.1f, 0.2f, 0.2f}, "a_r", {1, 1, 1, 1}, {}),
            game::MakeScreenButton({0.5f, 0.1f, 0.6f, 0.2f}, "b_r", {1, 1, 1, 1}, {})};
}

TEST(ScreenButton, APointIsMatchedToTheButtonWithTheNearestCentreAndItsRectangleDistance) {
    auto const buttons = TwoButtons();
    struct case_t {
        math::Vec2<float> point;
        std::size_t index;
        float distance;
    };
    // The distance is 0 inside the rectangle and on its edge. For (0.5, 0.3) the second centre is
    // nearer, x lies on that rectangle's left edge and y is 0.3 - 0.2 = 0.1 below it.
    for (case_t const c : {case_t{{0.15f, 0.15f}, 0, 0.0f}, case_t{{0.2f, 0.15f}, 0, 0.0f},
                           case_t{{0.25f, 0.15f}, 0, 0.05f}, case_t{{0.5f, 0.3f}, 1, 0.1f},
                           case_t{{0.55f, 0.25f}, 1, 0.05f}}) {
        auto const hit = game::HitTestButtons(buttons, c.point);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->index, c.index) << c.point.x << "," << c.point.y;
        EXPECT_NEAR(hit->distance, c.distance, 1e-6f) << c.point.x << "," << c.point.y;
    }
    EXPECT_FALSE(game::HitTestButtons({}, {0.5f, 0.5f}));
}

TEST(ScreenButton, AHitNeedsTheRectangleWithinEightHundredthsOfTheScreen) {
    auto const buttons = TwoButtons();
    EXPECT_EQ(game::ButtonHitAt(buttons, {0.27f, 0.15f}), std::optional<std::size_t>(0));
    // 0.29 - 0.2 = 0.09 is over the limit of 0.08, while the 0.07 of the point before is within
    // it.
    EXPECT_FALSE(game::ButtonHitAt(buttons, {0.15f, 0.29f}));
    EXPECT_FALSE(game::ButtonHitAt(buttons, {0.35f, 0.5f}));
}

TEST(ScreenButton, EqualCentresPickTheFirstButtonAndTheTextureLookupTheFirstOfItsName) {
    std::vector<game::ScreenButton> buttons = TwoButtons();
    buttons.push_back(game::MakeScreenButton({0.1f, 0.1f, 0.2f, 0.2f}, "a_r", {1, 1, 1, 0.5f}, {}));
    EXPECT_EQ(game::HitTestButtons(buttons, {0.12f, 0.12f})->index, 0u);
    // The pointer refers into the vector, so it holds only until the vector grows; the push_back
    // has to come first.
    EXPECT_EQ(game::FindButtonByTexture(buttons, "a_r"), &buttons[0]);
    EXPECT_EQ(game::FindButtonByTexture(buttons, "c_r"), nullptr);
}

TEST(ScreenButton, ExpandRectStartsFromTheFirstPointOfAnEmptyRectangle) {
    using game::ns_gamemenu::ExpandRect;
    math::Rect<float> r = ExpandRect(game::ns_gamemenu::kEmptyRect, {0.3f, 0.4f});
    EXPECT_EQ(r, (math::Rect<float>{0.3f, 0.4f, 0.3f, 0.4f}));
    r = ExpandRect(r, {0.1f, 0.6f});
    EXPECT_EQ(r, (math::Rect<float>{0.1f, 0.4f, 0.3f, 0.6f}));
    EXPECT_EQ(ExpandRect(r, {0.2f, 0.5f}), r);
}

TEST(ScreenButton, TheRoundedBoxIsTheOneWhoseRatioIsClosest) {
    std::array<game::ns_gamemenu::AspectTexture, 3> const choices = {{{2.0f, "two"}, {4.0f, "four"}, {8.0f, "eight"}}};
    using game::ns_gamemenu::PickClosestAspectTexture;
    EXPECT_EQ(PickClosestAspectTexture(choices, 0.5f), "two");
    // The gap is a plain difference: 3 is 1 away from both 2 and 4. At 3.1 the gaps are 1.1 and
    // 0.9, so "four" wins.
    EXPECT_EQ(PickClosestAspectTexture(choices, 3.0f), "two");  // a tie: the first
    EXPECT_EQ(PickClosestAspectTexture(choices, 3.1f), "four");
    EXPECT_EQ(PickClosestAspectTexture(choices, 40.0f), "eight");
    EXPECT_EQ(PickClosestAspectTexture({}, 1.0f), "");
}

TEST(ScreenButton, PositionsMirrorTheRightSideAndSizeByScreenShape) {
    for (float const aspect : {0.5625f, 1.5f, 1.78f, 2.16f}) {
        game::play_button_positions_t const p = game::GetPlayButtonsPositions(aspect, false);
        // The first two aspects take the tablet sizes, 1.78 and 2.16 the others.
        bool const tablet = aspect < 1.55f;
        EXPECT_FLOAT_EQ(p.pole_right.x, 1.0f - p.pole_left.x);
        EXPECT_FLOAT_EQ(p.pole_right.y, p.pole_left.y);
        EXPECT_FLOAT_EQ(p.weapon_right.x, 1.0f - p.weapon_left.x);
        EXPECT_FLOAT_EQ(p.pole_size, tablet ? 0.13f : 0.14f);
        EXPECT_FLOAT_EQ(p.weapon_size, tablet ? 0.1f : 0.11f);
        EXPECT_FLOAT_EQ(p.zone_y1, 0.2f);
        // Tuned so that a thumb reaches them: in the lower half, towards the sides.
        EXPECT_GT(p.pole_left.y, 0.5f) << aspect;
        EXPECT_LT(p.pole_left.y, 0.95f) << aspect;
        EXPECT_LT(p.pole_left.x, 0.3f) << aspect;
    }
    game::play_button_positions_t const w = game::GetPlayButtonsPositions(1.78f, true);
    EXPECT_FLOAT_EQ(w.zone_y1, 0.5f * (w.pole_left.y + w.weapon_left.y));
}

}  // namespace
