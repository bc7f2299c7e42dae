#include "game_src/player/player_simulation.h"

#include <cmath>

#include "game_src/player/player_state.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session_info.h"

namespace game {

void ResetPlayer(PlayerState& player, std::uint8_t sport, bool posture_reset, util::marray<float> const&,
                 float velocity_x, float velocity_y, float velocity_z, std::uint8_t keep, float x, float y,
                 float height, float heading_x, float heading_y) {
    player = PlayerState{};
    player.center_ = {x, y, height};
    player.velocity_ = {velocity_x, velocity_y, velocity_z};
    math::Vec2<float> const heading{heading_x, heading_y};
    float const length = math::length(heading);
    player.heading_ = length > 0.0f ? heading * (1.0f / length) : math::Vec2<float>{0.0f, 1.0f};
    player.sport_ = sport;
    player.posture_reset_ = posture_reset;
    player.keep_ = keep;
}

void StepPlayerSimulation(PlayerState& player, SessionInfo const& info, control_record_t const&,
                          SessionMutator&, voice_event_fn const&, bool frozen, float, std::int32_t,
                          player_step_block_t&, float dt) {
    if (frozen || !(dt > 0.0f))
        return;
    math::Vec2<float> const pos =
        math::Vec2<float>{player.center_.x, player.center_.y} +
        math::Vec2<float>{player.velocity_.x, player.velocity_.y} * dt;
    float height = player.center_.z + player.velocity_.z * dt;
    if (EditorScene const* scene = info.editor_scene_; scene && !scene->grids_.heights_.empty() &&
                                                          !scene->grids_.material_idx_.empty())
        height = ns_scene::SampleHeight(scene->grids_.heights_, scene->grids_.material_idx_, scene->world_min_,
                                        scene->world_max_, pos);
    player.center_ = {pos.x, pos.y, height};
}

}  // namespace game
