#pragma once
// The play buttons' state between updates and the context one update derives from the session, with
// the steps of the update as free functions (the handler, handler_play_buttons.h, runs them in
// order): build the button list, then handle the frame's input against it.
//
//   play_context_t const c = MakePlayContext(info);
//   BuildPlayButtons(info, mutator, c, state);
//   HandlePlayButtonsInput(info, mutator, input, handled, c, state);
//
// Worker thread (the game update and the render-data job of the same frame).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game_src/general_handlers/playbuttons/screen_button.h"
#include "math_src/vec.h"

namespace kestel {
struct input_state;
}

namespace game {

struct inputhandled_t;
struct ChallengeInfo;
class MultiplayerSession;

struct PlayButtonsState {
    std::vector<ScreenButton> buttons;  // built by the current update, in build order
    std::size_t pressed_index = 0;      // the button under the single held touch
    bool pressed = false;               // drawn enlarged while set
    float lift_prompt_fade = 0.0f;      // in [0, 1]
    math::Vec3<float> lift_prompt_colour;
    std::u32string lift_prompt_text;
    bool controller_active = false;     // the input's, for the render data
};

// What the buttons depend on, evaluated once at the start of an update.
struct play_context_t {
    bool menu_open = false;
    std::uint8_t page = 9;  // the current menu page; 9 the title page, 10 the piste map
    bool popup_open = false;
    bool mp_popup_open = false;  // in a room, a popup of kind 0 is open
    bool lift_active = false;
    bool replay_active = false;
    bool challenge_active = false;
    bool telescope_active = false;
    std::uint8_t telescope_state = 0;
    bool free_roaming = false;
    bool multiplayer = false;
    bool weapons = false;  // the local participant fights with weapons
    bool lower_buttons = false;
    bool crash_active = false;
    float aspect = 1.0f;        // screen width over height
    float button_alpha = 1.0f;  // in [0, 1]
    float menu_alpha = 0.0f;    // in [0, 0.7]
};

play_context_t MakePlayContext(SessionInfo const& info);
// The fade factor of the icons by the number of sessions started: 1 at 0, falling to 0.25 at 6.
float SessionStartsAlpha(std::uint32_t num_session_starts);

// Rebuilds state.buttons for this update and publishes the button rectangles in the globals.
void BuildPlayButtons(SessionInfo const& info, SessionMutator& mutator, play_context_t const& c,
                      PlayButtonsState& state);

// What the frame's input does to the buttons, the lift box and the camera distance.
void HandlePlayButtonsInput(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                            inputhandled_t& handled, play_context_t const& c, PlayButtonsState& state);

// The actions that the controller's shortcuts share with the buttons.
void OpenBackpack(SessionInfo const& info, SessionMutator& mutator);
void CloseMenu(SessionInfo const& info, SessionMutator& mutator);
// 100 -> 50 -> 25 -> 100; any other speed -> 100.
std::int32_t NextReplaySpeed(std::int32_t speed);
// The replay time moved by `seconds`, clamped to the recorded run.
void MoveReplayTime(SessionMutator& mutator, float seconds);

// The telescope blend after one update of `step` seconds: while `active` it grows by 2 per second in
// state 0 (alone) and by 0.33 per second in the room states 1 and 2; otherwise it shrinks by 2 per
// second. Within [0, 1].
float NextTelescopeBlend(float blend, bool active, std::uint8_t state, float step);
// The telescope view for the camera, after the buttons' input: the blend, the set-up when the
// telescope starts, steering by touch and controller, leaving by controller, and the configured
// pitch and field-of-view limits (play_buttons_cameras.cpp).
void UpdateTelescope(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled, play_context_t const& c);
// What the telescope looks at in a room (metres), or none: in state 2 the shown rider of the followed
// participant (the stored one while it is still in the room, else the first other one); in state 1 the racer of the
// reference participant's challenge (the local participant in a room of mode 1, else the room's
// newest) nearest the finish (the last gate's middle) but more than 5 m from it, else the course's
// middle 10 m over the snow. None in state 0, without such participants, or for a challenge index
// the scene does not have. `height` is the terrain height at a point.
std::optional<math::Vec3<float>> TelescopeTarget(MultiplayerSession const& room,
                                                 std::span<ChallengeInfo const> challenges,
                                                 std::uint8_t state,
                                                 std::function<float(math::Vec2<float>)> const& height);

struct telescope_aim_t {
    math::Vec3<float> eye;  // where the telescope wants to stand, metres
    float yaw = 0.0f;       // radians
    float pitch = 0.0f;     // radians from straight up
};

// The telescope aimed at `target` from `anchor`: it stands at most 80 m from the target towards the
// anchor (then at least 25 m over the snow) and at least 25 m above the target, and looks at a point
// 20 m below the target.
telescope_aim_t AimTelescope(math::Vec3<float> target, math::Vec3<float> anchor,
                             std::function<float(math::Vec2<float>)> const& height);

// While a replay runs: its clock; the orbit camera turned by one touch, pinched by two, steered by
// the controller, kept over the ground (ReplayPitchLimit) and eased towards its clamped targets; a
// touch on the time line (the bottom tenth of the screen) scrubs the run; releasing the controller's
// Y, B, Start or Back (or the back key) ends the replay (ReplayEnded) and takes the input; and the
// replayed run lays its ski tracks at the replay time.
void UpdateReplayView(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                      inputhandled_t& handled, play_context_t const& c);
// The largest pitch (degrees from straight up) the replay camera may take `distance` metres from
// `focus` at heading `yaw` (degrees): from the upper end of `pitch_range` down in steps of 2 degrees,
// while above its lower end, the first at which the camera stands more than 25 m above `ground`
// there; the upper end when none does (or the range is empty).
float ReplayPitchLimit(math::Vec2<float> pitch_range, float distance, float yaw, math::Vec3<float> focus,
                       std::function<float(math::Vec2<float>)> const& ground);
// The replay time after one scrub step of `step` seconds with the touch at `touch_x`: [0.1, 0.9] of
// the screen maps onto the run (at least 1 s long, `last_key` its last key's time), and the time
// moves 2 x step of the way towards that point, kept within the run and within [0, length].
float ScrubbedReplayTime(float time, float touch_x, float last_key, float length, float step);
// The multiplayer weapons flag: in a room of mode 1, the local participant is in a shared challenge
// whose starter chose weapons.
// (The play context also requires no popup and no menu.)
bool LocalParticipantFightsWithWeapons(SessionInfo const& info);
// Some participant of the room reports a challenge of its own (it is busy), so no random challenge
// can be proposed.
bool AnyRoomParticipantBusy(SessionInfo const& info);

// The tap box at the bottom middle of the screen that boards a lift nearby.
math::Rect<float> LiftTapBox(bool tablet);

}  // namespace game
