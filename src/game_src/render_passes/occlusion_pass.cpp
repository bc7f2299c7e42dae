#include "game_src/render_passes/occlusion_pass.h"

#include <algorithm>

#include "game_src/frame/frame_info.h"
#include "game_src/render_passes/character_group.h"
#include "game_src/renderers/character_renderer.h"
#include "game_src/renderers/npc_renderer.h"
#include "gfx_src/instanced_batch.h"
#include "gfx_src/multi_obj_vbo.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_shader_fetcher.h"

namespace game {
namespace {

// The quality at which every caster is drawn without culling.
constexpr std::uint8_t kQualityTwoSided = 7;

bool HasOcclusionInstances(FrameInfo const& frame) {
    return std::any_of(
        frame.occlusion_batches_.begin(), frame.occlusion_batches_.end(),
        [](auto const& entry) { return !entry.second.empty() && entry.first.mesh != nullptr; });
}

bool HasAnimatedCharacters(FrameInfo const& frame) {
    ns_framedata::NPCRenderData const* data = NPCRenderer::RenderDataIn(frame, EGameItemBaseType::NPC);
    if (data == nullptr)
        return false;
    return std::any_of(data->occlusion_instances_.begin(), data->occlusion_instances_.end(),
                       [](auto const& entry) { return !entry.second.view_model_matrices_.empty(); });
}

bool HasRider(FrameInfo const& frame) {
    ns_framedata::CharacterRenderData const* data = FindCharacterRenderData(frame);
    return data != nullptr && !data->main_instances.empty();
}

void DrawOcclusionBatches(FrameInfo const& frame, gfx::MultiObjVBO const& vnf, gl::RenderState& state,
                          gl::GLGlobalState& gls) {
    if (!HasOcclusionInstances(frame))
        return;
    std::uint8_t const quality = frame.gfx_quality_[0];
    gl::ShaderUse use =
        gl::GLShaderFetcher::UseShader(gfx::FixedProgramName("DefaultOcclusion_Instanced", quality));
    use.SetCamera(frame.occlusion_camera_);
    use.EnableAttribute("aVertex", vnf.gl_vertex_buffer(), 0);
    use.DisableUnusedAttributes();
    for (auto const& [key, matrices] : frame.occlusion_batches_) {
        if (matrices.empty() || key.mesh == nullptr)
            continue;
        auto const* mesh = static_cast<gfx::SubObjVBO const*>(key.mesh);
        state.cull = key.kind != 1 && quality != kQualityTwoSided;
        gls.mark_out_of_sync();
        use.SetFloat("uAlpha", key.level == 100 ? 1.0f : static_cast<float>(key.level) / 100.0f);
        gfx::DrawInstancedBatch({.model_view_projections = matrices.data(),
                                .binding = &use,
                                .vertex_range = gfx::VertexRange{mesh->first_vertex, mesh->vertex_count},
                                .batch_size = 24,
                                .instance_count = matrices.size()},
                               false);
    }
}

// The animated characters, blended between their key frames as the material pass draws them.
void DrawAnimatedCharacters(FrameInfo const& frame, gfx::RenderLoopData const& loop, gl::RenderState& state,
                            gl::GLGlobalState& gls) {
    if (!HasAnimatedCharacters(frame))
        return;
    auto const found = gl::BinarySearchByName(loop.meshes.names(), "3f");
    if (!found.found || !loop.meshes.buffers()[found.index].uploaded())
        return;
    gfx::MultiObjVBO const& frames = loop.meshes.buffers()[found.index];
    ns_framedata::NPCRenderData const& data = *NPCRenderer::RenderDataIn(frame, EGameItemBaseType::NPC);
    std::uint8_t const quality = frame.gfx_quality_[0];
    state.cull = quality != kQualityTwoSided;
    gls.mark_out_of_sync();
    gl::ShaderUse use =
        gl::GLShaderFetcher::UseShader(gfx::FixedProgramName("Occlusion_3Frames_Instanced", quality));
    use.EnableAttribute("aVertex0", frames.gl_vertex_buffer(), 0);
    use.EnableAttribute("aVertex1", frames.gl_vertex_buffer(), 2);
    use.EnableAttribute("aVertex2", frames.gl_vertex_buffer(), 4);
    use.DisableUnusedAttributes();
    for (auto const& [sub, lists] : data.occlusion_instances_) {
        gfx::SubObjVBO const* mesh = data.AnimatedMesh(sub);
        std::size_t const count = lists.view_model_matrices_.size();
        if (mesh == nullptr || count == 0 || lists.frame_values_.size() < count)
            continue;
        gfx::DrawInstancedBatch({.model_view_projections = lists.view_model_matrices_.data(),
                                .floats1 = {"uFrameInterpolations", lists.frame_values_.data()},
                                .binding = &use,
                                .vertex_range = gfx::VertexRange{mesh->first_vertex, mesh->vertex_count},
                                .batch_size = 24,
                                .instance_count = count},
                               false);
    }
}

// The local rider, piece by piece, with the pieces' own model matrices.
void DrawRider(FrameInfo const& frame, gfx::MultiObjVBO const& vnf, gl::RenderState& state,
               gl::GLGlobalState& gls) {
    ns_framedata::CharacterRenderData const* data = FindCharacterRenderData(frame);
    if (data == nullptr || data->main_instances.empty())
        return;
    std::uint8_t const quality = frame.gfx_quality_[0];
    state.cull = quality != kQualityTwoSided;
    gls.mark_out_of_sync();
    gl::ShaderUse use = gl::GLShaderFetcher::UseShader(gfx::FixedProgramName("DefaultOcclusion", quality));
    use.SetCamera(frame.occlusion_camera_);
    use.EnableAttribute("aVertex", vnf.gl_vertex_buffer(), 0);
    use.DisableUnusedAttributes();
    for (CharacterPartInstance const& piece : data->main_instances)
        gfx::DrawInstancedBatch(
            {.instance_matrices = {.models = &piece.matrices.model_t},
             .binding = &use,
             .vertex_range = gfx::VertexRange{static_cast<std::uint32_t>(piece.first_vertex),
                                             static_cast<std::uint32_t>(piece.vertex_count)},
             .batch_size = 1,
             .instance_count = 1},
            false);
}

}  // namespace

bool FrameHasShadowCasters(FrameInfo const& frame) {
    return HasOcclusionInstances(frame) || HasRider(frame) || HasAnimatedCharacters(frame);
}

EOcclusionWork OcclusionPassWork(FrameInfo const& frame, bool target_cleared) {
    if ((frame.render_switches_.occlusion_pass & 1) == 0)
        return EOcclusionWork::None;
    if (FrameHasShadowCasters(frame))
        return EOcclusionWork::ClearAndDraw;
    return target_cleared ? EOcclusionWork::None : EOcclusionWork::Clear;
}

void DrawOcclusionPass(FrameInfo const& frame, gfx::RenderLoopData const& loop) {
    auto& gls = gl::GLGlobalState::instance();
    gl::RenderState& state = gls.requested();
    state.mask = "d";
    state.blend = false;
    state.depth_test = true;
    state.polygon_offset_fill = true;
    state.polygon_offset_factor = 3.5f;
    state.polygon_offset_units = 0.0f;
    gls.mark_out_of_sync();

    DrawAnimatedCharacters(frame, loop, state, gls);
    auto const vnf_index = gl::BinarySearchByName(loop.meshes.names(), "vnf");
    if (!vnf_index.found)
        return;
    gfx::MultiObjVBO const& vnf = loop.meshes.buffers()[vnf_index.index];
    if (!vnf.uploaded())
        return;
    DrawOcclusionBatches(frame, vnf, state, gls);
    DrawRider(frame, vnf, state, gls);
}

}  // namespace game
