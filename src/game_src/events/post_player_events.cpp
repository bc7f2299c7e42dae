/*
 * Turns what happened in an update into follow-up events, on-screen notices and restart points.
 * ProcessEvents_PostPlayer runs the steps in a fixed order; they read the session through the
 * const SessionInfo and write through the SessionMutator, mostly by pushing events to its history.
 * Several steps form chains across events: a crash opens a popup, closing that popup requests a
 * restart, and a new scene requests a warp, which in turn gives a restart point. What must survive
 * from one update to the next, such as the last save states, the last controller and the player's
 * previous centre, is kept in post_player_memory_t.
 */
#include "game_src/events/post_player_events.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>

#include "game_src/events/event_handler.h"
#include "game_src/events/event_history.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/session/game_data.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/session/random_sequences.h"
#include "game_src/saves/records_and_discoveries.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "kestel_src/env.h"
#include "kestel_src/gamecenter.h"
#include "kestel_src/input_state.h"
#include "kestel_src/inputdevices.h"
#include "util_src/log.h"

namespace game {
namespace {

using enum EEvent;

constexpr float kSceneSettleTime = 1.0f;        // seconds after a new scene before bounds count
constexpr float kOutOfBoundsNoticeGap = 2.0f;   // seconds between two "Out of bounds" notices
constexpr float kChallengeMapDelay = 1.5f;      // seconds from a challenge result to the map
// Compared with a squared length: 2 to the power -21, so vectors shorter than about 0.0007 count
// as having no direction.
constexpr float kHeadingEpsilonSq = 1.0f / 2097152.0f;

math::Vec2<float> Flat(math::Vec3<float> v) {
    return {v.x, v.y};
}

// The fallback is returned as it is, without normalising, so callers that need a unit vector must
// pass one. The threshold keeps the division away from zero.
math::Vec2<float> UnitOr(math::Vec2<float> v, math::Vec2<float> fallback) {
    float const len_sq = v.x * v.x + v.y * v.y;
    return len_sq > kHeadingEpsilonSq ? v * (1.0f / std::sqrt(len_sq)) : fallback;
}

bool ChallengeActive(SessionInfo const& info) {
    return info.event_history_.ActiveChallengePayload() != nullptr;
}

void Push(SessionMutator& mutator, GameEvent&& e) {
    mutator.event_history_.PushEvent(std::move(e));
}

void PushRestartRequest(SessionInfo const& info, SessionMutator& mutator) {
    GameEvent e;
    FillEvent<Restart>(e, info.time_, kNoEventPosition, ns_events::byte_t<31>{.value = 1});
    Push(mutator, std::move(e));
}

// Sends an empty text, so it suits kinds that need none; kInformation and kMountainUnlocked carry
// their meaning in the text and can't be opened this way.
void PushPopup(SessionInfo const& info, SessionMutator& mutator, std::uint8_t flags, std::uint8_t kind) {
    GameEvent e;
    MakeEventPopup(e, flags, kind, "", info.time_);
    Push(mutator, std::move(e));
}

void AddRestartPoint(SessionMutator& mutator, RestartPosition const& at, math::Vec3<float> velocity,
                     std::uint8_t keep, std::int32_t kind, float value = 0.0f) {
    mutator.session_state_.restart_points_.push_back(
        {.position = at.pos_, .heading = at.dir_, .value = value, .velocity = velocity, .keep = keep, .kind = kind});
}

// Text and suffix are looked up separately and then joined, so a fixed phrase can be translated
// while a variable tail such as a controller's name follows it.
void ShowMessage(SessionInfo const& info, SessionMutator& mutator, status_message_t const& message) {
    std::u32string text = message.text.empty() ? std::u32string() : ns_game_texts::Translate(message.text);
    text += ns_game_texts::Translate(message.suffix);
    ns_game_texts::AddBigMessage(info, mutator, std::move(text), message.duration_ms, {}, message.size_step);
}

// The environment is checked first because the() is used only once one exists; without an
// environment or an initialised service, sign-in counts as not running.
bool SignInRunning() {
    if (!kestel::env::exists())
        return false;
    auto const& service = kestel::env::the().gamecenter();
    return service && service->is_init() && service->is_auth_running();
}

}  // namespace

void handle_saved_game(SessionInfo const& info, SessionMutator& mutator) {
    // The states are read before this update's save request: what the notices show follows the
    // writer as it stood when the update began, never the race with a request made just now.
    SavedGameHolderLoadingInfo const* status = mutator.context_.saving_status_;
    bool const sign_in_running = SignInRunning();
    std::uint8_t const local = status ? status->local_save_status.load() : 0;
    std::uint8_t const cloud = status ? status->cloud_save_status.load() : 0;
    // The save request comes before the null check on the status, so a session without status
    // information still saves and merely shows no notices. Without a status both states were read
    // as 0.
    if (mutator.context_.saving_)
        mutator.saved_game_.SaveIfImportant(mutator.context_.saving_, mutator.context_.csp_);
    if (!status)
        return;
    post_player_memory_t& memory = mutator.context_.game_data_.post_player_;
    auto const messages =
        SaveStatusMessages(memory, local, cloud, status->import_status.load(), sign_in_running, info.time_);
    for (status_message_t const& m : messages) {
        if (!m.text.empty())
            LOG_I << "Notice:" << m.text;
        ShowMessage(info, mutator, m);
    }
}

namespace {

// The selected controller of the update's input and its name from the platform's device list.
std::pair<std::optional<std::uint64_t>, std::string> CurrentController(kestel::input_state const& input) {
    // The game controller handle takes precedence over the joystick handle. Both become plain
    // addresses, used as an identity to compare and never dereferenced here.
    void const* handle = input.gamecontroller ? static_cast<void const*>(input.gamecontroller)
                                              : static_cast<void const*>(input.joystick);
    // Leaving here on a null handle also protects the search below: a device entry with a null
    // pointer in either field would otherwise match.
    if (!handle)
        return {std::nullopt, {}};
    std::string name;
    if (kestel::env::exists()) {
        if (auto const devices = kestel::env::the().input_devices().snapshot()) {
            for (auto const& d : *devices)
                if (static_cast<void const*>(d.gamecontroller) == handle || static_cast<void const*>(d.joystick) == handle)
                    name = d.name;
        }
    }
    // The name stays empty when there is no environment, no device snapshot or no matching entry;
    // the controller still counts as present.
    return {reinterpret_cast<std::uintptr_t>(handle), name};
}

void ShowControllerChange(SessionInfo const& info, kestel::input_state const& input, SessionMutator& mutator,
                          post_player_memory_t& memory) {
    // Runs on every update, also when nothing is shown, because ControllerMessage stores the
    // current controller in the memory for the next comparison.
    auto const [current, name] = CurrentController(input);
    if (auto const message = ControllerMessage(memory.controller, current, name))
        ShowMessage(info, mutator, *message);
}

// Works as a two-step exchange over several updates. While no sport is selected, the choice is
// opened whenever no other popup is open, so it waits behind one and comes back if closed without
// a choice. Once a sport is selected and the choice is still the open popup, the result is
// confirmed with a notice and a sound, and the popup is closed, which ends the exchange.
void OfferSportChoice(SessionInfo const& info, SessionMutator& mutator) {
    EventHistory const& h = info.event_history_;
    bool const selected = info.IsSportSelected();
    if (!selected && !h.IsPopupOpen()) {
        PushPopup(info, mutator, 0, ns_popup::kSportChoice);
    } else if (selected && h.OpenPopupKind() == ns_popup::kSportChoice) {
        std::uint32_t const sport = mutator.preferences_local_.GetUInt("player_sport", 1);
        // Values 3 and 4 are announced as snowboard and all others as skis, including the default
        // 1 used when the preference is missing.
        bool const board = sport == 3 || sport == 4;
        ShowMessage(info, mutator, {.text = board ? "Snowboard selected" : "Skis selected", .duration_ms = 1500});
        PlayGameSound(info, mutator, "inventoryitem_collected");
        mutator.event_history_.PushEmpty(PopupClosed, info.time_);
    }
}

// Pushes one PlayerMoved per update, even if a lift ride's end, a warp and a restart fall into the
// same one.
void AnnouncePlayerMoved(SessionInfo const& info, SessionMutator& mutator) {
    auto const& frame = info.frame_events_;
    if (frame.Contains(LiftRideEnded) || frame.Contains(Warp) || frame.Contains(Restart))
        mutator.event_history_.PushEmpty(PlayerMoved, info.time_);
}

// A multiplayer challenge goes on without the crashed player, so there the restart is requested at
// once and no popup opens. Otherwise the game-over popup opens, and the restart request comes
// later from AnswerPopupClosed.
void AnswerCrash(SessionInfo const& info, SessionMutator& mutator) {
    if (!info.frame_events_.Contains(Crash))
        return;
    if (InMultiplayerRoom(info) && ChallengeActive(info)) {
        mutator.event_history_.PushEmpty(MultiplayerCrash, info.time_);
        PlayGameSound(info, mutator, "mplayer_death_respawn");
        PushRestartRequest(info, mutator);
    } else {
        PushPopup(info, mutator, 0, ns_popup::kGameOver);
    }
}

void AnswerPopupClosed(SessionInfo const& info, SessionMutator& mutator) {
    if (!info.frame_events_.Contains(PopupClosed))
        return;
    if (info.event_history_.PopupKind() == ns_popup::kDuelInvitation)
        mutator.event_history_.PushEmpty(TelescopeOff, info.time_);
    // Depends on the crash still being active, not on the kind of popup, so closing an ordinary
    // popup without a crash doesn't restart the player.
    if (info.event_history_.CrashTimeIfActive())
        PushRestartRequest(info, mutator);
}

// Runs on every update and looks at the newest challenge result in the history, not at this
// update's events, because the map must open some time after the result.
void OpenMapAfterChallenge(SessionInfo const& info, SessionMutator& mutator) {
    EventHistory const& h = info.event_history_;
    if (h.IsMenuOpen() || InMultiplayerRoom(info))
        return;
    GameEvent const* result = h.Newest(ChallengeResult);
    auto const* payload = result ? result->PayloadIf<ChallengeResult>() : nullptr;
    if (!payload || payload->keep_menu_closed != 0)
        return;
    // A menu opened since the result ends the matter. This also stops repetition: the MenuOpened
    // pushed below is newer than the result, so later updates return here.
    if (GameEvent const* menu = h.Newest(MenuOpened); menu && menu->time > result->time)
        return;
    // With a result at 20.0 s, the map opens on the first update at or after 21.5 s.
    if (info.time_ - result->time < kChallengeMapDelay)
        return;
    // Trials don't lead to the map. An index outside the scene's challenges, or a missing scene,
    // isn't treated as a trial, so the map still opens.
    if (info.scene_info_ && payload->challenge_index < info.scene_info_->challenges_.size() &&
        info.scene_info_->challenges_[payload->challenge_index].is_trial_ != 0)
        return;
    float const now = info.time_;
    mutator.event_history_.PushEmpty(ResetInPlace, now);
    mutator.event_history_.PushEmpty(MenuOpened, now);
    GameEvent scene;
    FillEvent<MinimapScene>(scene, now, kNoEventPosition,
                            ns_events::minimap_scene_t{.scene_index = info.CurrentSceneIndex(), .value = 0, .flag = 1});
    Push(mutator, std::move(scene));
    GameEvent page;
    // Page 10 is kPageMinimap in menu_page_ids.h; the two must stay equal.
    FillEvent<MenuPage>(page, now, kNoEventPosition, ns_events::menu_page_t{.page = 10});
    Push(mutator, std::move(page));
}

// The placement a scene load request carries: target x and y, heading x and y, as four floats.
std::optional<RestartPosition> LoadPlacement(EventHistory const& history) {
    auto const* load = history.NewestPayload<LoadScene>();
    if (!load || !load->placement)
        return std::nullopt;
    // The placement must hold at least 16 bytes in the order x, y, heading x, heading y. They are
    // copied with memcpy because reading them through a float pointer could break alignment and
    // aliasing rules.
    std::array<float, 4> f{};
    std::memcpy(f.data(), load->placement->data(), sizeof f);
    return RestartPosition{.pos_ = {f[0], f[1]}, .dir_ = {f[2], f[3]}};
}

// The remembered name may be that of a challenge or a lift. Only lifts are searched, so a
// challenge's name, like an empty or unknown one, normally gives no placement and the caller falls
// back to the scene's start.
std::optional<RestartPosition> StartLiftExit(SessionInfo const& info) {
    SceneAchievements const& achievements = info.CurrentSceneAchievementsEntry();
    if (achievements.last_challenge_or_lift_.empty() || !info.scene_info_)
        return std::nullopt;
    auto const& lifts = info.scene_info_->lifts_;
    for (std::size_t k = 0; k < lifts.size(); ++k)
        if (lifts[k].name_ == achievements.last_challenge_or_lift_)
            return ns_scene::FindNearestListedPoint(*info.scene_info_, k);
    return std::nullopt;
}

}  // namespace

// Compares the save states with those remembered from the last call and returns the notices to
// show: at most one about saving or signing in, then at most one about an import. The memory is
// updated here, so calling it twice with the same states gives nothing the second time.
std::vector<status_message_t> SaveStatusMessages(post_player_memory_t& memory, std::uint8_t local,
                                                 std::uint8_t cloud, std::uint32_t import,
                                                 bool sign_in_running, double now) {
    std::vector<status_message_t> messages;
    bool const changed = local != memory.local_save_status || cloud != memory.cloud_save_status;
    memory.local_save_status = local;
    memory.cloud_save_status = cloud;
    // Without a changed local or cloud state nothing else is looked at, so a new import or a
    // running sign-in waits for the next change.
    if (!changed)
        return messages;
    // The sign-in notice stays set while it shows: 2000 ms of session time, counted in whole ms.
    if (memory.sign_in_shown_at && std::llround((now - *memory.sign_in_shown_at) * 1000.0) > kSignInNoticeMs)
        memory.sign_in_shown_at.reset();
    // The order of the cases sets their priority. With local 3 and cloud 1 the notice is still
    // "Saving..."; when cloud then turns to 3 it is "Saved to Gamecenter", and when it turns to 2
    // it is "Saved locally".
    if (local == 1 || cloud == 1) {
        messages.push_back({.text = "Saving...", .duration_ms = 3000});
    } else if (local == 2 && cloud == 2) {
        messages.push_back({.text = "Save game failed", .duration_ms = 7000});
    } else if (cloud == 3) {
        messages.push_back({.text = "Saved to Gamecenter", .duration_ms = 3000});
    } else if (local == 3 && (cloud == 2 || cloud == 0)) {
        messages.push_back({.text = "Saved locally", .duration_ms = 3000});
    } else if (sign_in_running && !memory.sign_in_shown_at) {
        // The notice names this platform's game service, the one "Saved to Gamecenter" names.
        messages.push_back({.text = "Signing in to Gamecenter...", .duration_ms = kSignInNoticeMs, .size_step = 0.5f});
        // Keeps the notice from being repeated while it is visible. Shown at 10.0 s, it still
        // counts at 12.0 s, since 2000 ms isn't more than the limit, and is cleared by a change at
        // 12.001 s.
        memory.sign_in_shown_at = now;
    }
    // An import is announced with the next change of a save state, normally when the next save starts.
    if (import != memory.import_status) {
        // The disc and RAM texts depend on the earlier state: they are chosen only when no import
        // had been reported before, that is, coming from 0.
        std::uint32_t const previous = memory.import_status;
        std::string text;
        if (import == 1)
            text = "Error importing saved game";
        else if (import == 2 && previous == 0)
            text = "Imported saved game from disc";
        else if (import == 3)
            text = "Imported saved game from cloud";
        else if (import == 4 && previous == 0)
            text = "Imported saved game from RAM";
        else if (import == 5)
            text = "Imported saved game from unknown source";
        messages.push_back({.text = std::move(text), .duration_ms = 3000});
        memory.import_status = import;
    }
    return messages;
}

// Compares identities, so going directly from one controller to another reports only the new
// connection, not a loss. The last value is replaced on every call, which limits each change to
// one notice.
std::optional<status_message_t> ControllerMessage(std::optional<std::uint64_t>& last,
                                                  std::optional<std::uint64_t> current, std::string const& name) {
    std::optional<status_message_t> message;
    if (current && current != last)
        message = status_message_t{.text = "Game controller connected", .suffix = ": " + name, .duration_ms = 2000};
    else if (!current && last)
        message = status_message_t{.text = "Game controller connection lost", .duration_ms = 2000};
    last = current;
    return message;
}

// Takes two values from the table and moves the cursor on by two, so the next call gives another
// offset. The masks wrap indices at 65536, so the table needs at least that many entries. With a
// cursor of 0 the angle comes from entry 32765 (32767 xor 3 xor 1) and the distance from entry 2.
math::Vec2<float> StartOffset(std::span<float const> random_floats, std::uint64_t& draw_index) {
    std::uint64_t const i = draw_index;
    std::uint64_t const j = i + 1;
    float const f1 = random_floats[((j * 32767u) ^ (j * 3u) ^ j) & 0xffffu];
    float const f2 = random_floats[(i + 2) & 0xffffu];
    draw_index = i + 2;
    // The factor is 100 full turns in radians, so only the position within a turn matters: 0.0025
    // gives a quarter turn. A second value of 0.25 then gives a distance of 0.75.
    float const angle = f1 * 628.31854f;
    return math::Vec2<float>{std::cos(angle), std::sin(angle)} * (f2 + 0.5f);
}

// The edges count as inside and the height is ignored.
bool InsideBounds(math::Vec3<float> p, math::Vec2<float> lo, math::Vec2<float> hi) {
    return p.x >= lo.x && p.y >= lo.y && p.x <= hi.x && p.y <= hi.y;
}

// Appends restart points from three independent sources in turn: a change of place or challenge, a
// RestartCandidate event, and the first star of a group. One update can therefore add several
// points.
void UpdateRestartPoints(SessionInfo const& info, SessionMutator& mutator) {
    EventHistory const& h = info.event_history_;
    auto const& frame = info.frame_events_;
    auto& points = mutator.session_state_.restart_points_;
    if (frame.Contains(Participant) || frame.Contains(ChallengeStarted) || frame.Contains(LiftRideEnded) ||
        frame.Contains(Warp)) {
        // After a lift ride or a warp the old points belong to another place and are dropped.
        // Joining or starting a challenge keeps them and only adds the start.
        if (frame.Contains(LiftRideEnded) || frame.Contains(Warp))
            points.clear();
        std::optional<RestartPosition> at;
        GameEvent const* other = h.LatestOf({Participant, ChallengeStarted, LiftRideEnded, NewScene});
        GameEvent const* warp = h.Newest(Warp);
        auto const* target = warp ? warp->PayloadIf<Warp>() : nullptr;
        // The warp's target is used only if the warp is strictly newer than the other events and
        // its value isn't 1; otherwise the newest of those events decides the pose. On equal times
        // the other event wins.
        if (target && (!other || warp->time > other->time) && target->value != 1) {
            at = RestartPosition{.pos_ = {target->target_x, target->target_y},
                                 .dir_ = {target->heading_x, target->heading_y}};
        } else if (other && info.scene_info_) {
            auto const& scene = *info.scene_info_;
            auto const challenge = [&](std::uint64_t index) -> std::optional<RestartPosition> {
                if (index >= scene.challenges_.size())
                    return std::nullopt;
                return ns_scene::ChallengeStartPose(scene.challenges_[index]);
            };
            if (auto const* ride = other->PayloadIf<LiftRideEnded>())
                at = ns_scene::FindNearestListedPoint(scene, ride->lift_id);
            else if (auto const* started = other->PayloadIf<ChallengeStarted>())
                at = challenge(started->challenge);
            else if (auto const* participant = other->PayloadIf<Participant>())
                at = challenge(participant->challenge);
            else if (other->type == NewScene)
                at = scene.start_position_;
        }
        // No pose is found for an out-of-range challenge index or without scene information. After
        // a clear above, the list then stays empty unless a source below adds a point.
        if (at)
            AddRestartPoint(mutator, *at, {}, 0, restart_point_t::kAlways);
    }

    if (GameEvent const* candidate = frame.FindLast(RestartCandidate)) {
        auto const* p = candidate->PayloadIf<RestartCandidate>();
        RestartPosition const at{.pos_ = Flat(candidate->position), .dir_ = p ? math::Vec2<float>{p->heading_x, p->heading_y} : math::Vec2<float>{0.0f, 1.0f}};
        // Candidates count in two cases: alone outside a challenge, with full velocity and the
        // candidate's own keep flag, or in a room during a challenge, with half the velocity and
        // no keep flag. A solo challenge, or a room without one, adds none.
        bool const challenge = ChallengeActive(info);
        bool const room = InMultiplayerRoom(info);
        if (p && !challenge && !room)
            AddRestartPoint(mutator, at, p->velocity, p->flag, restart_point_t::kAnyTime, p->value);
        else if (p && challenge && room)
            AddRestartPoint(mutator, at, p->velocity * 0.5f, 0, restart_point_t::kMultiplayerChallenge, p->value);
    }

    if (auto const* star = frame.FindLast<StarGroupProgress>(); star && star->star_taken == 1 && star->star_index == 0) {
        // The returns in this block leave the whole function, so a further source of points must
        // be placed before it.
        if (!info.scene_info_ || star->group_index >= info.scene_info_->stargroups_.size())
            return;
        auto const& stars = info.scene_info_->stargroups_[star->group_index].stars_;
        if (stars.empty())
            return;
        math::Vec3<float> const velocity = PlayerVelocity(info);
        math::Vec2<float> const heading = UnitOr(Flat(velocity), {0.0f, 1.0f});
        math::Vec2<float> const p0{stars[0].x, stars[0].y};
        // Points from the second star through the first and beyond, to the side from which the
        // group is entered. With a single star, or two at the same spot, it is the reverse of the
        // player's heading.
        math::Vec2<float> const away = stars.size() >= 2 ? UnitOr(p0 - math::Vec2<float>{stars[1].x, stars[1].y}, heading * -1.0f)
                                                         : heading * -1.0f;
        // With the first star at (10, 0) and w 1, and the second at (10, 5), the point lies 3
        // units out at (10, -3). The heading is the player's direction of travel, or +y when
        // nearly standing still.
        RestartPosition const before{.pos_ = p0 + away * (stars[0].w + 2.0f), .dir_ = heading};
        AddRestartPoint(mutator, before, velocity, 0, restart_point_t::kAlways);
    }
}

// Tries three places in order: the load request's placement, the remembered lift's exit, then the
// scene's start with a small random offset. The first two must lie within the world bounds when an
// editor scene is there to supply them; the start position isn't checked.
void PlaceAtStart(SessionInfo const& info, SessionMutator& mutator) {
    // A load request's placement and a remembered lift belong to the mountain they were made for: a
    // mountain dropped on the window later keeps the last request in the history, and the current
    // scene's name (and with it its remembered lift) from before.
    auto const on_mountain = [&](std::optional<RestartPosition> const& p) {
        return p && (!info.editor_scene_ || InsideBounds({p->pos_.x, p->pos_.y, 0.0f}, info.editor_scene_->world_min_,
                                                         info.editor_scene_->world_max_));
    };
    std::optional<RestartPosition> place = LoadPlacement(info.event_history_);
    if (!on_mountain(place))
        place = StartLiftExit(info);
    if (!on_mountain(place))
        place.reset();
    if (!place && info.scene_info_) {
        RestartPosition const& start = info.scene_info_->start_position_;
        math::Vec2<float> const offset =
            StartOffset(RandomFloatSequence(), mutator.immortal_.Data().random_cursor_);
        place = RestartPosition{.pos_ = start.pos_ + offset, .dir_ = start.dir_};
    }
    if (!place)
        return;
    GameEvent warp;
    // The player isn't moved here; the placement is only requested as a Warp event.
    MakeEventWarp(warp, std::nullopt, 0, info.time_, place->pos_.x, place->pos_.y, place->dir_.x, place->dir_.y);
    Push(mutator, std::move(warp));

    SceneHeader const* scene = mutator.immortal_.Data().current_scene_.get();
    PreferencesLocal& prefs = mutator.preferences_local_;
    // Writes the preferences only when the scene's name differs from the stored one, which avoids
    // a save on each reload of the same mountain.
    if (scene && prefs.GetString("start_location", "") != scene->firstname_) {
        prefs.SetString("start_location", scene->firstname_);
        prefs._Save();
    }
}

// Turns headings by the side on which the player left, one axis at a time. With x bounds 0 to 100
// and the centre at x = -3, a heading of (-0.6, 0.8) becomes (0.6, 0.8); an axis within its bounds
// keeps its sign. Velocities are cleared so that no point carries the player straight out again.
void TurnRestartPointsInward(std::vector<restart_point_t>& points, math::Vec3<float> center, math::Vec2<float> lo,
                             math::Vec2<float> hi) {
    for (restart_point_t& point : points) {
        point.velocity = {};
        if (center.x < lo.x)
            point.heading.x = std::fabs(point.heading.x);
        else if (center.x > hi.x)
            point.heading.x = -std::fabs(point.heading.x);
        if (center.y < lo.y)
            point.heading.y = std::fabs(point.heading.y);
        else if (center.y > hi.y)
            point.heading.y = -std::fabs(point.heading.y);
    }
}

// Acts only when both the current and the previous centre are outside, so a single update beyond
// the edge is tolerated. It does nothing in a menu, on a lift or in the first second of a scene,
// when the position may not have settled.
void SendBackWhenOutOfBounds(SessionInfo const& info, SessionMutator& mutator,
                             std::optional<math::Vec3<float>> previous_center) {
    EventHistory const& h = info.event_history_;
    if (h.IsMenuOpen() || h.ActiveLiftRidePayload() || !info.editor_scene_ || !previous_center)
        return;
    GameEvent const* scene = h.Newest(NewScene);
    if (!scene || info.time_ - scene->time <= kSceneSettleTime)
        return;
    math::Vec2<float> const lo = info.editor_scene_->world_min_;
    math::Vec2<float> const hi = info.editor_scene_->world_max_;
    if (InsideBounds(PlayerCenter(info), lo, hi) || InsideBounds(*previous_center, lo, hi))
        return;
    // Measured before the new request is pushed, so that it gives the time since the earlier
    // restart and not since this one.
    auto const since_restart = h.TimeSinceLast(Restart, info.time_);
    TurnRestartPointsInward(mutator.session_state_.restart_points_, PlayerCenter(info), lo, hi);
    PushRestartRequest(info, mutator);
    mutator.event_history_.PushEmpty(PopupClosed, info.time_);
    bool const challenge = ChallengeActive(info);
    bool const multiplayer_challenge = challenge && InMultiplayerRoom(info);
    // Only the notice is held back here; the restart has already been requested. This keeps
    // repeated restarts near the edge from filling the screen with texts.
    if ((since_restart && *since_restart <= kOutOfBoundsNoticeGap) || multiplayer_challenge)
        return;
    std::u32string text = ns_game_texts::Translate("Out of bounds");
    if (challenge)
        text = ns_game_texts::Translate("Challenge aborted") + U" - " + text;
    ns_game_texts::AddAnimatedText(info, mutator, std::move(text), 2500);
}

void EventHandler::ProcessEvents_PostPlayer(SessionInfo const& info, MiscImmortalData& immortal,
                                            kestel::input_state const& input, SessionMutator& mutator) {
    post_player_memory_t& memory = mutator.context_.game_data_.post_player_;
    // Copied before any step runs, so the bounds check and the statistics see the same value from
    // the update before. It is empty until a first update has finished.
    std::optional<math::Vec3<float>> const previous_center = memory.previous_center;

    DiscoverTrials(info, mutator);
    handle_saved_game(info, mutator);
    ShowControllerChange(info, input, mutator, memory);
    UpdateJumpRecords(info, mutator);
    UpdateRestartPoints(info, mutator);
    UpdateStarGroups(info, mutator);
    LogCrash(info, mutator);
    OfferSportChoice(info, mutator);
    if (info.frame_events_.Contains(NewScene)) {
        // The session state is reset before the placement, so that the start warp is requested for
        // the fresh state.
        immortal.ResetSessionState();
        PlaceAtStart(info, mutator);
    }
    AnnouncePlayerMoved(info, mutator);
    AnswerCrash(info, mutator);
    UpdateTrickSequences(info, mutator);
    SendBackWhenOutOfBounds(info, mutator, previous_center);
    AnswerPopupClosed(info, mutator);
    OpenMapAfterChallenge(info, mutator);
    PlayerTrackSampler::Update(info, mutator);
    UpdateStatistics(info, mutator, previous_center);
    // Must stay last: stored earlier, it would only matter to steps that read the memory directly,
    // but here it also reflects the player's centre after all steps, ready as the next update's
    // previous one.
    memory.previous_center = PlayerCenter(info);
}

}  // namespace game
