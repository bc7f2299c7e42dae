// The menu buttons' press rule: how far outside a button a release still presses it, which of two
// buttons a point reaches, and the fade window the pages share.

#include "game_src/gamemenu/menu_button.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "game_src/session_fixture.h"
#include "kestel_src/input_state.h"

namespace {

using game::ns_gamemenu::MenuButton;
using kestel::einput_phase;

struct Pressing : ::testing::Test {
    // Two buttons side by side with a gap of 0.3 between them.
    std::vector<MenuButton> buttons{
        game::ns_gamemenu::MakeButtonRecordWithState({0.2f, 0.4f, 0.3f, 0.5f}, U"left", {1, 1, 1, 1},
                                                     [this](auto const&, auto&) { fired.push_back(0); }),
        game::ns_gamemenu::MakeButtonRecordWithState({0.6f, 0.4f, 0.7f, 0.5f}, U"right", {1, 1, 1, 1},
                                                     [this](auto const&, auto&) { fired.push_back(1); }),
    };
    std::vector<int> fired;
    float fire_time = -1.0f;
    std::optional<math::Rect<float>> fired_rect;
    std::optional<math::Rect<float>> held_rect;
    test::SessionFixture session;

    bool Press(kestel::touch_t const* touch, math::Vec2<float> cursor, std::uint8_t click) {
        auto const frame = session.Frame(1.0f);
        return game::ns_gamemenu::HandleButtonPresses(
            frame->info, frame->mutator, touch, cursor, click, buttons, 1.0f,
            {.fire_time = fire_time, .fired = fired_rect, .held = held_rect});
    }
    static kestel::touch_t Touch(math::Vec2<float> at, einput_phase phase) {
        kestel::touch_t t;
        t.pos = at;
        t.start_pos = at;
        t.phase = phase;
        return t;
    }
};

// A release 0.04 outside an edge of a button presses it, 0.06 outside does not, by touch and by the
// controller's cursor alike.
TEST_F(Pressing, AReleaseWithinTheMarginOfAButtonPressesIt) {
    struct Case {
        math::Vec2<float> at;
        std::optional<int> pressed;
    };
    Case const cases[] = {
        {{0.34f, 0.45f}, 0}, {{0.36f, 0.45f}, {}}, {{0.16f, 0.45f}, 0}, {{0.14f, 0.45f}, {}},
        {{0.25f, 0.36f}, 0}, {{0.25f, 0.34f}, {}}, {{0.25f, 0.54f}, 0}, {{0.25f, 0.56f}, {}},
        {{0.56f, 0.45f}, 1}, {{0.54f, 0.45f}, {}}, {{0.65f, 0.45f}, 1}, {{0.25f, 0.45f}, 0},
    };
    for (Case const& c : cases) {
        for (bool const by_cursor : {false, true}) {
            fired.clear();
            kestel::touch_t const t = Touch(c.at, einput_phase::ended);
            bool const result = by_cursor ? Press(nullptr, c.at, 4) : Press(&t, {0.5f, 0.95f}, 0);
            EXPECT_EQ(result, c.pressed.has_value()) << c.at.x << " " << c.at.y << " cursor " << by_cursor;
            EXPECT_EQ(fired, c.pressed ? std::vector<int>{*c.pressed} : std::vector<int>{})
                << c.at.x << " " << c.at.y << " cursor " << by_cursor;
            if (c.pressed) {
                EXPECT_EQ(fired_rect, buttons[static_cast<std::size_t>(*c.pressed)].rect);
                EXPECT_FLOAT_EQ(fire_time, 1.0f);
            } else {
                EXPECT_FALSE(fired_rect.has_value());
            }
        }
    }
}

// A touch that went down far from every button presses nothing where it comes up; a held touch marks
// the button it went down on; with no buttons nothing changes.
TEST_F(Pressing, TheStartOfATouchMustReachAButtonToo) {
    kestel::touch_t t = Touch({0.25f, 0.45f}, einput_phase::ended);
    t.start_pos = {0.25f, 0.9f};
    EXPECT_FALSE(Press(&t, {0.5f, 0.95f}, 0));
    EXPECT_TRUE(fired.empty());

    t = Touch({0.45f, 0.9f}, einput_phase::held);
    t.start_pos = {0.68f, 0.45f};
    EXPECT_FALSE(Press(&t, {0.5f, 0.95f}, 0));
    EXPECT_EQ(held_rect, buttons[1].rect);

    buttons.clear();
    held_rect = math::Rect<float>{0, 0, 1, 1};
    EXPECT_FALSE(Press(&t, {0.5f, 0.95f}, 4));
    EXPECT_EQ(held_rect, (math::Rect<float>{0, 0, 1, 1}));
}

TEST_F(Pressing, OfTwoEquallyNearCentresTheEarlierButtonWins) {
    // Two buttons that share an edge; a point on it is as near to both centres.
    buttons[0].rect = {0.25f, 0.25f, 0.5f, 0.5f};
    buttons[1].rect = {0.5f, 0.25f, 0.75f, 0.5f};
    EXPECT_EQ(game::ns_gamemenu::MenuButtonInReach(buttons, {0.5f, 0.375f}), 0u);
    kestel::touch_t const t = Touch({0.5f, 0.375f}, einput_phase::ended);
    EXPECT_TRUE(Press(&t, {0.5f, 0.95f}, 0));
    EXPECT_EQ(fired, std::vector<int>{0});
    std::swap(buttons[0], buttons[1]);
    fired.clear();
    EXPECT_TRUE(Press(&t, {0.5f, 0.95f}, 0));
    EXPECT_EQ(fired, std::vector<int>{1});
}

TEST(FadeInOut, RisesHoldsAndFallsSmoothly) {
    struct Case {
        float t;
        float expected;
    };
    Case const cases[] = {{0.0f, 0.0f}, {0.1f, 0.0f},  {0.15f, 0.5f}, {0.2f, 1.0f},  {0.5f, 1.0f},
                          {0.8f, 1.0f}, {0.85f, 0.5f}, {0.9f, 0.0f},  {0.95f, 0.0f}, {2.0f, 0.0f}};
    for (Case const& c : cases)
        EXPECT_NEAR(game::ns_gamemenu::FadeInOut(c.t, 0.1f, 0.9f, 0.1f), c.expected, 1e-5f) << c.t;
    // Overlapping windows: the rise wins.
    EXPECT_NEAR(game::ns_gamemenu::FadeInOut(0.18f, 0.1f, 0.25f, 0.1f), 0.896f, 1e-5f);
}

}  // namespace
