// The event pass with the player, the first step of every game update after the session info is
// built. In order:
//    1. copy the player; note whether a lift ride is active;
//    2. a restart (Restart) puts the player back at a stored restart point and raises RestartDone;
//    3. in a multiplayer room, another client's pole swing within 2 m pushes the player
//       (PlayerSlapped);
//    4.-6. resets in place: ResetInPlace, a challenge step of kind 1, a bullet hitting this client;
//    7. a warp (Warp) places the player at its target;
//    8. with the menu open, nothing more;
//    9. during a lift ride the ride advances and carries the player;
//   10. the end of a ride (LiftRideEnded) places the player at the lift's exit;
//   11. the controls from the frame's input, and the player step;
//   12. the player is written back, also when a step throws.
// Worker thread, inside the update job.

#include <algorithm>
#include <cmath>

#include "game_src/input/control_record.h"
#include "game_src/events/event_handler.h"
#include "game_src/events/event_history.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/audio/voice_event.h"
#include "game_src/session/game_data.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/player/player_simulation.h"
#include "game_src/player/player_state.h"
#include "game_src/input/player_input.h"
#include "game_src/input/pole_marker_words.h"
#include "game_src/input/track_level.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "kestel_src/input_state.h"
#include "util_src/log.h"
#include "util_src/object_id.h"

namespace game {
namespace {

using enum EEvent;

constexpr float kRestartRefusal = 0.2f;            // s after a restart during which another is refused
constexpr float kRestartDistance = 75.0f;          // m
constexpr float kRestartDistanceMpChallenge = 5.0f;  // m, during a challenge in a multiplayer room
constexpr float kPushReachSq = 4.0f;               // (2 m)^2
constexpr float kPushMinMoveSq = 0.000625f;        // (0.025 m)^2
constexpr float kPushSpeed = 11.111112f;           // m/s added along the pusher's movement
constexpr float kLiftSlowRate = 0.0625f;           // ride progress per second without input
constexpr float kLiftRaise = 10.0f;                // m, the cable above the ground
constexpr float kLiftExitSpeed = 0.01f;            // m/s along the heading

// The player working copy and what placing it needs.
class PlayerPlacer {
public:
    PlayerPlacer(PlayerState& player, SessionInfo const& info) : player_(player), info_(info) {}

    float GroundHeight(math::Vec2<float> p) const {
        EditorScene const* scene = info_.editor_scene_;
        if (!scene || scene->grids_.heights_.empty() || scene->grids_.material_idx_.empty())
            return 0.0f;
        return ns_scene::SampleHeight(scene->grids_.heights_, scene->grids_.material_idx_, scene->world_min_,
                                      scene->world_max_, p);
    }

    void Place(math::Vec2<float> pos, float height, math::Vec2<float> heading, math::Vec3<float> velocity,
               std::uint8_t keep, bool posture) {
        ResetPlayer(player_, info_.GetPlayerSport(), posture, Heights(), velocity.x, velocity.y, velocity.z,
                    keep, pos.x, pos.y, height, heading.x, heading.y, TerrainOf(info_));
    }

    void PlaceOnGround(math::Vec2<float> pos, math::Vec2<float> heading, math::Vec3<float> velocity,
                       std::uint8_t keep, bool posture) {
        Place(pos, GroundHeight(pos), heading, velocity, keep, posture);
    }

    // Where the player is, with a new velocity. The facing direction goes with the rider's own
    // riding switch, not the one of the last restart, which would turn the rider around.
    void InPlace(math::Vec3<float> velocity) {
        math::Vec3<float> const c = GetPlayerCenterPosition(player_);
        Place({c.x, c.y}, c.z, player_.heading_, velocity, player_.motion_.riding_switch_, player_.posture_reset_);
    }
    void InPlaceScaled(float factor) { InPlace(GetPlayerVelocity(player_) * factor); }

    PlayerState& player() { return player_; }

private:
    math::marray<float> const& Heights() const {
        static math::marray<float> const none;
        return info_.editor_scene_ ? info_.editor_scene_->grids_.heights_ : none;
    }

