// The controller help: which labels light for the controller's state, where the picture sits, and
// the page building its labels only while it shows.

#include "game_src/gamemenu/page_joypad_help.h"

#include <gtest/gtest.h>

#include "game_src/gamemenu/gamemenu_fixture.h"
#include "game_src/gamemenu/gamemenu_state.h"
#include "kestel_src/input_state.h"
#include "misc_src/live_file.h"

namespace {

using game::ns_gamemenu::JoypadHelpState;
using kestel::einput_phase;
namespace keys = kestel::keys;
namespace axis = kestel::axis;

// Row numbers of the label table (0-based).
constexpr std::size_t kTurnLeft = 2, kRideLift = 11, kJumpTricks = 12, kPushLeft = 13;

// Compares the full list of lit labels, not just the expected ones, so a case also fails when an
// additional label lights up.
TEST(JoypadHelp, LightsTheLabelsOfTheControlsInUse) {
    struct case_t {
        char const* name;
        kestel::input_state input;
        std::vector<std::size_t> lit;
    };
    // Sets the phase of one key and leaves the rest of the input at its defaults.
    auto key = [](std::uint8_t k, einput_phase p) {
        kestel::input_state in;
        in.key_phase[k] = p;
        return in;
    };
    auto axes = [](std::size_t a, float v, std::size_t b = 0, float w = 0.0f) {
        kestel::input_state in;
        in.axes[a] = v;
        // When b is 0 this writes axes[0] back to itself, so a value just set through a = 0 is not
        // overwritten by the default w. It also means that axis 0 can only be passed as a.
        in.axes[b] = b ? w : in.axes[b];
        return in;
    };
    // A button lights its label while held, not in the frame it goes down. The trigger must exceed
    // 0.1: exactly 0.1 stays dark and 0.11 lights. With both stick axes at 0.1 the deflection is
    // about 0.14, still inside the dead zone.
    std::vector<case_t> const cases = {
        {"nothing", {}, {}},
        {"bottom face button held", key(keys::pad_a, einput_phase::held), {kRideLift}},
        {"bottom face button just down", key(keys::pad_a, einput_phase::began), {}},
        {"left stick pushed in", key(keys::pad_left_stick, einput_phase::held), {kPushLeft}},
        {"trigger at 0.1", axes(axis::left_trigger, 0.1f), {}},
        {"trigger at 0.11", axes(axis::left_trigger, 0.11f), {kTurnLeft}},
        {"stick inside the dead zone", axes(axis::left_x, 0.1f, axis::left_y, 0.1f), {}},
        {"right stick past the dead zone", axes(axis::right_y, -0.5f), {kJumpTricks}},
    };
    for (case_t const& c : cases) {
        std::array<bool, 14> const active = game::ns_gamemenu::JoypadHelpActive(c.input);
        std::vector<std::size_t> lit;
        for (std::size_t i = 0; i < active.size(); ++i)
            if (active[i])
                lit.push_back(i);
        EXPECT_EQ(lit, c.lit) << c.name;
    }
}

TEST(JoypadHelp, ThePictureIsASquareOfTheLongerSide) {
    struct case_t {
        math::Vec2<float> screen;
        float s;
        math::Rect<float> expected;
    };
    // The side is 0.6 of the longer screen side, expressed as a fraction of each axis. On 1600 x
    // 800 that is 960 pixels, or 0.6 of the width but 1.2 of the height, so y runs from -0.1 to
    // 1.1 and leaves the screen. On 720 x 1280 the picture is 768 pixels, about 1.07 of the width,
    // and the second argument shifts it 0.1 to the right.
    case_t const cases[] = {
        {{800, 800}, 0.0f, {0.2f, 0.2f, 0.8f, 0.8f}},
        {{1600, 800}, 0.0f, {0.2f, -0.1f, 0.8f, 1.1f}},
        {{720, 1280}, 0.1f, {0.5f - 0.3f * 1280 / 720 + 0.1f, 0.2f, 0.5f + 0.3f * 1280 / 720 + 0.1f, 0.8f}},
    };
    for (case_t const& c : cases) {
        math::Rect<float> const r = game::ns_gamemenu::JoypadHelpPicture(c.screen, c.s);
        EXPECT_NEAR(r.x0, c.expected.x0, 1e-5f);
        EXPECT_NEAR(r.y0, c.expected.y0, 1e-5f);
        EXPECT_NEAR(r.x1, c.expected.x1, 1e-5f);
        EXPECT_NEAR(r.y1, c.expected.y1, 1e-5f);
    }
}

TEST(JoypadHelp, BuildsItsLabelsOnlyWhileTheLabelsShow) {
    test::MenuFixture m;
    m.OpenMenu(0.0f);
    m.RunUntil(1.0f);
    // Fetches the state anew at each call, so the checks before and after the page shows do not
    // share an old reference.
    auto const state = [&]() -> JoypadHelpState const& {
        auto const& s = m.handler().State();
        return boost::any_cast<JoypadHelpState const&>(s.states_.at(s.Find("joypad_help")));
    };
    // The menu has been open for a second on another page, and that alone must not build the
    // labels.
    EXPECT_TRUE(state().labels_.empty());
    m.ShowPage(1.0f, 5);
    m.RunUntil(1.5f);
    kestel::input_state in = test::MenuFixture::Key(keys::pad_a, einput_phase::held);
    in.joypad_kind = kestel::ejoypad_kind::PlayStation;
    m.Update(1.52f, in);
    // Stops the test on a wrong count, since the lines below index up to label 13.
    ASSERT_EQ(state().labels_.size(), 14u);
    EXPECT_EQ(state().labels_[4].text, U"Camera Front/Behind");
    EXPECT_EQ(state().labels_[13].text, U"Push Left = Zoom");
    EXPECT_TRUE(state().labels_[kRideLift].active);
    EXPECT_TRUE(state().joypad_connected_);
    m.Draw(1.52f);
    // Every label sits where the shipped table puts it, not at the picture's corner.
    for (auto const& label : state().labels_)
        EXPECT_GT(label.anchor.x, 0.0f);
}

// The shipped tables define every key the four pages read.
TEST(JoypadHelp, TheHelpPagesReadOnlyDefinedKeys) {
    // Each page is drawn as well as updated, so that keys read only while drawing are looked up
    // too.
    test::MenuFixture m;
    m.OpenMenu(0.0f);
    for (std::uint8_t const page : {1, 4, 5, 6}) {
        m.ShowPage(m.last_time() + 0.02f, page);
        m.RunUntil(m.last_time() + 0.5f);
        m.Draw(m.last_time());
    }
    // The list of missing keys does not belong to this fixture, so the prefixes limit the check to
    // the keys of these pages.
    for (std::string const& key : misc::live_file::missing_keys())
        EXPECT_FALSE(key.starts_with("help.") || key.starts_with("credits.") || key.starts_with("joypad_help."))
            << key;
}

}  // namespace
