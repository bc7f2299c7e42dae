/*
 * Adds light bodies to the entity tree when a scene is edited and draws them again from their
 * payloads each frame. The Add functions gather items or scene lights, let the shape builders
 * compute boxes and glows, and store each glow as the data of a proxy body. The Draw functions
 * later receive those bodies one at a time and append a quad or a mesh instance to the frame's
 * batches. The payload is thus the only link between the two phases for a glow, while a cable
 * piece needs just its transform.
 */
#include "game_src/renderers/various_lights.h"

#include <memory>
#include <utility>
#include <vector>

#include "game_src/environment/season_env.h"
#include "game_src/renderers/various_light_bodies.h"
#include "game_src/renderers/various_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_info.h"
#include "game_src/update_context.h"
#include "math_src/camera.h"

namespace game {
namespace {

using S = EGameItemSub;
using ns_entitydata::Various_Light_Data;

// The lamp-post kinds, in the order of their configuration index.
constexpr S kLampKinds[] = {S::Standing_Lyktstolpe0, S::Standing_Lyktstolpe1, S::Standing_Lyktstolpe2,
                            S::Standing_Lyktstolpe3};

// The body must exist before its payload can be attached, since the id comes from AddBody. From
// then on the entity owns the payload.
void AddLightProxy(EntityTree& tree, light_body_t body) {
    std::uint32_t const id = tree.AddBody(S::Various_Light_Proxy, body.box);
    tree.entity(id).data_ = std::make_unique<Various_Light_Data>(std::move(body.light));
}

float MeanScale(GameItem const& item) {
    return (item.scale_.x + item.scale_.y + item.scale_.z) / 3.0f;
}

}  // namespace

void AddHangingLightLines(GameItemRendererParams_Edited& params, VariousRendererData const& data) {
    // The two sub-types are collected separately, so a plain line never connects to a coloured one
    // even when their items stand close together.
    for (S const line : {S::Various_HangingLightLine0, S::Various_HangingLightLine1}) {
        std::vector<math::Vec3<float>> positions;
        for (GameItem const& item : params.gameitems)
            if (item.subtype_ == line)
                positions.push_back(item.placed());
        hanging_line_build_t built = BuildHangingLightLines(positions, line == S::Various_HangingLightLine1);
        // The box is the line-piece model's bounds under the same transform that is stored for
        // drawing, so culling and drawing agree.
        for (math::Mat4 const& m : built.pieces)
            params.entity_tree.AddBody(S::Various_HangingLightLine_Proxy,
                                       TransformedModelBounds(data.lightline_part_model_, m), std::nullopt,
                                       m);
        // The build result is dropped after this loop, so its lamps can be moved out instead of
        // copied.
        for (light_body_t& lamp : built.lamps)
            AddLightProxy(params.entity_tree, std::move(lamp));
    }
}

void AddLampPostBeams(GameItemRendererParams_Edited& params) {
    if (params.height_query.items_ == nullptr)
        return;
    math::Vec4<float> const colour = LampBeamColour();
    // The position in kLampKinds is also the index into the beam settings, so the array's order
    // must follow the numbered configuration kinds.
    for (std::uint32_t kind = 0; kind < std::size(kLampKinds); ++kind)
        for (GameItem const& item : *params.height_query.items_)
            if (item.subtype_ == kLampKinds[kind])
                AddLightProxy(params.entity_tree, LampPostBeam({.position = item.placed(),
                                                                .mean_scale = MeanScale(item),
                                                                .yaw = item.rot_z_,
                                                                .pitch = item.rot_x_},
                                                               LampBeamConfig(kind), colour));
}

// These lights come from the scene description, not from placed items, so without one nothing is
// added.
void AddSceneLights(GameItemRendererParams_Edited& params) {
    if (params.sceneinfo == nullptr)
        return;
    for (ns_sceneinfo_types::LightInfo const& light : params.sceneinfo->lights_)
        AddLightProxy(params.entity_tree, SceneLightBody(light));
}

void DrawLightProxy(GameItemRendererParams_CreateRenderData& params, std::uint32_t id, Entity const& body) {
    // A glow adds nothing to the occlusion batches, so a body listed just for occlusion is
    // skipped.
    if (ContainsSortedIndex(params.occlusion_only, id))
        return;
    // The cast gives null both for a body without data and for one with another payload type;
    // either way nothing is drawn.
    auto const* light = dynamic_cast<Various_Light_Data const*>(body.data_.get());
    if (light == nullptr)
        return;
    AddQuadToNamedBatch(params.quad_batches, light->batch,
                        MakeBeamQuad(light->segment, params.sessioninfo.camera_, light->colour,
                                     light->uv_rect, std::nullopt, light->widths));
}

void DrawHangingLightLinePiece(GameItemRendererParams_CreateRenderData& params,
                               VariousRendererData const& data, Entity const& body) {
    // The season's base material is copied so that the black colour set next stays local to the
    // cables and hangers.
    EnvMaterial material = params.sessioninfo.context_.immortal_.Data().season_env_.base_material_;
    material.color_ = {0.0f, 0.0f, 0.0f, 1.0f};
    // The pieces are scaled unevenly (and the hangers mirrored), so their normals need the inverse
    // transpose.
    math::ModelMatrices block;
    math::make_model_matrices_inverse(block, body.transform_.value_or(math::mat4_identity()));
    AddMaterialInstance(params.material_batches,
                        MaterialBatchKey{.first_group = 1,
                                         .opaque = 1,
                                         .mesh = &data.lightline_part_model_,
                                         .fixed_param = 1,
                                         .material = material,
                                         .part_colours = 0},
                        block);
}

}  // namespace game
