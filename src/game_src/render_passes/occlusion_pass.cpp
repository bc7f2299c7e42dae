/*
 * Renders the depth of everything that casts a shadow, as seen by the occlusion camera, and
 * decides beforehand whether that is needed. OcclusionPassWork answers first from the frame alone;
 * DrawOcclusionPass then runs one draw function per kind of caster. Small lookup helpers return a
 * kind's data only when it can be drawn, and both the decision and most draw functions use them,
 * so the two sides agree. The draw functions share one requested GL state. Each sets culling for
 * itself, so none depends on what the one before it left behind.
 */
#include "game_src/render_passes/occlusion_pass.h"

#include <algorithm>

#include "game_src/frame/frame_info.h"
#include "game_src/render_passes/character_group.h"
#include "game_src/render_passes/net_group.h"
#include "game_src/renderers/character_renderer.h"
#include "game_src/renderers/lift_renderer.h"
#include "game_src/renderers/net_renderer.h"
#include "game_src/renderers/npc_renderer.h"
#include "game_src/renderers/train_renderer.h"
#include "gfx_src/instanced_batch.h"
#include "gfx_src/multi_obj_vbo.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/gl_vbo_holder.h"

namespace game {
namespace {

// The quality at which every caster is drawn without culling.
constexpr std::uint8_t kQualityTwoSided = 7;

// Tests the same two conditions on which DrawOcclusionBatches skips an entry; keep them alike, or
// the pass is asked for with nothing to draw.
bool HasOcclusionInstances(FrameInfo const& frame) {
    return std::any_of(
        frame.occlusion_batches_.begin(), frame.occlusion_batches_.end(),
        [](auto const& entry) { return !entry.second.empty() && entry.first.mesh != nullptr; });
}

// Looks only at the matrix lists. DrawAnimatedCharacters also needs the mesh and the frame values,
// so a true result does not promise a draw.
bool HasAnimatedCharacters(FrameInfo const& frame) {
    ns_framedata::NPCRenderData const* data = NPCRenderer::RenderDataIn(frame, EGameItemBaseType::NPC);
    if (data == nullptr)
        return false;
    return std::any_of(data->occlusion_instances_.begin(), data->occlusion_instances_.end(),
                       [](auto const& entry) { return !entry.second.view_model_matrices_.empty(); });
}

// Null unless the cable buffer is on the GPU and at least one pass has a range. Callers can
// therefore use the buffer of a non-null result without further checks.
ns_framedata::LiftRenderData const* CablesIn(FrameInfo const& frame) {
    auto const* data = GameItemRenderer<ns_framedata::LiftRenderData>::RenderDataIn(frame, EGameItemBaseType::Lift);
    if (data == nullptr || !data->cable_buffer || !data->cable_buffer->uploaded())
        return nullptr;
    // The ranges are kept as one list per pass, and a single filled list is enough.
    bool const any = std::any_of(data->pass_ranges.begin(), data->pass_ranges.end(),
                                 [](auto const& list) { return !list.empty(); });
    return any ? data : nullptr;
}

// Uses the net group's own conditions for data, draws and an uploaded mesh, so a net casts a
// shadow only when its fabric can be drawn too.
ns_framedata::NetRenderData const* NetsIn(FrameInfo const& frame) {
    auto const* data = GameItemRenderer<ns_framedata::NetRenderData>::RenderDataIn(frame, EGameItemBaseType::Net);
    if (data == nullptr || data->fabric_draws.empty() || !data->fabric_mesh || !data->fabric_mesh->uploaded())
        return nullptr;
    return data;
}

// Null when there are no rail ranges or their mesh is not uploaded yet.
ns_framedata::TrainRenderData const* RailsIn(FrameInfo const& frame) {
    auto const* data =
        GameItemRenderer<ns_framedata::TrainRenderData>::RenderDataIn(frame, EGameItemBaseType::Train);
    if (data == nullptr || data->rail_ranges.empty() || !data->rail_mesh || !data->rail_mesh->uploaded())
        return nullptr;
    return data;
}

// The rider counts as present as soon as one piece is listed.
bool HasRider(FrameInfo const& frame) {
    ns_framedata::CharacterRenderData const* data = FindCharacterRenderData(frame);
    return data != nullptr && !data->main_instances.empty();
}

void DrawOcclusionBatches(FrameInfo const& frame, gfx::MultiObjVBO const& vnf, gl::RenderState& state,
                          gl::GLGlobalState& gls) {
    // Avoids binding the program and buffers for a frame in which every entry would be skipped.
    if (!HasOcclusionInstances(frame))
        return;
    std::uint8_t const quality = frame.gfx_quality_[0];
    gl::ShaderUse use =
        gl::GLShaderFetcher::UseShader(gfx::FixedProgramName("DefaultOcclusion_Instanced", quality));
    use.SetCamera(frame.occlusion_camera_);
    use.EnableAttribute("aVertex", vnf.gl_vertex_buffer(), 0);
    use.DisableUnusedAttributes();
    // All entries share one vertex and index buffer, bound once here; the loop only picks ranges
    // out of it.
    use.UseIndices(vnf.gl_indices());
    for (auto const& [key, matrices] : frame.occlusion_batches_) {
        if (matrices.empty() || key.mesh == nullptr)
            continue;
        // The key's mesh must point to a SubObjVBO: the cast checks nothing.
        auto const* mesh = static_cast<gfx::SubObjVBO const*>(key.mesh);
        // Culling depends on the entry, so it is decided inside the loop and marked again for each
        // one. An entry of kind 1 is drawn from both sides at any quality, the others only at
        // quality 7.
        state.cull = key.kind != 1 && quality != kQualityTwoSided;
        gls.mark_out_of_sync();
        // Levels are percentages: 100 gives 1.0 and 40 gives 0.4.
        use.SetFloat("uAlpha", key.level == 100 ? 1.0f : static_cast<float>(key.level) / 100.0f);
        gfx::DrawInstancedBatch({.model_view_projections = matrices.data(),
                                .binding = &use,
                                .vertex_range = gfx::VertexRange{mesh->first_vertex, mesh->vertex_count},
                                .batch_size = 24,
                                .instance_count = matrices.size()},
                               false);
    }
}

// The flat program seen from the sun, over a buffer of world-space points, both sides drawn.
gl::ShaderUse UseWorldPointsProgram(FrameInfo const& frame, gl::GLVBOHolder const& points, gl::RenderState& state,
                                    gl::GLGlobalState& gls) {
    state.cull = false;
    gls.mark_out_of_sync();
    gl::ShaderUse use =
        gl::GLShaderFetcher::UseShader(gfx::FixedProgramName("LiftCableFixed", frame.gfx_quality_[0]));
    use.SetCamera(frame.occlusion_camera_);
    // The points are already in world space, so no model matrix may move them.
    use.SetIdentityModel();
    use.EnableAttribute("aVertex", points, 0);
    use.DisableUnusedAttributes();
    return use;
}

// The cables as lines through their ribbons' points: thin as they are, they cast a thin shadow.
void DrawCables(FrameInfo const& frame, gl::RenderState& state, gl::GLGlobalState& gls) {
    ns_framedata::LiftRenderData const* data = CablesIn(frame);
    if (data == nullptr)
        return;
    gl::ShaderUse const use = UseWorldPointsProgram(frame, *data->cable_buffer, state, gls);
    // The lists of all passes are drawn here, whichever pass a range belongs to. Each range is a
    // strip of its own, so separate cables are not joined by a line.
    for (auto const& list : data->pass_ranges)
        for (auto const& [first, count] : list)
            if (count > 0)
                gl::DrawArrays(GL_LINE_STRIP, static_cast<GLint>(first), static_cast<GLsizei>(count), false);
}

// The nets in the pose the player pushes them into, as the net group draws them.
void DrawNets(FrameInfo const& frame, gl::RenderState& state, gl::GLGlobalState& gls) {
    ns_framedata::NetRenderData const* data = NetsIn(frame);
    if (data == nullptr)
        return;
    // A net casts its shadow whichever side faces the sun.
    state.cull = false;
    gls.mark_out_of_sync();
    gl::ShaderUse use =
        gl::GLShaderFetcher::UseShader(gfx::FixedProgramName("NetOcclusion", frame.gfx_quality_[0]));
    use.SetCamera(frame.occlusion_camera_);
    // The same point that DrawNetGroup passes as uPlayerPosition. If the two differed, the shadow
    // would show the net in another pose than the visible fabric.
    use.SetVec3("uPlayerCenter", frame.player_centre_);
    EnableNetFabricAttributes(use, *data->fabric_mesh);
    // Colours are ignored, as only depth is written; the ranges are still drawn one by one.
    for (ns_framedata::NetFabricDraw const& draw : data->fabric_draws)
        if (draw.vertex_count > 0)
            gl::DrawArrays(GL_TRIANGLES, static_cast<GLint>(draw.first_vertex),
                           static_cast<GLsizei>(draw.vertex_count), false);
}

void DrawRails(FrameInfo const& frame, gl::RenderState& state, gl::GLGlobalState& gls) {
    ns_framedata::TrainRenderData const* data = RailsIn(frame);
    if (data == nullptr)
        return;
    gl::ShaderUse use = UseWorldPointsProgram(frame, *data->rail_mesh, state, gls);
    // The colour never reaches the target, since the pass's mask lets only depth through.
    use.SetVec4("uColor", {0.0f, 0.0f, 0.0f, 1.0f});
    for (auto const& [first, count] : data->rail_ranges)
        if (count > 0)
            gl::DrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count), false);
}

