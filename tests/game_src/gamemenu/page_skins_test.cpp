// The skins page: the grid, the hue cycle, what a press on the worn and on another outfit does, and
// the turning previews' cameras and lights.

#include "game_src/gamemenu/page_skins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game_src/gamemenu/gamemenu_fixture.h"
#include "game_src/gamemenu/gamemenu_state.h"
#include "game_src/saves/preferences_local.h"
#include "math_src/camera.h"

namespace {

using game::ns_gamemenu::NextCharacterHue;
using game::ns_gamemenu::SkinsButtonRect;
using game::ns_gamemenu::SkinsPreviewCamera;
using game::ns_gamemenu::SkinsPreviewLight;
using game::ns_gamemenu::SkinsState;
using kestel::einput_phase;

// Rows of five at the same centres on every screen; a button is a square in pixels, 0.24 screen
// heights high where its column is wide enough (landscape), else as wide as the column lets it be
// (portrait), so that neighbours never overlap.
TEST(SkinsGrid, RowsOfFiveWithTheirColumnCentresAndNeighboursApart) {
    struct case_t {
        char const* name;
        math::Vec2<float> screen;
        float fill;
        float side_px;  // expected side in pixels
    };
    case_t const cases[] = {
        {"landscape", {1280.0f, 720.0f}, 0.92f, 0.24f * 720.0f},
        {"portrait", {720.0f, 1280.0f}, 0.92f, 0.92f * 0.19f * 720.0f},
        {"portrait, no fill read", {720.0f, 1280.0f}, 0.0f, 0.19f * 720.0f},
        {"portrait, fill above 1", {720.0f, 1280.0f}, 3.0f, 0.19f * 720.0f},
    };
    float const centres[] = {0.12f, 0.31f, 0.50f, 0.69f, 0.88f};
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t n = 0; n < 10; ++n) {
            math::Rect<float> const r = SkinsButtonRect(n, c.screen, c.fill);
            EXPECT_NEAR(0.5f * (r.x0 + r.x1), centres[n % 5], 1e-5f) << n;
            EXPECT_NEAR(0.5f * (r.y0 + r.y1), n < 5 ? 0.26f : 0.66f, 1e-5f) << n;
            EXPECT_NEAR((r.x1 - r.x0) * c.screen.x, c.side_px, 1e-2f) << n;
            EXPECT_NEAR((r.y1 - r.y0) * c.screen.y, c.side_px, 1e-2f) << n;
            if (n % 5 != 0) {
                math::Rect<float> const left = SkinsButtonRect(n - 1, c.screen, c.fill);
                EXPECT_LE(left.x1, r.x0 + 1e-6f) << n;
            }
        }
    }
    // A screen of no size reads as one pixel each way rather than dividing by zero.
    math::Rect<float> const r = SkinsButtonRect(0, {0.0f, 0.0f}, 0.92f);
    EXPECT_TRUE(std::isfinite(r.x0) && std::isfinite(r.x1) && std::isfinite(r.y0) && std::isfinite(r.y1));
}

TEST(SkinsGrid, TheHueStepsToTheEntryAfterTheNearest) {
    struct Case {
        float current;
        float next;
    };
    Case const cases[] = {{0.0f, 0.25f}, {0.25f, 0.5f}, {0.5f, 0.75f},
                          {0.75f, 0.0f}, {0.3f, 0.5f},  {-0.4f, 0.25f}};
    for (Case const& c : cases)
        EXPECT_FLOAT_EQ(NextCharacterHue(c.current), c.next) << c.current;
}

