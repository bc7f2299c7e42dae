/*
 * Gathers the frame's birds and animated characters into plain draw records, then draws them all
 * with one program and one vertex buffer. The two Append functions copy no instance data: each
 * record holds pointers into the render data, so it has to be drawn before that data changes or
 * goes away. DrawBirdsAndCharactersGroup walks the records in the order they were appended and
 * changes the material uniforms only when the material name changes.
 */
#include "game_src/render_passes/figure_group.h"

#include <optional>
#include <string>

#include "game_src/environment/season_env.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/render_thread_data.h"
#include "game_src/render_passes/material_pass.h"
#include "game_src/renderers/moving_renderer.h"
#include "game_src/renderers/npc_renderer.h"
#include "gfx_src/instanced_batch.h"
#include "gfx_src/lit_material.h"
#include "gfx_src/multi_obj_vbo.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/material_set.h"

namespace game {
namespace {

constexpr std::string_view kProgram = "SimpleMaterial_3Frames_Instanced";
constexpr std::size_t kBatch = 24;

}  // namespace

void AppendBirdFigureDraws(std::vector<figure_draw_t>& draws, ns_framedata::MovingRenderData const* data) {
    if (data == nullptr || data->bird_mesh == nullptr)
        return;
    // The tints decide how many birds are drawn. Longer parallel lists are cut to that count, but
    // one shorter list drops the whole draw, because the record's raw pointers would be read past
    // the end: 5 tints with 4 wing phases draw no bird.
    std::size_t const count = data->tints.size();
    if (count == 0 || data->birds.models.size() < count || data->birds.normals.size() < count ||
        data->wing_phase.size() < count)
        return;
    draws.push_back({.material = kBirdMaterial,
                     .mesh = data->bird_mesh,
                     .models = data->birds.models.data(),
                     .normals = data->birds.normals.data(),
                     .frames = data->wing_phase.data(),
                     .colours = data->tints.data(),
                     .count = count});
}

void AppendCharacterFigureDraws(std::vector<figure_draw_t>& draws, ns_framedata::NPCRenderData const* data) {
    if (data == nullptr)
        return;
    // `lists` has to stay a reference: the records keep pointers into its arrays, and a copy would
    // be gone after each turn of the loop.
    for (auto const& [sub, lists] : data->main_instances_) {
        std::size_t const count = lists.instance_colors_.size();
        gfx::SubObjVBO const* mesh = data->AnimatedMesh(sub);
        // An unusable kind is skipped on its own, so the kinds after it still get their records.
        if (count == 0 || mesh == nullptr || lists.model_records_.size() < count || lists.frame_values_.size() < count)
            continue;
        draws.push_back({.material = kFigureMaterial,
                         .mesh = mesh,
                         .models = lists.model_records_.models.data(),
                         .normals = lists.model_records_.normals.data(),
                         .frames = lists.frame_values_.data(),
                         .colours = lists.instance_colors_.data(),
                         .count = count});
    }
}

void DrawBirdsAndCharactersGroup(MaterialPassInput const& input) {
    FrameInfo const& frame = input.frame;
    std::vector<figure_draw_t> draws;
    AppendBirdFigureDraws(draws, MovingRenderer::RenderDataIn(frame, EGameItemBaseType::Moving));
    AppendCharacterFigureDraws(draws, NPCRenderer::RenderDataIn(frame, EGameItemBaseType::NPC));
    // Leaves before the requested state is touched when there is nothing to draw.
    if (draws.empty() || input.context.render_loop_data == nullptr)
        return;
    gfx::RenderLoopData const& loop = *input.context.render_loop_data;
    gfx::MultiObjVBO const* buffer = UploadedMeshBuffer(loop, "3f");
    if (buffer == nullptr)
        return;

    auto& gls = gl::GLGlobalState::instance();
    gl::RenderState& state = gls.requested();
    // The flag is written straight into the requested state, so the state tracker is told
    // afterwards that it may differ from what GL has.
    state.cull = true;
    gls.mark_out_of_sync();
    gl::GLTextureHolder const& scene_occlusion =
        input.render_state != nullptr ? input.render_state->scene_textures_[0] : loop.fallback_texture;
    // The bind sets up kFigureMaterial. Without a render state the loop below never replaces it,
    // so the birds are then drawn with it too. The lowest bit of the frame number alternates
    // between two occlusion depth entries: frame 6 takes entry 0, frame 7 entry 1.
    gl::ShaderUse use = gfx::BindLitMaterialShader(
        input.context, gfx::FixedProgramName(kProgram, frame.gfx_quality_[0]), kFigureMaterial, frame.camera_,
        frame.occlusion_camera_, loop.occlusion_depth[frame.frame_number_ & 1], scene_occlusion, input.shading,
        gfx::LitPass{.value = 0, .mode = 2});
    static constexpr std::array<std::string_view, 6> kAttributes = {"aVertex0", "aNormal0", "aVertex1",
                                                                    "aNormal1", "aVertex2", "aNormal2"};
    // `i` picks both the name and the attribute's place in the buffer, so the order of kAttributes
    // must not change: aVertex1 goes with 2.
    for (std::size_t i = 0; i < kAttributes.size(); ++i)
        use.EnableAttribute(kAttributes[i], buffer->gl_vertex_buffer(), i);
    use.DisableUnusedAttributes();
    use.UseIndices(buffer->gl_indices());

    // Starts empty, so the first record sets its uniforms. As the birds come before the
    // characters, the uniforms are set at most twice.
    std::string_view bound_material;
    for (figure_draw_t const& d : draws) {
        if (d.material != bound_material && input.render_state != nullptr) {
            use.SetMaterialUniforms(ToGlMaterial(input.render_state->season_env_.MaterialOrBase(d.material)),
                                    frame.light_.material_color_scale_);
            bound_material = d.material;
        }
        gfx::DrawInstancedBatch({.instance_matrices = {d.models, d.normals},
                                .floats1 = {"uFrameInterpolations", d.frames},
                                .vec3s = {"uMaterialColors", d.colours},
                                .upload_normal_matrices = true,
                                .binding = &use,
                                .vertex_range = gfx::VertexRange{d.mesh->first_vertex, d.mesh->vertex_count},
                                .batch_size = kBatch,
                                .instance_count = d.count},
                               false);
    }
}

}  // namespace game