// The animated characters, blended between their key frames as the material pass draws them.
void DrawAnimatedCharacters(FrameInfo const& frame, gfx::RenderLoopData const& loop, gl::RenderState& state,
                            gl::GLGlobalState& gls) {
    if (!HasAnimatedCharacters(frame))
        return;
    // The key frame meshes live in a buffer of their own, found by name; until it is uploaded the
    // characters cast no shadow.
    auto const found = gl::BinarySearchByName(loop.meshes.names(), "3f");
    if (!found.found || !loop.meshes.buffers()[found.index].uploaded())
        return;
    gfx::MultiObjVBO const& frames = loop.meshes.buffers()[found.index];
    // Dereferenced without a check because HasAnimatedCharacters has just returned true, which it
    // does only when this data exists.
    ns_framedata::NPCRenderData const& data = *NPCRenderer::RenderDataIn(frame, EGameItemBaseType::NPC);
    std::uint8_t const quality = frame.gfx_quality_[0];
    state.cull = quality != kQualityTwoSided;
    gls.mark_out_of_sync();
    gl::ShaderUse use =
        gl::GLShaderFetcher::UseShader(gfx::FixedProgramName("Occlusion_3Frames_Instanced", quality));
    // Three position streams of the same buffer, 0, 2 and 4, feed the three key frames that the
    // program blends. The streams between them are not needed for depth.
    use.EnableAttribute("aVertex0", frames.gl_vertex_buffer(), 0);
    use.EnableAttribute("aVertex1", frames.gl_vertex_buffer(), 2);
    use.EnableAttribute("aVertex2", frames.gl_vertex_buffer(), 4);
    use.DisableUnusedAttributes();
    use.UseIndices(frames.gl_indices());
    for (auto const& [sub, lists] : data.occlusion_instances_) {
        gfx::SubObjVBO const* mesh = data.AnimatedMesh(sub);
        std::size_t const count = lists.view_model_matrices_.size();
        // Each instance needs its own frame value. With 10 matrices and 8 values the whole list is
        // skipped, because the draw would read past the end of the values.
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
    // The rider follows the general rule: back faces are dropped except at quality 7.
    state.cull = quality != kQualityTwoSided;
    gls.mark_out_of_sync();
    gl::ShaderUse use = gl::GLShaderFetcher::UseShader(gfx::FixedProgramName("DefaultOcclusion", quality));
    use.SetCamera(frame.occlusion_camera_);
    use.EnableAttribute("aVertex", vnf.gl_vertex_buffer(), 0);
    use.DisableUnusedAttributes();
    use.UseIndices(vnf.gl_indices());
    // Every piece has its own vertex range and matrix, so each takes a draw of one instance. The
    // matrix is passed by pointer into the frame's data, not copied here.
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

// Stops at the first kind found. A new kind of caster must be added here as well as to
// DrawOcclusionPass, or a frame with only that kind is never drawn.
bool FrameHasShadowCasters(FrameInfo const& frame) {
    return HasOcclusionInstances(frame) || HasRider(frame) || HasAnimatedCharacters(frame) ||
           CablesIn(frame) != nullptr || NetsIn(frame) != nullptr || RailsIn(frame) != nullptr;
}

bool ProgramsReadSunDepth(std::uint8_t program_quality) { return program_quality == 5 || program_quality == 7; }

EOcclusionWork OcclusionPassWork(FrameInfo const& frame, bool target_cleared) {
    // Only the lowest bit of the switch counts: 1 and 3 turn the pass on, 0 and 2 turn it off.
    if ((frame.render_switches_.occlusion_pass & 1) == 0 || !ProgramsReadSunDepth(frame.gfx_quality_[0]))
        return EOcclusionWork::None;
    // Casters ask for a clear even if the target is already clean, so target_cleared matters only
    // to frames without any.
    if (FrameHasShadowCasters(frame))
        return EOcclusionWork::ClearAndDraw;
    // When the last caster disappears, the first frame on a target returns Clear and wipes the old
    // shadows; once the caller reports that target as cleared, the result is None.
    return target_cleared ? EOcclusionWork::None : EOcclusionWork::Clear;
}

// Expects the target to be bound and cleared. The requested state is changed in place and not put
// back here, so whatever draws next must request its own.
void DrawOcclusionPass(FrameInfo const& frame, gfx::RenderLoopData const& loop) {
    auto& gls = gl::GLGlobalState::instance();
    gl::RenderState& state = gls.requested();
    state.mask = "d";
    state.blend = false;
    state.depth_test = true;
    state.polygon_offset_fill = true;
    // The factor scales with a polygon's depth slope and the units add nothing: a slope of 0.01
    // shifts depth by 0.035, a face square to the camera by nothing. This keeps sloped surfaces
    // from shadowing themselves. The offset applies to filled polygons, so the cable lines go
    // without it.
    state.polygon_offset_factor = 3.5f;
    state.polygon_offset_units = 0.0f;
    gls.mark_out_of_sync();

    // The batches and the rider both draw from this buffer. If it is missing or not uploaded,
    // those two are skipped and the other casters are still drawn.
    auto const vnf_index = gl::BinarySearchByName(loop.meshes.names(), "vnf");
    gfx::MultiObjVBO const* vnf = vnf_index.found ? &loop.meshes.buffers()[vnf_index.index] : nullptr;
    if (vnf != nullptr && !vnf->uploaded())
        vnf = nullptr;
    if (vnf != nullptr)
        DrawOcclusionBatches(frame, *vnf, state, gls);
    DrawCables(frame, state, gls);
    DrawNets(frame, state, gls);
    DrawAnimatedCharacters(frame, loop, state, gls);
    DrawRails(frame, state, gls);
    if (vnf != nullptr)
        DrawRider(frame, *vnf, state, gls);
}

}  // namespace game
