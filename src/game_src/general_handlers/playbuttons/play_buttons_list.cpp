// The play buttons' context and button list: which buttons exist in which state of the session,
// where they sit and what a tap on each does.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game_src/events/event_history.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/session/game_data.h"
#include "game_src/events/game_event.h"
#include "game_src/gamemenu/active_tool_state.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/playbuttons/play_buttons_multiplayer.h"
#include "game_src/general_handlers/playbuttons/play_buttons_state.h"
#include "game_src/globals.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "math_src/fade_times.h"
#include "math_src/remap.h"

namespace game {
namespace {

using enum EEvent;

// Widths are fractions of the screen width and heights fractions of its height, so code that wants
// a square multiplies the height by the aspect. A slot starting at 0.94 ends at 0.98, and slots
// placed 0.10 apart leave a gap of 0.06.
constexpr float kSlotWidth = 0.04f;
// Passed as both the fade-in and the fade-out time, so the menu, crash and popup fades all ramp at
// one rate.
constexpr float kFadeSeconds = 0.333f;

// The fade weight of the window after the newest of `starts` until the next of `ends`.
float WindowFade(EventHistory const& h, event_types_t starts, event_types_t ends, float now) {
    event_window_t const w = h.WindowAfterLatest(starts, ends, 0.0f);
    return math::fade_envelope(math::FadeTimes{.start = w.start, .end = w.end, .now = now}, kFadeSeconds, kFadeSeconds);
}

// A square button of the icon row (square in pixels) whose left edge is at x0.
math::Rect<float> SlotRect(float x0, float aspect) {
    // With an aspect of 2 the row starts at 0.025 and ends at 0.105, since the height is 0.04 * 2
    // = 0.08.
    float const y0 = 0.005f * aspect + 0.015f;
    return {x0, y0, x0 + kSlotWidth, y0 + kSlotWidth * aspect};
}

// The same size, centred at (x, the height of the lower row).
math::Rect<float> LowerRect(float x, play_button_positions_t const& p, float aspect) {
    // This is the midpoint between 0.4 and pole_left.y - pole_size, so the lower row follows the
    // pole layout. With pole_left.y at 0.8 and pole_size at 0.2 the centre lies at 0.5.
    float const y = (p.pole_left.y - p.pole_size) * 0.5f + 0.2f;
    float const h = kSlotWidth * aspect;
    return {x - 0.5f * kSlotWidth, y - 0.5f * h, x + 0.5f * kSlotWidth, y + 0.5f * h};
}

void Push(SessionMutator& mutator, GameEvent e) {
    mutator.event_history_.PushEvent(std::move(e));
}

// The time is a parameter so that callers can stamp the page with the same moment as the
// MenuOpened event they push just before it.
void PushMenuPage(SessionMutator& mutator, std::uint8_t page, float now) {
    GameEvent e;
    FillEvent<MenuPage>(e, now, kNoEventPosition, ns_events::menu_page_t{.page = page});
    Push(mutator, std::move(e));
}

// The request returns at once: the writer runs on its own queue.
void SaveNow(SessionInfo const&, SessionMutator& mutator) {
    mutator.saved_game_.SaveIfDirty(mutator.context_.saving_, mutator.context_.csp_);
}

void TelescopeOnAction(SessionInfo const& info, SessionMutator& mutator) {
    GameEvent e;
    FillEvent<TelescopeOn>(e, info.time_, kNoEventPosition, ns_events::empty_t<50>{});
    Push(mutator, std::move(e));
}

void TelescopeOffAction(SessionInfo const& info, SessionMutator& mutator) {
    mutator.event_history_.PushEmpty(TelescopeOff, info.time_);
}

void LeaveZenMode(SessionInfo const& info, SessionMutator& mutator) {
    // The tool is checked again at tap time, so a button built while zen mode was on cannot clear
    // a different tool chosen since, nor announce the end of a mode that is no longer active.
    if (ActiveToolState::Get() != ActiveToolState::kZenMode)
        return;
    ActiveToolState::Set(ActiveToolState::kNone);
    ns_game_texts::AddAnimatedText(info, mutator, ns_game_texts::Translate("Zen mode deactivated"), 2000, 2, 0, {},
                                   {1.0f, 1.0f, 1.0f}, 0.7f);
}

void TogglePerspective(SessionInfo const& info, SessionMutator& mutator) {
    // The default of 1 has to match the one BuildPlayButtons uses when it picks the icon. With
    // nothing stored, both see the perspective as on, and the first tap writes 0.
    bool const was_on = info.context_.preferences_.GetUInt("perspective", 1) != 0;
    mutator.preferences_local_.SetInt("perspective", was_on ? 0 : 1);
}

// Returns an action that holds the sport by value, because it runs long after AddSportChoice has
// returned. It stores the sport and also marks that a choice has been made.
button_action_fn ChooseSport(std::uint8_t sport) {
    return [sport](SessionInfo const&, SessionMutator& mutator) {
        mutator.preferences_local_.SetInt("player_sport", sport);
        mutator.preferences_local_.SetInt("is_sport_selected", 1);
    };
}

// Opens the menu straight on page 10, the page for which BuildPlayButtons adds the save, help and
// settings buttons. The menu, page and scene events carry one timestamp and go in that order, with
// the opening first.
void OpenPisteMap(SessionInfo const& info, SessionMutator& mutator) {
    float const now = info.time_;
    mutator.event_history_.PushEmpty(MenuOpened, now);
    PushMenuPage(mutator, 10, now);
    GameEvent e;
    ns_events::minimap_scene_t scene{.scene_index = info.CurrentSceneIndex()};
    scene.reserved[0] = 1;  // the trailing eight bytes read 0x10000
    FillEvent<MinimapScene>(e, now, kNoEventPosition, scene);
    Push(mutator, std::move(e));
    mutator.PlayMenuClick(now);
}

// Has two outcomes. In a room with flags_ equal to 1 and a challenge running, it pushes only the
// end of that challenge and returns, so no restart follows. Otherwise it restarts and closes the
// popup, and outside a room it also pushes TripChosen.
void Rewind(SessionInfo const& info, SessionMutator& mutator) {
    float const now = info.time_;
    bool const multiplayer = info.session_state_.multiplayer_ != nullptr;
    auto const* run = info.event_history_.ActiveChallengePayload();
    if (multiplayer && run && info.session_state_.multiplayer_->participants_.flags_ == 1) {
        // In a room of mode 1 the rewind gives the running challenge up instead.
        GameEvent given_up;
        MakeEventChallengeEnded(given_up, run->challenge, run->mode, 1, run->run_id, now,
                                GetPlayerCenterPosition(info.players_[0]));
        Push(mutator, std::move(given_up));
        return;
    }
    // Restart is among the events that end the crash window in MakePlayContext, so after a crash
    // this push also lets the icons fade back in. PopupClosed does the same for the popup fade.
    GameEvent restart;
    FillEvent<Restart>(restart, now, kNoEventPosition, ns_events::byte_t<31>{.value = 0});
    Push(mutator, std::move(restart));
    mutator.event_history_.PushEmpty(PopupClosed, now);
    if (!multiplayer)
        mutator.event_history_.PushEmpty(TripChosen, now);
}

void ToggleReplayPause(SessionInfo const&, SessionMutator& mutator) {
    mutator.session_state_.replay_.paused = !mutator.session_state_.replay_.paused;
}

void CycleReplaySpeed(SessionInfo const& info, SessionMutator& mutator) {
    mutator.session_state_.replay_.speed = NextReplaySpeed(info.session_state_.replay_.speed);
}

void EndReplay(SessionInfo const& info, SessionMutator& mutator) {
    mutator.event_history_.PushEmpty(ReplayEnded, info.time_);
}

// Tap action for the two replay seek buttons, whose work is done by their hold action. It gives
// them a callable tap action instead of an empty one.
void Nothing(SessionInfo const&, SessionMutator&) {}

// Appends buttons to a list owned by the caller and supplies the geometry and fade colours they
// share. It keeps references to the list, context and positions, so it must not outlive them;
// BuildPlayButtons uses it as a local.
class ButtonBuilder {
public:
    ButtonBuilder(std::vector<ScreenButton>& buttons, play_context_t const& c, play_button_positions_t const& p)
        : buttons_(buttons), c_(c), p_(p) {}

