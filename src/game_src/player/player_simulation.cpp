/*
 * Places the rider at a given spot or moves it on by one frame, turning session data into what the
 * rider physics read. A reset builds a new motion, poses the body on it and then refreshes the
 * summary fields, which are read from that pose. A frame step gathers terrain, events, entities
 * and multiplayer state into one context, hands it to StepPlayer and traces the result. On a lift
 * a smaller context serves the trace alone. The contexts hold pointers into the session, so it
 * must outlive the call.
 */
#include "game_src/player/player_simulation.h"

#include <cmath>

#include "game_src/events/event_history.h"
#include "game_src/session/game_data.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/player/player_state.h"
#include "game_src/player/player_step.h"
#include "game_src/player/player_trace.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"

namespace game {

void ResetPlayer(PlayerState& player, std::uint8_t sport, bool lift_to_ground, math::marray<float> const&,
                 float velocity_x, float velocity_y, float velocity_z, std::uint8_t riding_switch, float x, float y,
                 float z, float heading_x, float heading_y, PlayerTerrain const& terrain) {
    // A new motion drops whatever the old one held. The time owed in the accumulator lies outside
    // the motion and carries over the reset.
    PlayerMotion m;
    m.sport_ = sport >= 1 && sport <= 4 ? sport : 1;
    m.surface_ = terrain.Sample({x, y});
    m.position_ = {x, y, lift_to_ground ? m.surface_.height + 0.6f : z};

    math::Vec2<float> heading{heading_x, heading_y};
    // The squared length is tested first because a heading without length would divide by zero
    // below. (3, 4) has length 5 and becomes (0.6, 0.8).
    float const len_sq = math::length_sq(heading);
    heading = len_sq <= math::zero_length_sq ? math::Vec2<float>{0.0f, 1.0f} : heading / std::sqrt(len_sq);
    m.riding_switch_ = riding_switch ? 1 : 0;
    SetPlayerForward(m, {heading.x, heading.y, 0.0f}, 1.0f);  // stored turned around while riding switch

    math::Vec3<float> const v{velocity_x, velocity_y, velocity_z};
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) {
        m.velocity_dir_ = {heading.x, heading.y, 0.0f};
        m.speed_ = 0.0f;
    } else {
        SetVelocity(m, v);
    }
    // Riding switch: a turn back with nothing left to turn, so the first riding sub-step turns the
    // heading by its 2.4 degree step and drops the switch (recorded ghosts and replays start that way).
    // Riding forward there is nothing to turn back from: the rider keeps the heading it was given
    // instead of veering 2.4 degrees off it at every warp, restart and start.
    if (m.riding_switch_)
        m.switch_turn_ = 0.0f;

    player.motion_ = m;
    player.controls_ = control_record_t{};
    // With an empty history, cleared controls and zero step time, events from before the reset do
    // not reach the new pose.
    static EventHistory const no_events;
    UpdateCharacterPosture(player.posture_, m, terrain, player.controls_, no_events, 0, 0.0f, 0.0f);
    SyncPlayerSummary(player);
    player.posture_reset_ = lift_to_ground;
    player.keep_ = riding_switch;
}

PlayerTerrain TerrainOf(SessionInfo const& info) {
    EditorScene const* scene = info.editor_scene_;
    // Both grids are needed: with either one empty the default terrain is returned, which reads as
    // flat ground at height 0.
    if (!scene || scene->grids_.heights_.empty() || scene->grids_.material_idx_.empty())
        return {};
    return {.heights = &scene->grids_.heights_,
            .materials = &scene->grids_.material_idx_,
            .world_min = scene->world_min_,
            .world_max = scene->world_max_};
}

void StepPlayerSimulation(PlayerState& player, SessionInfo const& info, control_record_t const& control,
                          SessionMutator& mutator, voice_event_fn const& on_voice, bool frozen, float time,
                          std::int32_t sport, player_step_block_t& block, float dt) {
    // The negated test turns away NaN as well as negative times. An infinite time would keep the
    // sub-step loops of StepPlayer from ending. Zero passes and still runs the event part of the
    // step.
    if (!(dt >= 0.0f) || !std::isfinite(dt))
        return;
    player.motion_.sport_ = sport >= 1 && sport <= 4 ? static_cast<std::uint8_t>(sport) : 1;
    PlayerStepContext ctx{.terrain = TerrainOf(info),
                          .history = info.event_history_,
                          .frame = info.frame_events_,
                          .sink = mutator.event_history_,
                          .time = time,
                          .entities = &info.entity_tree_,
                          .on_voice = &on_voice,
                          .participant_id = info.game_data_.local_id_,
                          .multiplayer = info.session_state_.multiplayer_.get(),
                          .challenge_active = info.event_history_.ActiveChallengePayload() != nullptr,
                          .slide = {.speed = info.session_state_.snow_slide_.PushSpeed(),
                                    .heading = info.session_state_.snow_slide_.heading}};
    StepPlayer(player, ctx, control, frozen, block, dt);
    WritePlayerTrace(time, player, ctx);
}

void TracePlayerOnLift(PlayerState const& player, SessionInfo const& info, SessionMutator& mutator, float time) {
    PlayerStepContext const ctx{.terrain = TerrainOf(info),
                                .history = info.event_history_,
                                .frame = info.frame_events_,
                                .sink = mutator.event_history_,
                                .time = time,
                                .entities = &info.entity_tree_};
    WritePlayerTrace(time, player, ctx, ETraceState::Lift);
}

}  // namespace game
