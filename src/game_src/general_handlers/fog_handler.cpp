/*
 * Each update moves the session's fog towards a target that depends on what the player is doing.
 * The situation is gathered into a plain struct first, so that choosing the target needs nothing
 * but that struct and the configuration. The target carries its own speed or asks for a jump,
 * FogStepFactor turns this into a fraction, and StepFog moves every fog field by that fraction of
 * the remaining way. The fog itself lives in the session state, so a changed target continues from
 * the current look.
 */
#include "game_src/general_handlers/fog_handler.h"

#include <algorithm>
#include <cmath>

#include "game_src/events/event_history.h"
#include "game_src/events/menu_page_ids.h"
#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/scene/scene_info.h"
#include "game_src/environment/season_env.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

constexpr float kLoadSettleSeconds = 2.0f;
constexpr float kAheadPerSpeed = 17.0f;  // metres ahead of the rider per m/s on a hidden track

// The challenges whose poles are the hidden track's.
bool IsHiddenTrackChallenge(std::int32_t id) { return id >= 343 && id <= 350; }

// On a hidden-track challenge: the ground point ahead of the rider; nothing otherwise.
std::optional<math::Vec3<float>> HiddenTrackAhead(SessionInfo const& info) {
    // The challenge index is checked against the loaded scene before use; the track is then
    // recognised by the challenge's subtype, not by its index.
    ns_events::challenge_started_t const* run = info.event_history_.ActiveChallengePayload();
    if (run == nullptr || info.scene_info_ == nullptr || run->challenge >= info.scene_info_->challenges_.size())
        return std::nullopt;
    if (!IsHiddenTrackChallenge(info.scene_info_->challenges_[run->challenge].subtype_))
        return std::nullopt;
    PlayerState const& player = info.players_[0];
    math::Vec3<float> const p = GetPlayerCenterPosition(player);
    math::Vec3<float> const v = GetPlayerVelocity(player);
    float const speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    math::Vec2<float> const d = GetSkiDirectionXY(player);
    // The point moves further ahead with speed: at speed 10 it lies 170 along the ski direction,
    // and at a standstill it is the rider's own position.
    math::Vec2<float> const ahead{p.x + d.x * kAheadPerSpeed * speed, p.y + d.y * kAheadPerSpeed * speed};
    // Without an editor scene no ground point is looked up, and the rider's height is used.
    if (info.scene_proxy_.editor_scene_ == nullptr)
        return math::Vec3<float>{ahead.x, ahead.y, p.z};
    return info.scene_proxy_.GetGroundPoint(ahead);
}

fog_situation_t GatherSituation(SessionInfo const& info) {
    EventHistory const& history = info.event_history_;
    fog_situation_t s;
    s.env_colour = EnvironmentFogColour(info.context_.immortal_.Data().season_env_, info.session_state_.light_);
    s.eye = info.camera_.eye;
    s.player = GetPlayerCenterPosition(info.players_[0]);
    s.far_plane = info.camera_.near_far.y;
    s.perspective = info.context_.preferences_.GetUInt("perspective", 1) != 0;
    std::optional<float> const since_loaded = history.TimeSinceLast(EEvent::LoadSceneFinished, info.time_);
    // A history without any finished load also counts as loading, so the fog jumps to the normal
    // look from the first update on.
    s.loading = info.frame_events_.Contains(EEvent::NewScene) || info.frame_events_.Contains(EEvent::LoadScene) ||
                !since_loaded.has_value() || *since_loaded < kLoadSettleSeconds;
    s.telescope = history.IsTelescopeActive();
    s.hidden_track_ahead = HiddenTrackAhead(info);
    s.countdown = info.DuelCountdownTime(info.time_);
    s.popup = history.IsPopupOpen();
    std::uint8_t const page = SessionInfo::CurrentMenuPage(history);
    // The splash and minimap pages do not count as menu pages here, so they do not bring the dark
    // fog.
    s.menu_page = SessionInfo::IsMenuOpen(history) && page != ns_gamemenu::kPageSplash &&
                  page != ns_gamemenu::kPageMinimap;
    s.lift_ride = history.ActiveLiftRidePayload() != nullptr;
    return s;
}

}  // namespace

// The fog closes around the far plane, which hides the edge where drawing stops. A far plane of
// 1000 gives 920 to 1050 in perspective and 1000 to 1100 otherwise.
math::Vec2<float> NormalFogRange(float far_plane, bool perspective) {
    return perspective ? math::Vec2<float>{0.92f * far_plane, 1.05f * far_plane}
                       : math::Vec2<float>{far_plane, 1.1f * far_plane};
}