    // Returns the rectangle so that the caller can also record it in play_button_rects_. Buttons
    // added through Lower are duplicates in a second row, and their rectangles are not handed
    // back.
    math::Rect<float> Slot(float x0, std::string_view texture, math::Vec4<float> colour, button_action_fn action,
                           button_action_fn hold = {}) {
        return Add(SlotRect(x0, c_.aspect), texture, colour, std::move(action), std::move(hold));
    }
    void Lower(float x, std::string_view texture, float alpha, button_action_fn action) {
        Add(LowerRect(x, p_, c_.aspect), texture, {1.0f, 1.0f, 1.0f, alpha}, std::move(action), {});
    }
    math::Rect<float> Add(math::Rect<float> rect, std::string_view texture, math::Vec4<float> colour,
                          button_action_fn action, button_action_fn hold) {
        buttons_.push_back(MakeScreenButton(rect, texture, colour, std::move(action), std::move(hold)));
        return rect;
    }
    // Icon and Menu cross-fade: as the menu weight rises from 0 to 1, button_alpha falls to 0
    // while menu_alpha climbs to 0.7.
    math::Vec4<float> Icon() const { return {1.0f, 1.0f, 1.0f, c_.button_alpha}; }
    math::Vec4<float> Menu() const { return {1.0f, 1.0f, 1.0f, c_.menu_alpha}; }

private:
    std::vector<ScreenButton>& buttons_;
    play_context_t const& c_;
    play_button_positions_t const& p_;
};

// The skier and snowboarder buttons, pulsing in turn.
void AddSportChoice(SessionInfo const& info, play_context_t const& c, ButtonBuilder& b) {
    float const t = info.time_;
    float const y = 0.5f + 0.025f * c.aspect;
    auto const add = [&](float phase, float right, std::string_view texture, std::uint8_t sport) {
        // The sine is mapped to 0..1, which scales the button from 1.0 to 1.1 and lowers blue from
        // 1.0 to 0.8. The right edge stays fixed, so the width grows leftwards from 0.1 to 0.11,
        // while the height grows evenly around y.
        float const p = (std::sin(3.0f * t + phase) + 1.0f) * 0.5f;
        float const s = 1.0f + 0.1f * p;
        float const w = 0.1f * s;
        float const h = 0.1f * s * c.aspect;
        b.Add({right - w, y - 0.5f * h, right, y + 0.5f * h}, texture, {1.0f, 1.0f, 1.0f - 0.2f * p, 1.0f},
              ChooseSport(sport), {});
    };
    // The phases differ by half a turn, so one button is at its largest exactly when the other is
    // at its smallest.
    add(0.0f, 0.325f, "icon_skis_one_tip_r", 1);
    add(std::numbers::pi_v<float>, 0.725f, "icon_snowboard_one_tip_r", 3);
}

}  // namespace

// Makes the icons fainter as the player gains sessions: 0 starts give 1.0, 3 give 0.625, and 6 or
// more stay at 0.25.
float SessionStartsAlpha(std::uint32_t num_session_starts) {
    return math::remap_clamped(static_cast<float>(num_session_starts), 0.0f, 6.0f, 1.0f, 0.25f);
}

// Gathers the session state into one snapshot from which BuildPlayButtons decides. The order
// matters inside it: free_roaming and mp_popup_open combine flags set above them, and
// lower_buttons needs weapons.
play_context_t MakePlayContext(SessionInfo const& info) {
    EventHistory const& h = info.event_history_;
    float const now = info.time_;
    play_context_t c;
    c.menu_open = h.IsMenuOpen();
    c.page = SessionInfo::CurrentMenuPage(h);
    c.popup_open = h.IsPopupOpen();
    c.multiplayer = info.session_state_.multiplayer_ != nullptr;
    auto const popup_kind = h.OpenPopupKind();
    // The optional is tested before it is dereferenced, so an open popup without a known kind
    // counts as not being the duel popup.
    c.mp_popup_open = c.multiplayer && c.popup_open && popup_kind && *popup_kind == ns_popup::kDuelStart;
    c.lift_active = h.ActiveLiftRidePayload() != nullptr;
    c.replay_active = h.ActiveReplay().has_value();
    c.challenge_active = h.ActiveChallengePayload() != nullptr;
    c.telescope_active = h.IsTelescopeActive();
    // A missing state becomes 0, which is also a real value to BuildPlayButtons, so it is
    // meaningful only together with telescope_active.
    c.telescope_state = info.TelescopeState().value_or(0);
    c.free_roaming = !c.replay_active && !c.challenge_active && !c.lift_active && !c.popup_open &&
                     !c.telescope_active && !c.menu_open;
    c.weapons = !c.popup_open && !c.menu_open && LocalParticipantFightsWithWeapons(info);
    // Fighting with weapons overrides the preference: the lower row is then left out even if the
    // player has switched it on.
    c.lower_buttons = !c.weapons && info.context_.preferences_.GetUInt("lower_tablet_buttons", 0) != 0;
    c.crash_active = h.CrashTimeIfActive().has_value();
    c.aspect = ScreenAspect(info);

    float const r = SessionStartsAlpha(info.context_.preferences_.GetUInt("num_session_starts", 0));
    float const m = WindowFade(h, {MenuOpened}, {MenuClosed}, now);
    float const crash =
        WindowFade(h, {Crash}, {Restart, LiftRideStarted, CrashCleared, LoadScene, NewScene}, now);
    float const p = WindowFade(h, {PopupOpened}, {PopupClosed}, now);
    // The weights multiply, so any one of menu, crash or popup at full weight hides the icons.
    // With 3 session starts and the menu half faded in, button_alpha is 0.625 * 0.5 = 0.3125 and
    // menu_alpha is 0.35. Alpha changes only the colour; BuildPlayButtons does not drop a button
    // because of it.
    c.button_alpha = r * (1.0f - m) * (1.0f - crash) * (1.0f - p);
    c.menu_alpha = 0.7f * m;
    return c;
}

// Rebuilds the whole list on each call and records some rectangles for use elsewhere. A rectangle
// is written only when its button is added, so otherwise it keeps the value of an earlier call.
// The actions outlive this function, so they must capture by value and never refer to its locals.
void BuildPlayButtons(SessionInfo const& info, SessionMutator& mutator, play_context_t const& c,
                      PlayButtonsState& state) {
    play_button_positions_t const p = GetPlayButtonsPositions(c.aspect, c.weapons);
    play_button_rects_t& rects = mutator.context_.game_data_.play_button_rects_;
    SavedGameHolder const& saved = info.context_.saved_game_;
    std::uint8_t const zen = ActiveToolState::Get();
    state.buttons.clear();
    ButtonBuilder b(state.buttons, c, p);

    if (c.menu_open && c.page == 10) {
        SavedGameHolderLoadingInfo const* saving = info.context_.saving_status_;
        // The pointer may be null, so it is tested before the status is loaded. Without a status
        // object, or with a status of 1, there is no save button.
        if (saving && saving->cloud_save_status.load() != 1)
            b.Slot(0.64f, "icon_save_r", b.Menu(), SaveNow);
        b.Slot(0.74f, "icon_help_r", b.Menu(),
               [](SessionInfo const& i, SessionMutator& m) { PushMenuPage(m, 6, i.time_); });
        b.Slot(0.84f, "icon_settings_r", b.Menu(),
               [](SessionInfo const& i, SessionMutator& m) { PushMenuPage(m, 7, i.time_); });
    }
    if (c.menu_open) {
        rects.play = b.Slot(0.94f, "icon_play_r", b.Menu(), CloseMenu);
        if (c.lower_buttons && c.page == 10)
            b.Lower(0.97f, "icon_play_r", c.menu_alpha, CloseMenu);
    }
    // For a context from MakePlayContext this is the exact opposite of free_roaming, so a new
    // activity has to be added to both expressions.
    bool const busy = c.menu_open || c.popup_open || c.lift_active || c.replay_active || c.challenge_active ||
                      c.telescope_active;
    bool const backpack = !busy && saved.HasInventoryItem("backpack");
    if (backpack)
        rects.backpack = b.Slot(0.84f, "icon_inventory_r", b.Icon(), OpenBackpack);
    // Looser than busy on purpose of the conditions listed: a lift ride or a running challenge
    // does not take away the way out of zen mode.
    if (!c.menu_open && !c.popup_open && !c.replay_active && !c.telescope_active && zen == ActiveToolState::kZenMode)
        b.Slot(0.74f, "icon_zen_r", {1.0f, 0.9f, 0.7f, c.button_alpha}, LeaveZenMode);
    // The telescope shares the place at 0.74 with the zen and dice buttons. The tests on zen and
    // multiplayer keep it from being added together with either of them.
    if (backpack && !c.multiplayer && zen != ActiveToolState::kZenMode && saved.HasInventoryItem("telescope")) {
        b.Slot(0.74f, "icon_telescope_r", b.Icon(), TelescopeOnAction);
        if (c.lower_buttons)
            b.Lower(0.91f, "icon_telescope_r", c.button_alpha, TelescopeOnAction);
    }
    if (!busy && !c.multiplayer) {
        bool const perspective = info.context_.preferences_.GetUInt("perspective", 1) != 0;
        b.Slot(0.64f, perspective ? "perspective_forward_r" : "perspective_original_r", b.Icon(), TogglePerspective);
    }
    // One participant with a challenge is enough to remove the dice for everyone in the room, even
    // when the local player is free.
    if (c.multiplayer && !busy && !AnyRoomParticipantBusy(info))
        rects.random_challenge = b.Slot(0.74f, "icon_dice_r", b.Icon(), ProposeRandomChallenge);
    if (!c.menu_open && !info.IsSportSelected())
        AddSportChoice(info, c, b);
    if (!c.popup_open && c.free_roaming && saved.HasInventoryItem("minimap")) {
        rects.map = b.Slot(0.94f, "icon_minimap_r", b.Icon(), OpenPisteMap);
        if (c.lower_buttons)
            b.Lower(0.97f, "icon_minimap_r", c.button_alpha, OpenPisteMap);
    }
    // A running challenge is not excluded here, unlike in busy, because Rewind is also the way to
    // give one up in a room.
    if (!c.menu_open && !c.popup_open && !c.mp_popup_open && !c.telescope_active && !c.lift_active &&
        !c.replay_active) {
        rects.rewind = b.Slot(0.02f, "icon_rewind_r", b.Icon(), Rewind);
        if (c.lower_buttons)
            b.Lower(0.03f, "icon_rewind_r", c.button_alpha, Rewind);
    }
    // The four controls start 0.055 apart and are 0.04 wide, leaving gaps of 0.015. The first
    // takes the rewind button's place, which is free because that button is not added during a
    // replay.
    if (c.replay_active) {
        replay_view_t const& replay = info.session_state_.replay_;
        float const y0 = SlotRect(0.0f, c.aspect).y0;
        float const y1 = SlotRect(0.0f, c.aspect).y1;
        float const step = info.step_;
        // Seeking happens in the hold action, with the step copied into it. For a step of 0.02
        // each call moves 0.06 seconds back, or 0.04 forward with the other button.
        b.Add({0.02f, y0, 0.06f, y1}, "icon_replay_bkw_r", b.Icon(), Nothing,
              [step](SessionInfo const&, SessionMutator& m) { MoveReplayTime(m, -3.0f * step); });
        b.Add({0.075f, y0, 0.115f, y1}, replay.paused ? "icon_replay_play_r" : "icon_replay_pause_r", b.Icon(),
              ToggleReplayPause, {});
        b.Add({0.13f, y0, 0.17f, y1}, "icon_replay_fwd_r", b.Icon(), Nothing,
              [step](SessionInfo const&, SessionMutator& m) { MoveReplayTime(m, 2.0f * step); });
        // Any speed other than 50 or 25 shows the 100 icon, in line with the default case of
        // NextReplaySpeed.
        std::string_view const speed = replay.speed == 50   ? "icon_replay_speed_050_r"
                                       : replay.speed == 25 ? "icon_replay_speed_025_r"
                                                            : "icon_replay_speed_100_r";
        b.Add({0.185f, y0, 0.225f, y1}, speed, b.Icon(), CycleReplaySpeed, {});
        b.Slot(0.94f, "icon_replay_stop_r", b.Icon(), EndReplay);
    }
    // In any other telescope state there is no button to leave it.
    if (c.telescope_active && (c.telescope_state == 0 || c.telescope_state == 2)) {
        b.Slot(0.94f, "icon_replay_stop_r", b.Icon(), TelescopeOffAction);
        if (c.lower_buttons)
            b.Lower(0.97f, "icon_replay_stop_r", c.button_alpha, TelescopeOffAction);
    }

    // The participants badge sits on the rewind button's place, to its right in a room; in a room
    // an invisible button over it warps to the next participant, or turns the following telescope.
    rects.participants = ParticipantsRect(rects.rewind, c.multiplayer, c.telescope_active);
    // An alpha of 0 hides the texture but leaves a button with its tap area in the list. The two
    // uses below exclude each other through telescope_active.
    math::Vec4<float> const invisible{1.0f, 1.0f, 1.0f, 0.0f};
    if (c.multiplayer && !c.telescope_active && !c.mp_popup_open && !c.challenge_active)
        b.Add(rects.participants, "empty_black_r", invisible, WarpToNextParticipant, {});
    if (c.multiplayer && c.telescope_active && c.telescope_state == 2 && !c.challenge_active)
        b.Add(rects.participants, "empty_black_r", invisible, FollowNextParticipant, {});
}

// Needs all of these: a room with flags_ equal to 1, an active challenge record with mode_flag
// set, and the local player taking part. Someone who merely shares the room with a fight keeps the
// normal layout.
bool LocalParticipantFightsWithWeapons(SessionInfo const& info) {
    MultiplayerSession const* room = info.session_state_.multiplayer_.get();
    if (!room || room->participants_.flags_ != 1)
        return false;
    // A participant fights with weapons in a shared challenge whose starter chose the mode with them.
    SceneParticipants const& p = room->participants_;
    challenge_record_t const* record = p.active_record();
    return record != nullptr && record->mode_flag && p.is_in_active_challenge(p.local_id_);
}

bool AnyRoomParticipantBusy(SessionInfo const& info) {
    MultiplayerSession const* room = info.session_state_.multiplayer_.get();
    if (!room)
        return false;
    SceneParticipants const& p = room->participants_;
    return std::any_of(p.clients_.begin(), p.clients_.end(),
                       [&p](client_uid_t id) { return p.has_client_challenge(id); });
}

// Reopens the backpack on whichever of pages 11 and 12 was shown last, or on 11 if neither has
// been. After the pages 11, 12, 10 it opens 12, because the backward search skips the 10.
void OpenBackpack(SessionInfo const& info, SessionMutator& mutator) {
    if (!info.context_.saved_game_.HasInventoryItem("backpack"))
        return;
    std::uint8_t page = 11;
    auto const& pages = info.event_history_.OfType(MenuPage);
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        auto const* payload = it->PayloadIf<MenuPage>();
        if (payload && (payload->page == 11 || payload->page == 12)) {
            page = payload->page;
            break;
        }
    }
    // The search is finished and the page copied before anything is pushed, so the new events
    // cannot affect its result.
    mutator.event_history_.PushEmpty(MenuOpened, info.time_);
    PushMenuPage(mutator, page, info.time_);
}

