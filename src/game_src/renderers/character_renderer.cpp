#include "game_src/renderers/character_renderer.h"

#include <algorithm>
#include <cmath>

#include <boost/any.hpp>

#include "game_src/character/character_models.h"
#include "game_src/event_history.h"
#include "game_src/player/player_state.h"
#include "game_src/preferences_local.h"
#include "game_src/session_info.h"
#include "game_src/update_context.h"
#include "gfx_src/mesh_map.h"
#include "gfx_src/obj_loader.h"
#include "math_src/camera.h"
#include "math_src/direction.h"
#include "math_src/model_matrix.h"
#include "util_src/log.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;
using ns_framedata::CharacterRenderData;

constexpr char const* kArrowMesh = "character_dirarrow.obj";
// The local rider floats this far above its pose, so the skis never sink into the snow they touch.
constexpr float kRiderLift = 0.04f;
constexpr float kArrowDistance = 9.0f;    // metres ahead of the rider's centre
constexpr float kArrowClearance = 1.0f;   // metres above the ground at least

V3 PlayerForward(PlayerState const& player) {
    PlayerMotion const& m = player.motion_;
    V3 const f = m.heading_ * m.heading_length_;
    return m.riding_switch_ == 1 ? f * -1.0f : f;
}

}  // namespace

float DirectionArrowAlpha(float speed) {
    return std::clamp(1.0f - (3.6f * speed - 10.0f) / 10.0f, 0.0f, 1.0f);
}

V3 DirectionArrowForward(V3 forward) {
    math::spherical_t const s = math::CartesianToSpherical(forward);
    if (!(s.radius > 0.0f))
        return forward;
    float const polar = std::clamp(s.polar, 0.34906584f, 2.7925267f);
    return {s.radius * std::sin(polar) * std::cos(s.azimuth), s.radius * std::sin(polar) * std::sin(s.azimuth),
            s.radius * std::cos(polar)};
}

V3 DirectionArrowColour(bool riding_switch) {
    V3 const c = riding_switch ? V3{1.0f, 0.0f, 0.0f} : V3{0.0f, 1.0f, 0.0f};
    return c + (V3{1.0f, 1.0f, 1.0f} - c) * 0.6f;
}

bool DirectionArrowAllowed(SessionInfo const& info, PlayerState const& player) {
    EventHistory const& h = info.event_history_;
    if (h.IsNewerThanAll(EEvent::TelescopeOn, {EEvent::TelescopeOff, EEvent::NewScene, EEvent::LiftRideStarted,
                                               EEvent::LiftRideEnded, EEvent::Restart, EEvent::PlayerMoved,
                                               EEvent::WentToBackground}))
        return false;
    if (h.ActiveLiftRidePayload() != nullptr || h.IsMenuOpen() || h.LastType130TimeIfActive().has_value() ||
        h.ActiveType23Payload().has_value() || h.IsType99Active())
        return false;
    if (info.Type45ParticipantTime(info.time_).has_value())
        return false;
    return !player.motion_.switch_turn_.has_value();
}

boost::any CharacterRenderer::doConstructRenderData() const { return CharacterRenderData{}; }

void CharacterRenderer::doLoadGL(GameItemRendererParams_Load& params) {
    LoadModels(params.mesh_caches.GetOrInsert("vnf"));
}

void CharacterRenderer::LoadModels(gfx::MultiObjVBO& vnf) {
    arrow_ = &vnf.GetOrCreate(kArrowMesh, [] { return gfx::LoadObjNew(kArrowMesh, 0, 0.95f); });
    InitCharacterModelInfos();
    for (CharacterModelInfo const& info : cmodelinfos) {
        std::string const file = info.cmodel_name_ + ".obj";
        gfx::SubObjVBO const& mesh = vnf.GetOrCreate(file, [&file] { return LoadCharacterModelMesh(file); });
        store_.piece_tables[info.cmodel_idx_] = BuildCharacterPieceTable(mesh.parts, info.cmodel_name_);
        store_.indices.push_back(info.cmodel_idx_);
    }
}

void CharacterRenderer::doCreateRenderData(GameItemRendererParams_CreateRenderData& params) {
    auto* data = boost::any_cast<CharacterRenderData>(&params.renderdata);
    if (data == nullptr) {
        params.renderdata = CharacterRenderData{};
        data = boost::any_cast<CharacterRenderData>(&params.renderdata);
    }
    FillRenderData(params.sessioninfo, *data, params.material_batches);
}

void CharacterRenderer::FillRenderData(SessionInfo const& info, CharacterRenderData& data,
                                       material_batches_t& batches) const {
    data.main_instances.clear();
    data.translucent_instances.clear();
    data.outline_points.clear();
    data.outline_colours.clear();
    if (store_.indices.empty())
        return;  // not loaded
    PlayerState const& player = info.players_[0];
    std::uint8_t const model = info.context_.preferences_.GetCharacterModelIdx(store_.indices);
    CharacterPieceTable const& table = store_.piece_tables.at(model);

    if (!info.event_history_.ActiveType23Payload().has_value()) {
        CharacterParts parts;
        PlaceCharacterParts(parts, player, kRiderLift);
        BuildCharacterRenderParts(parts, table, info.camera_,
                                  {.instances = &data.main_instances,
                                   .line_points = &data.outline_points,
                                   .line_colours = &data.outline_colours,
                                   .line_brightness = 1.0f,
                                   .whitening = 0.02f});
    }

    float const alpha = DirectionArrowAlpha(player.motion_.speed_);
    if (arrow_ == nullptr || alpha <= 0.01f || !DirectionArrowAllowed(info, player))
        return;
    V3 const forward = DirectionArrowForward(PlayerForward(player));
    V3 position = GetPlayerCenterPosition(player) + forward * kArrowDistance;
    if (info.scene_proxy_.editor_scene_ != nullptr)
        position.z = std::max(position.z, info.scene_proxy_.GetGroundPoint({position.x, position.y}).z + kArrowClearance);
    V3 const body_axis = math::direction_or_default(math::Line3<float>{player.motion_.position_ - player.motion_.up_,
                                                                       player.motion_.position_},
                                                    {0.0f, 0.0f, 1.0f});
    math::Mat4 matrix = math::make_frame(forward, body_axis);
    matrix.m[3] = position.x;
    matrix.m[7] = position.y;
    matrix.m[11] = position.z;
    math::ModelMatrices block;
    math::make_model_matrices(block, matrix);
    V3 const colour = DirectionArrowColour(player.motion_.riding_switch_ == 1);
    // Late group: drawn with blending, so the arrow fades as the rider speeds up.
    MaterialBatchKey const key{.first_group = 0,
                               .opaque = 1,
                               .mesh = arrow_,
                               .fixed_param = 1,
                               .material = EnvMaterial{.color_ = {colour.x, colour.y, colour.z, 1.0f},
                                                       .alpha_ = alpha,
                                                       .emission_ = 0.3f,
                                                       .sunSpecular_ = 0.2f,
                                                       .sunShine_ = 8.0f}};
    AddMaterialInstance(batches, key, block);
}

}  // namespace game