// The first matching case wins: loading, telescope, hidden track, countdown, then normal or dark
// fog. A lift ride makes every easing four times as fast.
fog_target_t ChooseFogTarget(fog_situation_t const& s, fog_config_t const& config) {
    math::Vec2<float> const normal = NormalFogRange(s.far_plane, s.perspective);
    float const lift = s.lift_ride ? 4.0f : 1.0f;
    // The rate of 0 has no effect because the jump flag makes FogStepFactor return 1.
    if (s.loading)
        return {.fog = {s.env_colour, s.eye, normal, 0.8f}, .rate = 0.0f, .jump = true};
    if (s.telescope)
        return {.fog = {s.env_colour, s.eye, {0.6f * normal.x, normal.y}, 0.99f}, .rate = 8.0f * lift};
    if (s.hidden_track_ahead)
        return {.fog = {{0.0f, 0.0f, 0.0f}, *s.hidden_track_ahead, config.challenge_range, 0.8f}, .rate = 8.0f * lift};
    if (s.countdown) {
        float const t = *s.countdown / 3.0f;
        math::Vec2<float> const r0 = config.countdown_start;
        math::Vec2<float> const r1 = config.countdown_end;
        // Each configured pair holds the two values of one end of the range: countdown_start gives
        // the near end and countdown_end the far end, with x used at countdown 0 and y at 3. At
        // 1.5 both ends are halfway.
        math::Vec2<float> const range{r0.x + (r0.y - r0.x) * t, r1.x + (r1.y - r1.x) * t};
        float const rate = (s.popup || s.menu_page) ? 12.0f : 4.0f;
        return {.fog = {config.dark_colour, s.player, range, 0.8f}, .rate = rate * lift};
    }
    if (!s.popup && !s.menu_page)
        return {.fog = {s.env_colour, s.eye, normal, 0.8f}, .rate = 4.0f * lift};
    // Centred midway between the rider and the camera, so the dark range is measured from a point
    // between them.
    return {.fog = {config.dark_colour, (s.player + s.eye) * 0.5f, config.dark_range, 0.8f}, .rate = 12.0f * lift};
}

float FogStepFactor(fog_target_t const& target, bool snap, float step) {
    if (target.jump || snap)
        return 1.0f;
    // Capped at 1 so that a long step lands on the target instead of passing it: a step of 0.1 s
    // at rate 12 would give 1.2. At 1/60 s and rate 4 the fog covers about 7 % of the remaining
    // way.
    return std::min(1.0f, step * target.rate);
}

void StepFog(FogState& fog, FogState const& target, float k) {
    fog.colour += (target.colour - fog.colour) * k;
    fog.position += (target.position - fog.position) * k;
    fog.range += (target.range - fog.range) * k;
    fog.max_alpha += (target.max_alpha - fog.max_alpha) * k;
}

fog_config_t const& ConfiguredFog() {
    // Read once, at the first call, and kept from then on.
    static fog_config_t const config{
        .dark_range = misc::live_file::get_vec2("fogdark.range_", {}),
        .dark_colour = misc::live_file::get_vec3("fogdark.color_", {}),
        .challenge_range = misc::live_file::get_vec2("fogchallenge.range_", {}),
        .countdown_start = misc::live_file::get_vec2("foghandler.challenge_countdown.r0", {}),
        .countdown_end = misc::live_file::get_vec2("foghandler.challenge_countdown.r1", {}),
    };
    return config;
}

template class GeneralHandler<dummy_fog_handler_renderdata_t>;

FogHandler::FogHandler() : GeneralHandler("foghandler") {}

FogHandler::~FogHandler() = default;

void FogHandler::impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const&,
                             inputhandled_t&) {
    fog_target_t const target = ChooseFogTarget(GatherSituation(info), config_ ? *config_ : ConfiguredFog());
    // A warp or a challenge start can move the rider at once; easing would leave the fog trailing
    // behind from the old place.
    bool const snap = info.frame_events_.Contains(EEvent::Warp) || info.frame_events_.Contains(EEvent::ChallengeStarted);
    StepFog(mutator.session_state_.fog_, target.fog, FogStepFactor(target, snap, info.step_));
}

// Takes effect at the next update and replaces the configured values as a whole, so every field
// must be filled in.
void FogHandler::SetConfig(fog_config_t const& config) { config_ = config; }

}  // namespace game