void CloseMenu(SessionInfo const& info, SessionMutator& mutator) {
    GameEvent e;
    MakeEventMenuClosed(e, info.event_history_, info.time_);
    Push(mutator, std::move(e));
}

// Cycles 100, 50, 25 and back to 100; an unexpected value also lands on 100, so the cycle recovers
// by itself.
std::int32_t NextReplaySpeed(std::int32_t speed) {
    switch (speed) {
        case 100:
            return 50;
        case 50:
            return 25;
        default:
            return 100;
    }
}

void MoveReplayTime(SessionMutator& mutator, float seconds) {
    replay_view_t& replay = mutator.session_state_.replay_;
    // The inner max keeps the upper bound from falling below 0, since std::clamp is undefined when
    // its bounds are reversed. Seeking stops at the ends: 0.02 moved by -0.06 gives 0.
    replay.time = std::clamp(replay.time + seconds, 0.0f, std::max(replay.length, 0.0f));
}

// The box is centred horizontally and covers heights from 0.7 to 1.0. It spans 0.2 to 0.8 on a
// tablet and 0.25 to 0.75 otherwise.
math::Rect<float> LiftTapBox(bool tablet) {
    float const w = tablet ? 0.6f : 0.5f;
    return {0.5f - 0.5f * w, 0.7f, 0.5f + 0.5f * w, 1.0f};
}

}  // namespace game
