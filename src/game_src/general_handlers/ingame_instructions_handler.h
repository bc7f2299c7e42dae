#pragma once
// The general handler "ingame_instructions": teaches the controls while the player skis. It picks the
// first pending control (SessionInfo::pending_tutorial_controls_) that applies to what the player is
// doing, shows its prompt (title, instruction and an animated press glyph on the ski poles or a
// button), counts the player's attempts through the session's events and, once the goal is reached,
// stores the control as learned in its local preference and announces it ("Skiing!", "Jumped!", ...).
//
// The prompt's life is carried by the event history, so it survives nothing but the history:
//   InstructionShown (control id)  a prompt is on screen from this event on;
//   InstructionCompleted (id)      its goal was reached; the completion text shows for 1.5 s;
//   InstructionWithdrawn           the prompt left the screen without being learned.
// A new prompt is chosen 3 s of play after the newest completion or interruption (menu, popup,
// challenge, warp, lift exit), never while the player crashed, a modal popup is open, the telescope
// or a lift ride runs or a room is in use.
//
// On a game controller the same controls are taught with the controller's words: each prompt names
// the stick, shoulder or button that performs it and shows that stick's or button's glyph
// (TutorialPadPrompt).
// The controller's prompts show from the moment one is attached or used until the next touch.
//
// Worker thread: the update counts, the render data draws into the frame's overlay layer.

#include <array>
#include <cstdint>
#include <string_view>

#include "game_src/events/event_ids.h"
#include "game_src/general_handlers/general_handler.h"

namespace game {

class EventHistory;
struct GameEvent;

// The tutorial's controls by id (1..16); 0 and ids above 16 name none.
namespace ns_tutorial {
inline constexpr std::uint8_t kRewind = 1;
inline constexpr std::uint8_t kMap = 2;
inline constexpr std::uint8_t kGetSpeed = 3;
inline constexpr std::uint8_t kBrake = 4;
inline constexpr std::uint8_t kSharpTurn = 5;
inline constexpr std::uint8_t kDriftTurn = 6;
inline constexpr std::uint8_t kJump = 7;
inline constexpr std::uint8_t kFlip = 8;
inline constexpr std::uint8_t kSpin = 9;
inline constexpr std::uint8_t kSlap = 10;
inline constexpr std::uint8_t kRoll = 11;
inline constexpr std::uint8_t kRodeo = 12;
inline constexpr std::uint8_t kTurnBack = 13;
inline constexpr std::uint8_t kTapReminder = 14;
inline constexpr std::uint8_t kZoom = 15;
inline constexpr std::uint8_t kReverseTurn = 16;
}  // namespace ns_tutorial

// The control id that an InstructionShown or InstructionCompleted event carries (one byte); 0 for any
// other event.
std::uint8_t TutorialControlOf(GameEvent const& e);
// Fills `e` as an InstructionShown or InstructionCompleted event of control `id`.
void MakeEventTutorialControl(GameEvent& e, EEvent type, std::uint8_t id, float time);

// The dictionary keys of a control's texts; empty where it has none (the reminder has no title and no
// completion text, the reverse-turn hint no completion text). An id outside 1..16 completes "Great!".
struct tutorial_texts_t {
    std::string_view title;
    std::string_view instruction;
    std::string_view completed;
};
tutorial_texts_t TutorialTexts(std::uint8_t id);

// A control's prompt for a game controller: its instruction (a dictionary key) and the glyph of the
// stick, face or direction button that performs it (a texture), empty where a shoulder button or
// both sticks do, or the settings menu.
struct tutorial_pad_prompt_t {
    std::string_view instruction;
    std::string_view glyph;
};
tutorial_pad_prompt_t TutorialPadPrompt(std::uint8_t id);

// Whether the prompts speak of the controller: from an update in which one is used, or attached
// (it was not in the update before), until one with a touch or without an attached controller.
struct tutorial_pad_use_t {
    bool attached = false;  // a controller was attached at the last update
    bool prompts = false;   // the prompts are the controller's
};
tutorial_pad_use_t NextTutorialPadUse(tutorial_pad_use_t before, kestel::input_state const& input);

// What the player is doing, as the choice of a control reads it.
struct tutorial_context_t {
    bool challenge = false;        // a challenge runs
    bool trick_challenge = false;  // a trick challenge runs (kind 3, or kind 2 unless a trial of another sub-kind than 7)
    std::uint8_t challenge_sub_kind = 0;  // of the running challenge
    bool lift_ride = false;
    bool menu_open = false;
    bool riding = false;  // on the ground
    bool riding_switch = false;
    float speed_ratio = 0.0f;  // speed over the effective top speed, 0..1
    std::uint32_t mountain_level = 0;  // the ski passes caught on this mountain
    std::uint8_t sport = 1;
    bool perspective = true;  // the preference "perspective"
};
bool IsTutorialStepApplicable(std::uint8_t id, tutorial_context_t const& ctx);
// Whether a shown control's prompt is withdrawn in this situation.
bool IsTutorialStepWithdrawn(std::uint8_t id, tutorial_context_t const& ctx);

// The player's trick channels, by magnitude.
struct tutorial_channels_t {
    float push = 0.0f;
    float spin = 0.0f;
    float flip = 0.0f;
    float roll = 0.0f;
};
struct tutorial_progress_t {
    std::uint64_t progress = 0;
    std::uint64_t required = 1;
    bool active = false;  // the player performs the gesture right now
};
// The attempts at control `id` counted in the events at or after `shown` (the prompt's
// InstructionShown time).
tutorial_progress_t TutorialStepProgress(std::uint8_t id, EventHistory const& history, float shown,
                                         float speed_ratio, tutorial_channels_t const& channels);

// The prompt's counting between updates; cleared when a step completes or the prompt is suppressed.
struct InstructionsState {
    bool active = false;
    bool done = false;
    float last_progress_time = 0.0f;  // game seconds
    std::uint64_t progress = 0;
    std::uint64_t required = 0;
};

struct dummy_ingameinstr_handler_renderdata_t {};

class IngameInstructionsHandler final : public GeneralHandler<dummy_ingameinstr_handler_renderdata_t> {
public:
    IngameInstructionsHandler();

    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled) override;

    InstructionsState const& State() const { return state_; }
    bool ControllerPrompts() const { return pad_.prompts; }

protected:
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                          dummy_ingameinstr_handler_renderdata_t& data) override;

private:
    InstructionsState state_;
    tutorial_pad_use_t pad_;  // set by the update, read by the render data of the same frame
};

}  // namespace game
