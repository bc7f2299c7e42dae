// The in-game instructions: which control applies when, how attempts count, and a new player taught
// control by control: the first prompt, its progress, its completion stored as a preference, the
// next control, and the prompt withdrawn (once) when a lift ride starts; the same on a controller,
// whose prompts name its buttons.

#include "game_src/general_handlers/ingame_instructions_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/handler_fixture.h"
#include "game_src/input/player_input.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/session/session_info.h"
#include "kestel_src/input_state.h"
#include "kestel_src/inputdevices.h"

namespace {

using game::EEvent;
using game::tutorial_context_t;
namespace tut = game::ns_tutorial;

TEST(IngameInstructions, EachControlAppliesOnlyInItsSituation) {
    tutorial_context_t const riding{.riding = true, .speed_ratio = 0.1f};
    tutorial_context_t fast = riding;
    fast.speed_ratio = 0.5f;
    tutorial_context_t tricks{.challenge = true, .trick_challenge = true, .speed_ratio = 0.5f, .mountain_level = 12};
    tutorial_context_t level_8 = riding;
    level_8.mountain_level = 8;
    tutorial_context_t switch_twin = fast;
    switch_twin.riding_switch = true;
    switch_twin.sport = 2;
    tutorial_context_t menu = riding;
    menu.menu_open = true;
    tutorial_context_t no_perspective = riding;
    no_perspective.perspective = false;
    struct case_t {
        std::uint8_t id;
        tutorial_context_t ctx;
        bool applies;
    };
    std::vector<case_t> const cases = {
        {tut::kGetSpeed, riding, true},
        {tut::kGetSpeed, tricks, false},            // a challenge runs
        {tut::kBrake, riding, false},               // too slow
        {tut::kBrake, fast, true},
        {tut::kRewind, menu, false},
        {tut::kRewind, riding, true},
        {tut::kJump, riding, false},                // mountain level 0
        {tut::kJump, level_8, true},
        {tut::kSharpTurn, fast, false},             // below level 18
        {tut::kSpin, tricks, true},
        {tut::kRoll, tricks, false},                // below level 14
        {tut::kFlip, fast, false},                  // no trick challenge
        {tut::kTurnBack, switch_twin, true},
        {tut::kTurnBack, fast, false},
        {tut::kTapReminder, riding, true},
        {tut::kTapReminder, fast, false},
        {tut::kZoom, level_8, true},
        {tut::kZoom, riding, false},
        {tut::kReverseTurn, riding, false},         // perspective on
        {tut::kReverseTurn, no_perspective, true},
        {tut::kMap, riding, true},
        {0, riding, false},
        {17, riding, false},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(game::IsTutorialStepApplicable(c.id, c.ctx), c.applies) << "control " << int{c.id};
}

// A tap on a pole as the player step reports it: steering begins (SteerOn), on the left side also
// SteerLeftOn.
void Tap(game::EventHistory& h, char side, float t) {
    h.PushEmpty(EEvent::SteerOn, t);
    if (side == 'L')
        h.PushEmpty(EEvent::SteerLeftOn, t);
}

// Taps after the prompt at t = 1.
std::uint64_t GetSpeedProgress(std::string const& taps) {
    game::EventHistory h;
    h.AdvanceFrame(1.0f);
    float t = 1.5f;
    for (char side : taps) {
        Tap(h, side, t);
        h.AdvanceFrame(t);
        t += 0.25f;
    }
    return game::TutorialStepProgress(tut::kGetSpeed, h, 1.0f, 0.5f, {}).progress;
}

TEST(IngameInstructions, GetSpeedCountsAlternatingTapsOnly) {
    struct case_t {
        std::string taps;
        std::uint64_t progress;
    };
    std::vector<case_t> const cases = {
        {"", 0}, {"R", 1}, {"RRRR", 1}, {"LLL", 1}, {"RL", 2}, {"RLRL", 4}, {"RRLL", 4}, {"RLRLRLRLRL", 10},
        {"RLRLRLRLRLRL", 12},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(GetSpeedProgress(c.taps), c.progress) << c.taps;
    // Taps before the prompt do not count.
    game::EventHistory h;
    Tap(h, 'R', 0.5f);
    Tap(h, 'L', 0.6f);
    h.AdvanceFrame(0.7f);
    EXPECT_EQ(game::TutorialStepProgress(tut::kGetSpeed, h, 1.0f, 0.5f, {}).progress, 0u);
}

TEST(IngameInstructions, EachControlCountsItsOwnEvents) {
    struct case_t {
        std::uint8_t id;
        std::vector<EEvent> events;
        std::uint64_t progress;
        std::uint64_t required;
    };
    std::vector<case_t> const cases = {
        {tut::kRewind, {EEvent::Restart}, 1, 1},
        {tut::kBrake, {EEvent::BrakeOn, EEvent::BrakeOff, EEvent::BrakeOn}, 1, 2},
        {tut::kJump, {EEvent::Jump, EEvent::Jump}, 2, 2},
        {tut::kSpin, {EEvent::SpinPos, EEvent::SpinPos, EEvent::SpinPos, EEvent::SpinPos}, 0, 1},  // 4 is not > 4
        {tut::kSpin, {EEvent::SpinNeg, EEvent::SpinNeg, EEvent::SpinNeg, EEvent::SpinNeg, EEvent::SpinNeg}, 1, 1},
        {tut::kSlap, {EEvent::PoleSwing, EEvent::PoleSwing}, 2, 3},
        {tut::kTurnBack, {EEvent::TurnBackFromSwitch}, 1, 1},
        {tut::kZoom, {EEvent::CameraZoomChanged}, 1, 3},
        {tut::kReverseTurn, {EEvent::SteerOn, EEvent::SteerOn, EEvent::SteerLeftOn, EEvent::SteerOn}, 3, 6},
    };
    for (case_t const& c : cases) {
        game::EventHistory h;
        h.AdvanceFrame(1.0f);
        float t = 1.1f;
        for (EEvent e : c.events) {
            h.PushEmpty(e, t);
            t += 0.1f;
        }
        h.AdvanceFrame(t);
        game::tutorial_progress_t const p = game::TutorialStepProgress(c.id, h, 1.0f, 0.5f, {});
        EXPECT_EQ(p.progress, c.progress) << "control " << int{c.id};
        EXPECT_EQ(p.required, c.required) << "control " << int{c.id};
    }
}

// A new player riding on a mountain, the menu closed at t = 0.
class NewPlayer : public test::HandlerFixture<game::IngameInstructionsHandler> {
public:
    NewPlayer() {
        session().context().immortal_.SetCurrentScene("testberg");
        auto& motion = session().immortal().players_[0].motion_;
        motion.surface_.height = motion.position_.z;  // on the ground
        motion.speed_ = 6.0f;                          // a fifth of the top speed
        session().context().game_data_.screen_size_ = {1280, 720};
        history().PushEmpty(EEvent::MenuClosed, 0.0f);
        // Nothing learned yet, whatever an earlier test stored.
        for (std::uint8_t id = 1; id <= 16; ++id) {
            std::string key(game::TutorialControlName(id));
            std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
            prefs().SetInt(key, 0);
        }
    }
    void SetSpeedRatio(float r) { session().immortal().players_[0].motion_.speed_ = 30.0f * r; }
    static std::uint8_t ControlOf(game::GameEvent const& e) { return game::TutorialControlOf(e); }
};

TEST(IngameInstructions, ANewPlayerIsTaughtControlByControl) {
    NewPlayer s;
    // No prompt during the first 3 s of play after the menu closed.
    EXPECT_TRUE(test::OfType(s.Update(2.9f), EEvent::InstructionShown).empty());
    auto shown = test::OfType(s.Update(3.1f), EEvent::InstructionShown);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(NewPlayer::ControlOf(shown[0]), tut::kGetSpeed);
    EXPECT_EQ(s.Sounds(), std::vector<std::string>{"tutorial_start"});

    // Alternating taps: the progress grows by one each, with a rising tone.
    float t = 3.2f;
    for (int i = 0; i < 9; ++i, t += 0.2f) {
        Tap(s.history(), i % 2 == 0 ? 'R' : 'L', t - 0.01f);
        EXPECT_TRUE(test::OfType(s.Update(t), EEvent::InstructionCompleted).empty()) << i;
        EXPECT_EQ(s.handler().State().progress, static_cast<std::uint64_t>(i + 1));
        EXPECT_EQ(s.handler().State().required, 10u);
    }
    Tap(s.history(), 'L', t - 0.01f);
    auto const done = test::OfType(s.Update(t), EEvent::InstructionCompleted);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(NewPlayer::ControlOf(done[0]), tut::kGetSpeed);
    EXPECT_EQ(s.prefs().GetUInt("ctrl_tutorial_stake_2", 0), 1u);
    EXPECT_EQ(s.Sounds().back(), "tutorial_completed");
    EXPECT_EQ(s.handler().State().progress, 0u);

    // Learned: Get Speed is no longer chosen; at speed the brake is next, 3 s of play later.
    s.SetSpeedRatio(0.5f);
    EXPECT_TRUE(test::OfType(s.Update(t + 2.0f), EEvent::InstructionShown).empty());
    shown = test::OfType(s.Update(t + 3.1f), EEvent::InstructionShown);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(NewPlayer::ControlOf(shown[0]), tut::kBrake);

    // A lift ride withdraws the prompt, once, however long the ride lasts.
    game::GameEvent ride;
    game::MakeEventLiftRide(ride, 0, 0, t + 3.5f, {});
    s.history().PushEvent(std::move(ride));
    EXPECT_EQ(test::OfType(s.Update(t + 3.6f), EEvent::InstructionWithdrawn).size(), 1u);
    EXPECT_TRUE(test::OfType(s.Update(t + 3.7f), EEvent::InstructionWithdrawn).empty());
    EXPECT_TRUE(test::OfType(s.Update(t + 10.0f), EEvent::InstructionWithdrawn).empty());
    EXPECT_TRUE(test::OfType(s.Update(t + 10.1f), EEvent::InstructionShown).empty());
}

TEST(IngameInstructions, TheTapReminderPlaysNoCompletionSound) {
    NewPlayer s;
    s.prefs().SetInt("ctrl_tutorial_stake_2", 1);
    s.prefs().SetInt("ctrl_tutorial_rewind_2", 1);
    s.prefs().SetInt("ctrl_tutorial_reverse_turn_2", 1);
    s.SetSpeedRatio(0.1f);
    // Nothing else applies; between 3 s and 5 s of play the reminder shows.
    auto const shown = test::OfType(s.Update(3.5f), EEvent::InstructionShown);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(NewPlayer::ControlOf(shown[0]), tut::kTapReminder);
    EXPECT_TRUE(s.Sounds().empty());
    s.SetSpeedRatio(0.3f);
    EXPECT_EQ(test::OfType(s.Update(3.6f), EEvent::InstructionCompleted).size(), 1u);
    EXPECT_TRUE(s.Sounds().empty());
}

// A controller attached to the game and otherwise untouched.
kestel::input_state AttachedPad() {
    kestel::input_state pad;
    pad.joypad_kind = kestel::ejoypad_kind::XBox;
    return pad;
}

TEST(IngameInstructions, ControllerPromptsFromAttachOrUseUntilATouch) {
    kestel::input_state const none;
    kestel::input_state const attached = AttachedPad();
    kestel::input_state used = attached;
    used.key_phase[kestel::keys::pad_a] = kestel::einput_phase::began;
    kestel::input_state touched = attached;
    touched.touches_rel.push_back({});
    struct case_t {
        char const* name;
        game::tutorial_pad_use_t before;
        kestel::input_state const& input;
        bool prompts;
    };
    std::vector<case_t> const cases = {
        {"no controller", {}, none, false},
        {"just attached", {}, attached, true},
        {"attached a while, after a touch", {.attached = true, .prompts = false}, attached, false},
        {"attached a while, no touch since", {.attached = true, .prompts = true}, attached, true},
        {"a button pressed after a touch", {.attached = true, .prompts = false}, used, true},
        {"a touch while attached", {.attached = true, .prompts = true}, touched, false},
        {"detached", {.attached = true, .prompts = true}, none, false},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(game::NextTutorialPadUse(c.before, c.input).prompts, c.prompts) << c.name;
}

// The glyph a controller prompt shows names the button that performs its control: pressed, that
// button raises the control's input channel.
TEST(IngameInstructions, EachControllerGlyphNamesTheButtonThatPerformsItsControl) {
    struct case_t {
        std::uint8_t id;
        std::uint8_t button;
        std::size_t channel;  // input/player_input.h
    };
    std::vector<case_t> const cases = {
        {tut::kBrake, kestel::keys::pad_b, 3},
        {tut::kTurnBack, kestel::keys::pad_b, 3},
        {tut::kJump, kestel::keys::pad_a, 5},
        {tut::kSlap, kestel::keys::pad_x, 17},
    };
    std::map<std::string_view, std::uint8_t> const glyph_button = {
        {"action_down_r", kestel::keys::pad_a},
        {"action_right_r", kestel::keys::pad_b},
        {"action_left_r", kestel::keys::pad_x},
        {"action_up_r", kestel::keys::pad_y},
    };
    for (case_t const& c : cases) {
        game::tutorial_pad_prompt_t const prompt = game::TutorialPadPrompt(c.id);
        auto const button = glyph_button.find(prompt.glyph);
        ASSERT_NE(button, glyph_button.end()) << "control " << int{c.id} << " glyph " << prompt.glyph;
        EXPECT_EQ(button->second, c.button) << "control " << int{c.id};
        kestel::input_state pad = AttachedPad();
        pad.key_phase[button->second] = kestel::einput_phase::began;
        game::input_scheme_state_t state;
        game::control_channels_t const channels = game::ReadPlayerInput(state, 1, pad, {}, 1.0f);
        EXPECT_EQ(channels[c.channel], 1.0f) << "control " << int{c.id};
    }
    // Every control has a controller instruction; the shoulders have no glyph, the sticks their own.
    for (std::uint8_t id = 1; id <= 16; ++id)
        EXPECT_FALSE(game::TutorialPadPrompt(id).instruction.empty()) << int{id};
    EXPECT_TRUE(game::TutorialPadPrompt(tut::kSharpTurn).glyph.empty());
    EXPECT_EQ(game::TutorialPadPrompt(tut::kGetSpeed).glyph, "stick_left_r");
    EXPECT_EQ(game::TutorialPadPrompt(tut::kSpin).glyph, "stick_right_r");
    EXPECT_TRUE(game::TutorialPadPrompt(0).instruction.empty());
    EXPECT_TRUE(game::TutorialPadPrompt(17).instruction.empty());
}

// On a controller a new player is taught the same controls: the stick pushes off (the player step
// reports it as taps), B brakes.
TEST(IngameInstructions, ANewPlayerIsTaughtControlByControlOnAController) {
    NewPlayer s;
    kestel::input_state const pad = AttachedPad();
    EXPECT_TRUE(test::OfType(s.Update(2.9f, pad), EEvent::InstructionShown).empty());
    EXPECT_TRUE(s.handler().ControllerPrompts());
    auto shown = test::OfType(s.Update(3.1f, pad), EEvent::InstructionShown);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(NewPlayer::ControlOf(shown[0]), tut::kGetSpeed);

    // The stick pushed left and right in turn, while the stick is moved the controller is in use.
    kestel::input_state stick = pad;
    float t = 3.2f;
    for (int i = 0; i < 10; ++i, t += 0.2f) {
        stick.axes[kestel::axis::left_x] = i % 2 == 0 ? 0.8f : -0.8f;
        Tap(s.history(), i % 2 == 0 ? 'R' : 'L', t - 0.01f);
        auto const done = test::OfType(s.Update(t, stick), EEvent::InstructionCompleted);
        EXPECT_EQ(done.size(), i == 9 ? 1u : 0u) << i;
        if (i < 9)
            EXPECT_EQ(s.handler().State().progress, static_cast<std::uint64_t>(i + 1));
    }
    EXPECT_EQ(s.prefs().GetUInt("ctrl_tutorial_stake_2", 0), 1u);
    EXPECT_TRUE(s.handler().ControllerPrompts());

    // Next, at speed, the brake: B pressed and let go twice.
    s.SetSpeedRatio(0.5f);
    shown = test::OfType(s.Update(t + 3.1f, pad), EEvent::InstructionShown);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(NewPlayer::ControlOf(shown[0]), tut::kBrake);
    kestel::input_state b = pad;
    b.key_phase[kestel::keys::pad_b] = kestel::einput_phase::held;
    t += 3.2f;
    for (int i = 0; i < 2; ++i, t += 0.5f) {
        s.history().PushEmpty(EEvent::BrakeOn, t);
        s.Update(t, b);
        s.history().PushEmpty(EEvent::BrakeOff, t + 0.2f);
        auto const done = test::OfType(s.Update(t + 0.2f, pad), EEvent::InstructionCompleted);
        EXPECT_EQ(done.size(), i == 1 ? 1u : 0u) << i;
    }
    EXPECT_EQ(s.prefs().GetUInt("ctrl_tutorial_brake_2", 0), 1u);

    // A touch hands the prompts back to the poles.
    kestel::input_state touch = pad;
    touch.touches_rel.push_back({});
    s.Update(t + 1.0f, touch);
    EXPECT_FALSE(s.handler().ControllerPrompts());
}

}  // namespace