    PlayerState& player_;
    SessionInfo const& info_;
};

bool InMultiplayerChallenge(SessionInfo const& info, SessionState const& state) {
    return state.multiplayer_ && info.event_history_.ActiveChallengePayload();
}

void ApplyRestart(SessionInfo const& info, SessionMutator& mutator, PlayerPlacer& placer) {
    float const now = info.time_;
    auto const since_restart = info.event_history_.TimeSinceLast(RestartDone, now);
    if (since_restart && *since_restart < kRestartRefusal)
        return;
    SessionState& state = mutator.session_state_;
    bool const mp_challenge = InMultiplayerChallenge(info, state);
    float const reach = mp_challenge ? kRestartDistanceMpChallenge : kRestartDistance;
    math::Vec3<float> const c = GetPlayerCenterPosition(placer.player());
    auto& points = state.restart_points_;
    while (!points.empty()) {
        restart_point_t const point = points.back();
        bool const only_one = points.size() == 1;
        bool const far = math::length(point.position - math::Vec2<float>{c.x, c.y}) > reach;
        bool const take = point.kind == restart_point_t::kMultiplayerChallenge
                              ? mp_challenge && (only_one || far)
                              : only_one || far || point.kind == restart_point_t::kAlways;
        if (!take || !only_one)
            points.pop_back();
        if (take) {
            placer.PlaceOnGround(point.position, point.heading, point.velocity, point.keep, true);
            mutator.event_history_.PushEmpty(RestartDone, now);
            return;
        }
    }
}

void ApplyPoleSwingPushes(SessionInfo const& info, SessionMutator& mutator, PlayerPlacer& placer) {
    MultiplayerSession const* room = mutator.session_state_.multiplayer_.get();
    if (!room)
        return;
    std::uint32_t const local_id = info.game_data_.local_id_;
    for (GameEvent const* e : info.frame_events_.FindAll(PoleSwingAnnounced)) {
        auto const* swing = e->PayloadIf<PoleSwingAnnounced>();
        if (!swing || swing->sender == local_id)
            continue;
        auto const last = room->FindClientPosition(swing->sender);
        if (!last)
            continue;
        math::Vec3<float> const moved = swing->position - *last;
        if (math::length_sq(swing->position - GetPlayerCenterPosition(placer.player())) > kPushReachSq ||
            math::length_sq(moved) < kPushMinMoveSq)
            continue;
        placer.InPlace(GetPlayerVelocity(placer.player()) + moved * (kPushSpeed / math::length(moved)));
        GameEvent slapped;
        MakeEventPlayerSlapped(slapped, swing->swing_id, static_cast<std::uint32_t>(util::next_object_id()),
                               swing->sender, local_id, info.time_, swing->position);
        mutator.event_history_.PushEvent(std::move(slapped));
    }
}

void ApplyResetsInPlace(SessionInfo const& info, PlayerPlacer& placer) {
    FrameEvents const& frame = info.frame_events_;
    if (frame.Contains(ResetInPlace))
        placer.InPlaceScaled(0.15f);
    if (auto const* step = frame.FindLast<ChallengeStep>(); step && step->missed())
        placer.InPlaceScaled(0.5f);
    if (auto const* hit = frame.FindLast<BulletHit>(); hit && hit->target_client() == info.game_data_.local_id_)
        placer.InPlaceScaled(0.5f);
}

void ApplyWarp(SessionInfo const& info, PlayerPlacer& placer) {
    if (!info.frame_events_.Contains(Warp))
        return;
    auto const* warp = info.event_history_.NewestPayload<Warp>();
    if (!warp) {
        LOG_W << "Warp without its target ignored";
        return;
    }
    placer.PlaceOnGround({warp->target_x, warp->target_y}, {warp->heading_x, warp->heading_y},
                         warp->velocity.value_or(math::Vec3<float>{}), 0, true);
}

// The lift named by a ride payload, or null (logged) when the scene has no such lift.
ns_sceneinfo_types::LiftInfo const* RideLift(SessionInfo const& info, ns_events::lift_ride_t const& ride) {
    ns_scene::SceneInfo const* scene = info.scene_info_;
    if (!scene || ride.lift_id >= scene->lifts_.size() || scene->lifts_[ride.lift_id].smooth_curve_.empty()) {
        LOG_W << "Lift ride on unknown lift" << ride.lift_id;
        return nullptr;
    }
    return &scene->lifts_[ride.lift_id];
}

// The age of the oldest touch (seconds): how long the platform has seen input; none without a touch.
std::optional<float> EarliestInputAge(kestel::input_state const& input) {
    std::optional<float> oldest;
    for (kestel::touch_t const& t : input.touches_px) {
        float const age = static_cast<float>(static_cast<double>(t.age) * 1e-9);
        if (!oldest || age > *oldest)
            oldest = age;
    }
    return oldest;
}

bool IsHeld(kestel::einput_phase p) {
    using kestel::einput_phase;
    return p == einput_phase::began || p == einput_phase::held || p == einput_phase::began_ended;
}

void AdvanceLiftRide(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     ns_events::lift_ride_t const& ride, PlayerPlacer& placer) {
    ns_sceneinfo_types::LiftInfo const* lift = RideLift(info, ride);
    if (!lift)
        return;
    float const elapsed = info.time_ - info.event_history_.LastTime(LiftRideStarted).value_or(info.time_);
    auto const input_age = EarliestInputAge(input);
    bool const hurried = (input_age && *input_age < elapsed) ||
                         (input.joypad_kind && IsHeld(input.key_phase[kestel::keys::pad_a]));
    float& progress = mutator.session_state_.lift_ride_progress_;
    progress += info.step_ * (hurried ? 1.0f : kLiftSlowRate);
    std::optional<RestartPosition> const exit = ns_scene::FindNearestListedPoint(*info.scene_info_, ride.lift_id);
    if (!exit)
        return;
    LiftRidePose const pose = LiftRidePoseAt(ride, lift->smooth_curve_, *exit, placer.GroundHeight(exit->pos_), progress);
    placer.Place({pose.position.x, pose.position.y}, pose.position.z, pose.heading,
                 math::Vec3<float>{pose.heading.x, pose.heading.y, 0.0f} * kLiftExitSpeed, 0, false);
}

void ApplyLiftRideEnd(SessionInfo const& info, PlayerPlacer& placer) {
    auto const* ended = info.frame_events_.FindLast<LiftRideEnded>();
    if (!ended || ended->keep_position)
        return;
    if (!RideLift(info, *ended))
        return;
    std::optional<RestartPosition> const exit = ns_scene::FindNearestListedPoint(*info.scene_info_, ended->lift_id);
    if (!exit)
        return;
    placer.PlaceOnGround(exit->pos_, exit->dir_, math::Vec3<float>{exit->dir_.x, exit->dir_.y, 0.0f} * kLiftExitSpeed, 0,
                         true);
}

input_options_t InputOptions(PreferencesLocal const& prefs) {
    bool const perspective = prefs.GetBool("perspective", true);
    return {.zones = {},
            .perspective_flag = perspective || prefs.GetBool("reverse_turn", false),
            .perspective = perspective};
}

void StepPlayer(SessionInfo const& info, MiscImmortalData& immortal, kestel::input_state const& input,
                SessionMutator& mutator, bool lift_ride, PlayerState& player) {
    EventHistory const& history = info.event_history_;
    FrameEvents const& frame = info.frame_events_;
    immortal_data_t& d = immortal.Data();
    SessionState& state = mutator.session_state_;
    float const now = info.time_;
    auto const on_voice = [&mutator](ns_audio::VoiceEvent const& voice) { mutator.PlaySound(voice.request); };
    auto const step = [&](control_record_t const& control, bool frozen) {
        StepPlayerSimulation(player, info, control, mutator, on_voice, frozen, now, info.GetPlayerSport(),
                             state.player_step_block_, info.step_);
    };

    if (history.IsOpenPopupModal() || lift_ride || frame.Contains(NewScene) || frame.Contains(LoadScene) ||
        history.IsTelescopeActive() || history.ActiveReplay()) {
        d.control_ = control_record_t{};
        if (lift_ride)
            TracePlayerOnLift(player, info, mutator, now);
        return;
    }
    GameEvent const* resumed = history.LatestOf({PopupClosed, LiftRideEnded});
    auto const input_age = EarliestInputAge(input);
    // A touch older than the closed popup or the ride's end is the one that closed it: it steers
    // nothing until it is lifted.
    if ((input_age && resumed && *input_age > now - resumed->time) || history.IsPopupOpen()) {
        d.control_ = control_record_t{};
        auto const kind = history.OpenPopupKind();
        step(d.control_, kind && *kind == ns_popup::kDuelStart);
        return;
    }
    std::uint32_t const scheme = info.game_data_.input_scheme_;
    input_scheme_state_t& scheme_state = d.player_input_.schemes[SchemeSlot(scheme)];
    control_channels_t const channels =
        ReadPlayerInput(scheme_state, scheme, input, InputOptions(info.context_.preferences_), now);
    step(TrackLevel(d.control_, channels, now, PoleMarkerWords(scheme_state)), false);
}

// Writes the working copy back on every way out, an exception included.
class PlayerWriteBack {
public:
    PlayerWriteBack(PlayerState& target, PlayerState const& working) : target_(target), working_(working) {}
    ~PlayerWriteBack() { target_ = working_; }
    PlayerWriteBack(PlayerWriteBack const&) = delete;
    PlayerWriteBack& operator=(PlayerWriteBack const&) = delete;

private:
    PlayerState& target_;
    PlayerState const& working_;
};

}  // namespace

LiftRidePose LiftRidePoseAt(ns_events::lift_ride_t const& ride, std::span<math::Vec3<float> const> curve,
                            RestartPosition const& exit, float exit_height, float progress) {
    boost::container::small_vector<math::Vec3<float>, 32> path;
    path.push_back({ride.values[0], ride.values[1], ride.values[2]});
    path.insert(path.end(), curve.begin(), curve.end());
    path.push_back({exit.pos_.x, exit.pos_.y, exit_height});
    for (std::size_t i = 2; i + 2 < path.size(); ++i)
        path[i].z += kLiftRaise;

    float const t = std::clamp(progress, 0.0f, 1.0f);
    float const s = t * t * (3.0f - 2.0f * t);
    float total = 0.0f;
    for (std::size_t i = 1; i < path.size(); ++i)
        total += math::length(path[i] - path[i - 1]);
    float remaining = s * total;
    math::Vec3<float> position = path.back();
    for (std::size_t i = 1; i < path.size(); ++i) {
        float const segment = math::length(path[i] - path[i - 1]);
        if (remaining <= segment) {
            float const f = segment > 0.0f ? remaining / segment : 0.0f;
            position = path[i - 1] + (path[i] - path[i - 1]) * f;
            break;
        }
        remaining -= segment;
    }
    math::Vec2<float> const boarding{ride.values[3], ride.values[4]};
    math::Vec2<float> heading = boarding + (exit.dir_ - boarding) * s;
    float const len_sq = math::length_sq(heading);
    heading = len_sq <= math::zero_length_sq ? math::Vec2<float>{0.0f, 1.0f} : heading * (1.0f / std::sqrt(len_sq));
    return {.position = position, .heading = heading};
}

void EventHandler::ProcessEvents_InclPlayer(SessionInfo const& info, MiscImmortalData& immortal,
                                            kestel::input_state const& input, SessionMutator& mutator) {
    PlayerState& stored = immortal.Data().players_[0];
    PlayerState player = info.players_[0];
    PlayerWriteBack const write_back(stored, player);
    PlayerPlacer placer(player, info);
    ns_events::lift_ride_t const* ride = info.event_history_.ActiveLiftRidePayload();

    if (info.frame_events_.Contains(Restart))
        ApplyRestart(info, mutator, placer);
    ApplyPoleSwingPushes(info, mutator, placer);
    ApplyResetsInPlace(info, placer);
    ApplyWarp(info, placer);
    if (info.event_history_.IsMenuOpen())
        return;
    if (ride)
        AdvanceLiftRide(info, mutator, input, *ride, placer);
    ApplyLiftRideEnd(info, placer);
    StepPlayer(info, immortal, input, mutator, ride != nullptr, player);
}

}  // namespace game