float Length(math::Vec3<float> v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The camera circles the focus 16 m away, 1.26 rad from the vertical, upright and centred on it; a
// near and far pair that is no usable range (missing, equal, reversed) falls back to 10 and 60.
TEST(SkinsPreview, TheCameraCirclesTheFocusAndNeverGetsAnEmptyDepthRange) {
    struct Case {
        math::Vec2<float> near_far;
        math::Vec2<float> expected;
    };
    Case const cases[] = {{{0.0f, 0.0f}, {10.0f, 60.0f}},
                          {{20.0f, 20.0f}, {10.0f, 60.0f}},
                          {{30.0f, 12.0f}, {10.0f, 60.0f}},
                          {{-1.0f, 30.0f}, {10.0f, 60.0f}},
                          {{12.0f, 20.0f}, {12.0f, 20.0f}}};
    math::Vec3<float> const focus{1.0f, -2.0f, 0.5f};
    for (Case const& c : cases) {
        math::Camera const camera = SkinsPreviewCamera(3, false, 2.0f, focus, c.near_far, {160.0f, 160.0f});
        EXPECT_EQ(camera.near_far.x, c.expected.x) << c.near_far.x << " " << c.near_far.y;
        EXPECT_EQ(camera.near_far.y, c.expected.y);
        math::Vec3<float> const d = camera.eye - focus;
        EXPECT_NEAR(Length(d), 16.0f, 1e-3f);
        EXPECT_NEAR(d.z, 16.0f * std::cos(1.26f), 1e-3f);
        math::Vec2<float> const centre = camera.WorldToScreen(focus);
        EXPECT_NEAR(centre.x, 0.5f, 1e-4f);
        EXPECT_NEAR(centre.y, 0.5f, 1e-4f);
        // Upright: a point above the focus is drawn above the centre.
        EXPECT_LT(camera.WorldToScreen(focus + math::Vec3<float>{0.0f, 0.0f, 1.0f}).y, 0.5f);
    }
}

// Model i starts turned by 0.25 i; the worn one turns 2.5 rad a second, the others 1.
TEST(SkinsPreview, TheWornOutfitTurnsFasterThanTheOthers) {
    auto const heading = [](std::size_t i, bool selected, float t) {
        math::Vec3<float> const eye = SkinsPreviewCamera(i, selected, t, {}, {10, 60}, {100, 100}).eye;
        return std::atan2(eye.y, eye.x);
    };
    EXPECT_NEAR(heading(0, false, 0.0f), 0.0f, 1e-5f);
    EXPECT_NEAR(heading(2, false, 0.0f), 0.5f, 1e-5f);
    EXPECT_NEAR(heading(0, false, 0.4f), 0.4f, 1e-5f);
    EXPECT_NEAR(heading(0, true, 0.4f), 1.0f, 1e-5f);
}

// The light comes from 46.5 degrees above the horizon and circles against the turn; the second light
// lies in the ground plane opposite it.
TEST(SkinsPreview, TheLightIsAUnitDirectionWithItsOppositeInTheGroundPlane) {
    for (float const t : {0.0f, 0.7f, 3.1f}) {
        auto const light = SkinsPreviewLight(1, false, t, 0.25f);
        EXPECT_NEAR(Length(light.sun), 1.0f, 1e-5f);
        EXPECT_NEAR(light.sun.z, 14.496719f / 20.0f, 1e-5f);
        EXPECT_NEAR(Length(light.second), 1.0f, 1e-5f);
        EXPECT_EQ(light.second.z, 0.0f);
        EXPECT_LT(light.sun.x * light.second.x + light.sun.y * light.second.y, 0.0f);
    }
    // At t = 0 the light stands at the model's turn plus a quarter circle (random turn 0.25).
    auto const light = SkinsPreviewLight(0, false, 0.0f, 0.25f);
    EXPECT_NEAR(std::atan2(light.sun.y, light.sun.x), 3.14159265f / 2.0f, 1e-5f);
}

class SkinsPage : public ::testing::Test {
protected:
    SkinsPage() {
        Prefs().SetInt("character_model_idx", 0);
        Prefs().SetString("character_color_hue", "");
        m_.OpenMenu(0.0f);
        m_.ShowPage(0.0f, 12);
        m_.RunUntil(1.0f);
    }
    game::PreferencesLocal& Prefs() { return m_.session().context().preferences_; }
    SkinsState const& State() {
        auto const& s = m_.handler().State();
        return boost::any_cast<SkinsState const&>(s.states_.at(s.Find("skins")));
    }
    std::vector<std::string> TapButton(std::size_t i, math::Vec2<float> offset = {}) {
        math::Rect<float> const r = State().buttons_.at(i).rect;
        math::Vec2<float> const p{0.5f * (r.x0 + r.x1) + offset.x, 0.5f * (r.y0 + r.y1) + offset.y};
        m_.Update(m_.last_time() + 0.02f, test::MenuFixture::TouchAt(p, einput_phase::began));
        auto sounds = m_.Sounds();
        m_.Update(m_.last_time() + 0.02f);
        return sounds;
    }

    test::MenuFixture m_;
};

TEST_F(SkinsPage, TheWornOutfitStepsItsHueAndAnotherIsPutOn) {
    ASSERT_GE(State().buttons_.size(), 2u);
    EXPECT_TRUE(State().models_.at(0).selected);
    EXPECT_EQ(TapButton(0), std::vector<std::string>{"menu_click1"});
    EXPECT_EQ(Prefs().GetString("character_color_hue", ""), "0.250000");
    EXPECT_EQ(Prefs().GetUInt("character_model_idx", 99), 0u);
    TapButton(0);
    EXPECT_EQ(Prefs().GetString("character_color_hue", ""), "0.500000");

    std::uint8_t const other = State().models_.at(1).cmodel_index;
    EXPECT_EQ(TapButton(1), std::vector<std::string>{"menu_click0"});
    EXPECT_EQ(Prefs().GetUInt("character_model_idx", 99), other);
    EXPECT_TRUE(State().models_.at(1).selected);
    EXPECT_FLOAT_EQ(State().models_.at(1).scale, 0.45f);
}

TEST_F(SkinsPage, APressJustOutsideAButtonCountsOnlyWithinAHundredth) {
    float const half_w = 0.5f * (State().buttons_.at(0).rect.x1 - State().buttons_.at(0).rect.x0);
    EXPECT_TRUE(TapButton(2, {-(half_w + 0.011f), 0.0f}).empty());
    EXPECT_EQ(TapButton(2, {-(half_w + 0.009f), 0.0f}), std::vector<std::string>{"menu_click0"});
}

}  // namespace
