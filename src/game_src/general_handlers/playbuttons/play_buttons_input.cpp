// What the frame's input does to the play buttons, in order: a touch on a button, the menu cursor,
// the controller's shortcuts, the pressed highlight, a tap in the lift box and a tap on the skier.
// Each step that consumes the input marks it handled, so the handlers after the play buttons and the
// popup handling ignore it.

#include <algorithm>
#include <array>
#include <initializer_list>

#include "game_src/input/control_record.h"
#include "game_src/events/event_history.h"
#include "game_src/session/game_data.h"
#include "game_src/events/game_event.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/general_handlers/lift_ride_handler.h"
#include "game_src/general_handlers/playbuttons/play_buttons_state.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/events/sound_request.h"
#include "game_src/update_context.h"
#include "kestel_src/input_state.h"

namespace game {
namespace {

using enum EEvent;
using kestel::einput_phase;

constexpr std::uint8_t kPressClick = 4;         // the menu cursor's click kind of a press
// Compared with squared lengths, which saves the square root.
constexpr float kSkierTapRadiusSq = 0.0064f;    // (0.08 of the screen)^2
constexpr float kMenuClosedSettle = 1.0f;       // s after the menu closed before a skier tap counts
constexpr float kZoomBaseDistance = 37.0f;      // m
constexpr float kPromptRate = 4.0f;             // fade per second
constexpr math::Vec3<float> kPromptIdle{1.0f, 0.9f, 0.7f};

// Buttons and keys beyond the controller's (keyboard keys of the platform layer); never written here.
constexpr std::uint8_t kKeyBack = 6;
constexpr std::uint8_t kKeyLeft = 7;
constexpr std::uint8_t kKeyRight = 8;
constexpr std::uint8_t kKeySpace = 85;

namespace keys = kestel::keys;

// Acts on the `ended` phase, so a key held over several updates does not repeat its action.
bool Released(kestel::input_state const& input, std::initializer_list<std::uint8_t> codes) {
    return std::any_of(codes.begin(), codes.end(),
                       [&](std::uint8_t code) { return input.key_phase[code] == einput_phase::ended; });
}

// The update in which a key goes down has the phase `began` and does not count yet.
bool Held(kestel::input_state const& input, std::initializer_list<std::uint8_t> codes) {
    return std::any_of(codes.begin(), codes.end(),
                       [&](std::uint8_t code) { return input.key_phase[code] == einput_phase::held; });
}

std::size_t FingersDown(kestel::input_state const& input) {
    return static_cast<std::size_t>(std::count_if(input.touches_rel.begin(), input.touches_rel.end(), [](auto const& t) {
        return t.phase == einput_phase::began || t.phase == einput_phase::held;
    }));
}

// The edges belong to the rectangle.
bool Inside(math::Rect<float> const& r, math::Vec2<float> p) {
    return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1;
}

// Runs the action of the first button with this texture; false when there is none.
bool RunByTexture(PlayButtonsState const& state, std::string_view texture, SessionInfo const& info,
                  SessionMutator& mutator) {
    // Going through the button ties a shortcut to what is on screen: when the button is not built
    // for this state, the key does nothing and stays unhandled.
    ScreenButton const* b = FindButtonByTexture(state.buttons, texture);
    if (!b)
        return false;
    b->action(info, mutator);
    return true;
}

void PlaySound(SessionInfo const& info, SessionMutator& mutator, std::string_view name) {
    sound_request_t s;
    s.time = info.time_;
    s.SetName(name);
    s.volume = 1.0f;
    s.menu = 1;
    s.value_b = 1.0f;
    s.mix_group = 2;
    mutator.PlaySound(s);
}

// Both the start and the present place of the first touch must lie on a button, so a finger that
// slides in from outside triggers nothing. The button under the finger now is the one that acts:
// its hold action runs in each update while held, its normal action on release.
void TouchButton(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                 inputhandled_t& handled, PlayButtonsState const& state) {
    if (state.buttons.empty() || handled.handled != 0 || input.touches_rel.empty())
        return;
    kestel::touch_t const& touch = input.touches_rel.front();
    auto const now_on = ButtonHitAt(state.buttons, touch.pos);
    if (!now_on || !ButtonHitAt(state.buttons, touch.start_pos))
        return;
    ScreenButton const& button = state.buttons[*now_on];
    if (touch.phase == einput_phase::held) {
        if (button.hold_action) {
            button.hold_action(info, mutator);
            handled.handled = 1;
        }
    } else if (touch.phase == einput_phase::ended) {
        button.action(info, mutator);
        mutator.PlayMenuClick(info.time_);
        handled.handled = 1;
    }
}

// The click is this frame's own, by the menu's rule: the menu, which keeps the cursor, updates after
// the play buttons, so its stored click is a frame old.
void MenuCursor(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input, bool controller,
                inputhandled_t& handled, play_context_t const& c, PlayButtonsState const& state) {
    // The cursor counts only with the menu open and a controller in use, and only if no touch has
    // been consumed before.
    if (state.buttons.empty() || !c.menu_open || !controller || handled.handled != 0)
        return;
    auto const hit = ButtonHitAt(state.buttons, info.game_data_.menu_cursor_);
    if (!hit)
        return;
    ScreenButton const& button = state.buttons[*hit];
    if (ns_gamemenu::JoypadClickKind(input) == kPressClick) {
        button.action(info, mutator);
        mutator.PlayMenuClick(info.time_);
        handled.handled = 1;
    } else if (button.hold_action) {
        // Without a press, a button that has a hold action runs it in each update the cursor rests
        // on it.
        button.hold_action(info, mutator);
        handled.handled = 1;
    }
}

// Turns released and held keys into actions, mostly by running the matching on-screen button. The
// conditions read `c`, a snapshot from before the input, so an action here does not change which
// later conditions hold in the same update. Apart from the telescope, the keys do not look at
// `handled`.
void ControllerKeys(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                    inputhandled_t& handled, play_context_t const& c, PlayButtonsState const& state) {
    float const now = info.time_;
    // The telescope.
    if (handled.handled == 0 && Released(input, {keys::pad_dpad_up}) && !c.challenge_active && c.free_roaming &&
        info.context_.saved_game_.HasInventoryItem("telescope")) {
        GameEvent e;
        FillEvent<TelescopeOn>(e, now, kNoEventPosition, ns_events::empty_t<50>{});
        mutator.event_history_.PushEvent(std::move(e));
        handled.handled = 1;
    }
    // Shortcuts while the menu is closed.
    if (!c.menu_open) {
        // Rewinding is left out while a popup, the telescope, a lift ride or a replay is in
        // charge.
        if (Released(input, {keys::pad_y}) && !c.popup_open && !c.mp_popup_open && !c.telescope_active &&
            !c.lift_active && !c.replay_active && RunByTexture(state, "icon_rewind_r", info, mutator))
            handled.handled = 1;
        if (Released(input, {keys::pad_dpad_left}) && !c.popup_open && !c.lift_active && !c.replay_active &&
            !c.challenge_active && !c.telescope_active && !c.multiplayer) {
            // The button's picture depends on the stored view, so the texture to look for does
            // too; without a stored value the view counts as perspective.
            bool const perspective = info.context_.preferences_.GetUInt("perspective", 1) != 0;
            if (RunByTexture(state, perspective ? "perspective_forward_r" : "perspective_original_r", info, mutator))
                handled.handled = 1;
        }
    }
    // The menu keys.
    if (!c.menu_open && Released(input, {keys::pad_dpad_right, keys::pad_start, kKeyBack}) &&
        RunByTexture(state, "icon_minimap_r", info, mutator))
        handled.handled = 1;
    // The d-pad's right key and start both open and close the menu. As c.menu_open is the value
    // from before the input, one release cannot do both.
    if (c.menu_open && Released(input, {keys::pad_dpad_right, keys::pad_start, keys::pad_b}) &&
        RunByTexture(state, "icon_play_r", info, mutator))
        handled.handled = 1;
    // The back key leads to page 9 first, and exits the game when that page is already showing.
    if (c.menu_open && Released(input, {kKeyBack})) {
        if (c.page == 9) {
            mutator.event_history_.PushEmpty(ExitGame, now);
        } else {
            GameEvent e;
            FillEvent<MenuPage>(e, now, kNoEventPosition, ns_events::menu_page_t{.page = 9});
            mutator.event_history_.PushEvent(std::move(e));
        }
    }
    // The replay.
    if (c.replay_active) {
        // Held keys move the replay on top of its normal playback, which UpdateReplayView adds
        // later in the same update: at a step of 0.02 s the move is 0.06 back or 0.04 forward.
        if (Held(input, {keys::pad_dpad_left, keys::pad_left_shoulder, kKeyLeft}))
            MoveReplayTime(mutator, -3.0f * info.step_);
        if (Held(input, {keys::pad_dpad_right, keys::pad_right_shoulder, kKeyRight}))
            MoveReplayTime(mutator, 2.0f * info.step_);
        // The input is not marked handled here, so UpdateReplayView still sees the same release;
        // it checks for this event before pushing one of its own.
        if (Released(input, {keys::pad_start, keys::pad_back, keys::pad_b}))
            mutator.event_history_.PushEmpty(ReplayEnded, now);
        if (Released(input, {kKeySpace, keys::pad_a}))
            mutator.session_state_.replay_.paused = !mutator.session_state_.replay_.paused;
        if (Released(input, {keys::pad_dpad_up}))
            mutator.session_state_.replay_.speed = NextReplaySpeed(info.session_state_.replay_.speed);
    }
    // The backpack, and closing it.
    if (Released(input, {keys::pad_dpad_down, keys::pad_back}) && FindButtonByTexture(state.buttons, "icon_inventory_r")) {
        OpenBackpack(info, mutator);
    } else if (c.menu_open && (c.page == 11 || c.page == 12) &&
               Released(input, {keys::pad_dpad_down, keys::pad_start, keys::pad_back, keys::pad_b, kKeyBack})) {
        CloseMenu(info, mutator);
    }
}

// Lights the button under a single resting finger and claims the input, so the lift box and the
// skier zoom further on do not react to a finger that is about to press a button.
void PressedHighlight(kestel::input_state const& input, inputhandled_t& handled, PlayButtonsState& state) {
    // Cleared first, so the highlight lasts just as long as the finger stays on a button.
    state.pressed = false;
    state.pressed_index = 0;
    // Both counts are needed: the list must hold one touch, and that touch must still be down
    // rather than ended.
    if (handled.handled != 0 || FingersDown(input) != 1 || input.touches_rel.size() != 1)
        return;
    kestel::touch_t const& touch = input.touches_rel.front();
    auto const now_on = ButtonHitAt(state.buttons, touch.pos);
    if (!now_on || !ButtonHitAt(state.buttons, touch.start_pos))
        return;
    handled.handled = 1;
    state.pressed_index = *now_on;
    state.pressed = true;
}

// Starts a ride on the lift at `index`, which must be valid for the scene's lifts. The registered
// count goes into the ride's event, so the lift is registered before the event is made.
void BoardLift(SessionInfo const& info, SessionMutator& mutator, std::size_t index) {
    ns_sceneinfo_types::LiftInfo const& lift = info.scene_info_->lifts_[index];
    mutator.session_state_.lift_ride_progress_ = 0.0f;
    std::uint32_t const count = RegisterLiftRide(mutator, lift.name_);
    // The event records where the player was and how they were moving when they boarded.
    math::Vec3<float> const c = GetPlayerCenterPosition(info.players_[0]);
    math::Vec3<float> const v = GetPlayerVelocity(info.players_[0]);
    GameEvent e;
    MakeEventLiftRide(e, index, count, info.time_, {c.x, c.y, c.z, v.x, v.y, v.z});
    mutator.event_history_.PushEvent(std::move(e));
    mutator.event_history_.PushEmpty(TripChosen, info.time_);
    AddLiftRideHintText(lift, info, mutator);
}

// Handles the tap box and animates the prompt. It runs in each update, even when the input is
// already handled, because the prompt's colour and fade must go on.
void LiftBox(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
             inputhandled_t& handled, play_context_t const& c, PlayButtonsState& state) {
    std::optional<std::size_t> const lift = FindVisibleLiftNearby(info);
    // A ride in progress counts as no lift, so another cannot be boarded and the prompt fades
    // away.
    bool const no_lift = !lift || c.lift_active;
    math::Rect<float> const box = LiftTapBox(info.game_data_.is_ipad_);
    bool box_tap = false;
    bool box_hold = false;
    if (handled.handled == 0) {
        // Any finger may use the box, but it must have started there, so a steering drag that
        // passes through does not board a lift.
        for (kestel::touch_t const& t : input.touches_rel) {
            if (!Inside(box, t.pos) || !Inside(box, t.start_pos))
                continue;
            box_tap = box_tap || t.phase == einput_phase::ended;
            box_hold = box_hold || t.phase == einput_phase::held;
        }
    }
    if (!c.crash_active && box_tap && !no_lift && !c.challenge_active && !c.menu_open && !c.popup_open) {
        // Claimed so that the same tap is not taken as one on the skier, which is checked next.
        handled.handled = 1;
        BoardLift(info, mutator, *lift);
    }
    bool const idle = !box_hold || no_lift;
    math::Vec3<float> const target = idle ? kPromptIdle : math::Vec3<float>{1.0f, 1.0f, 1.0f};
    // A quarter of the remaining difference is closed per update, whatever its step: towards white
    // the blue part goes 0.7, 0.775, 0.831.
    state.lift_prompt_colour = state.lift_prompt_colour + (target - state.lift_prompt_colour) * 0.25f;

    // At 4 per second the prompt needs a quarter of a second to appear or vanish.
    float const step = kPromptRate * info.step_;
    if (!no_lift && !c.challenge_active && !c.menu_open && !c.popup_open && c.free_roaming) {
        if (state.controller_active) {
            bool const playstation = input.joypad_kind == kestel::ejoypad_kind::PlayStation;
            std::u32string text = ns_game_texts::Translate("Press {} to ride lift");
            std::size_t const at = text.find(U"{}");
            // A translation without the placeholder is shown unchanged.
            if (at != std::u32string::npos)
                text.replace(at, 2, playstation ? U"X" : U"A");
            state.lift_prompt_text = std::move(text);
        } else {
            state.lift_prompt_text = ns_game_texts::Translate("Ride lift");
        }
        state.lift_prompt_fade += step;
    } else {
        // The text is left alone while fading out, so the prompt disappears with the words it had.
        state.lift_prompt_fade -= step;
    }
    state.lift_prompt_fade = std::clamp(state.lift_prompt_fade, 0.0f, 1.0f);
}

// The numbers are the enum's values and at the same time the rows of the name list in SkierZoom: 0
// near, 1 normal, 2 far. The cycle runs near, far, normal and near again; an unknown value goes to
// normal.
std::uint8_t NextCameraDistance(ECameraDistance d) {
    switch (d) {
        case ECameraDistance::Near:
            return 2;
        case ECameraDistance::Far:
            return 1;
        case ECameraDistance::Normal:
            return 0;
        default:
            return 1;
    }
}

// Steps to the next camera distance on a press of the left stick or a tap on the skier, then shows
// the three choices. It takes `handled` as const: it respects an earlier claim but makes none
// itself.
void SkierZoom(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
               inputhandled_t const& handled, play_context_t const& c, bool controller) {
    if (c.popup_open || handled.handled != 0 || c.menu_open || c.replay_active)
        return;
    // The stick needs neither the wait after the menu nor a place on the screen.
    bool zoom = controller && Released(input, {keys::pad_left_stick});
    if (!zoom && input.touches_rel.size() == 1) {
        // Empty when no menu closing is on record, in which case a tap does not count.
        auto const closed = info.event_history_.TimeSinceLast(MenuClosed, info.time_);
        kestel::touch_t const& t = input.touches_rel.front();
        math::Vec2<float> const skier = info.camera_.WorldToScreen(GetPlayerCenterPosition(info.players_[0]));
        // Start and end of the touch must both lie within 0.08 of the skier, which tells a tap
        // from a steering drag that ends there.
        zoom = closed && *closed > kMenuClosedSettle && t.phase == einput_phase::ended &&
               math::length_sq(t.pos - skier) < kSkierTapRadiusSq &&
               math::length_sq(t.start_pos - skier) < kSkierTapRadiusSq;
    }
    if (!zoom)
        return;
    game_data_t& data = mutator.context_.game_data_;
    // The base distance returns to its default with each change of step.
    data.camera_base_distance_ = kZoomBaseDistance;
    PlaySound(info, mutator, "menu_click1");
    std::uint8_t const next = NextCameraDistance(data.camera_distance_);
    data.camera_distance_ = static_cast<ECameraDistance>(next);
    ns_game_texts::AddCenteredText(info, mutator, ns_game_texts::Translate("Zoom:"), 1000, "contrailone", {}, 0.45f,
                                   0.6f, 0.04f, {1.0f, 1.0f, 1.0f});
    constexpr std::array<std::string_view, 3> kNames = {"Near", "Normal", "Far"};
    constexpr std::array<float, 3> kRows = {0.6416f, 0.682f, 0.7224f};
    for (std::uint8_t d = 0; d < 3; ++d) {
        // The new choice is white and the other two are dimmed to 0.3.
        math::Vec3<float> const colour = d == next ? math::Vec3<float>{1.0f, 1.0f, 1.0f} : math::Vec3<float>{0.3f, 0.3f, 0.3f};
        ns_game_texts::AddCenteredText(info, mutator, ns_game_texts::Translate(kNames[d]), 1000, "contrailone", {},
                                       0.465f, kRows[d], 0.04f, colour);
    }
    mutator.event_history_.PushEmpty(CameraZoomChanged, info.time_);
}

}  // namespace

// The order sets the priority: buttons, then the menu cursor, keys, highlight, lift box and skier.
// The highlight comes after TouchButton, since it claims the input and a held button would
// otherwise never run its hold action.
void HandlePlayButtonsInput(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                            inputhandled_t& handled, play_context_t const& c, PlayButtonsState& state) {
    bool const controller = state.controller_active;
    TouchButton(info, mutator, input, handled, state);
    MenuCursor(info, mutator, input, controller, handled, c, state);
    if (controller)
        ControllerKeys(info, mutator, input, handled, c, state);
    PressedHighlight(input, handled, state);
    LiftBox(info, mutator, input, handled, c, state);
    SkierZoom(info, mutator, input, handled, c, controller);
}

}  // namespace game
