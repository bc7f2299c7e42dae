/*
 * Draws two translucent groups of the material pass: glass batches from the shared "vnf" buffer,
 * and lakes that each own a vertex buffer. Both entry points first return if there is nothing to
 * draw, then edit the requested GL state and mark it out of sync, bind a lit shader through
 * BindLit, add their own textures and uniforms, and draw. Glass leaves the state it asked for in
 * place, so whatever draws next starts from it. Water saves the requested state first and puts it
 * back at the end.
 */
#include "game_src/render_passes/water_group.h"

#include <algorithm>

#include "game_src/frame/frame_info.h"
#include "game_src/frame/render_thread_data.h"
#include "game_src/render_passes/material_pass.h"
#include "game_src/renderers/water_renderer.h"
#include "gfx_src/lit_material.h"
#include "gfx_src/material_batch_draw.h"
#include "gfx_src/multi_obj_vbo.h"
#include "gfx_src/ping_pong_frames.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_vbo_holder.h"
#include "gl_src/material_set.h"

namespace game {
namespace {

constexpr std::string_view kGlassProgram = "Glass";
constexpr std::string_view kGlassMaterial = "Glass_Glass";
constexpr std::string_view kGlassReflection = "newbackdrop_3_rgb";
constexpr std::string_view kWaterProgram = "WaterAnim";
constexpr std::string_view kWaterMaterial = "Water_Water";
constexpr std::string_view kWaterAnimation = "smoke_animation1_anim16f_rgb";
constexpr std::string_view kWaterReflection = "newbackdrop_0_rgb";
constexpr math::Vec2<float> kNoSnow{10.0f, 0.0f};

// See-through surfaces mix over what is drawn before them by their alpha.
void RequestBlend(gl::RenderState& r) {
    r.blend = true;
    r.blend_src = GL_SRC_ALPHA;
    r.blend_dst = GL_ONE_MINUS_SRC_ALPHA;
}

// Dereferences render_loop_data without a check, so both callers test it for null first. A null
// render_state is allowed: the loop's fallback texture then stands in for the scene occlusion, and
// a default EnvMaterial for the season's material.
gl::ShaderUse BindLit(MaterialPassInput const& input, std::string_view program, std::string_view material) {
    FrameInfo const& frame = input.frame;
    gfx::RenderLoopData const& loop = *input.context.render_loop_data;
    gl::GLTextureHolder const& scene_occlusion =
        input.render_state != nullptr ? input.render_state->scene_textures_[0] : loop.fallback_texture;
    // The lowest bit of the frame number picks one of two occlusion depth entries, so consecutive
    // frames alternate: frame 6 uses entry 0, frame 7 entry 1.
    gl::ShaderUse use = gfx::BindLitMaterialShader(
        input.context, gfx::FixedProgramName(program, frame.gfx_quality_[0]), material, frame.camera_,
        frame.occlusion_camera_, loop.occlusion_depth[frame.frame_number_ & 1], scene_occlusion, input.shading,
        gfx::LitPass{.value = 0, .mode = 2});
    EnvMaterial const m = input.render_state != nullptr ? input.render_state->season_env_.MaterialOrBase(material)
                                                        : EnvMaterial{};
    use.SetMaterialUniforms(ToGlMaterial(m), frame.light_.material_color_scale_);
    use.SetVec2("uScreenSize", frame.target_sizes_.render_f);
    use.SetVec3("uPlayerPos", frame.player_centre_);
    return use;
}

// Serves both the early-out test and the draw loop of DrawGlassGroup, so the two agree on what
// counts as glass. Batches without instances or without a mesh are passed over.
bool IsGlassBatch(std::pair<MaterialBatchKey, InstanceMatrices> const& entry) {
    return entry.first.opaque == 0 && entry.second.size() != 0 && entry.first.mesh != nullptr;
}

}  // namespace

void DrawGlassGroup(MaterialPassInput const& input) {
    FrameInfo const& frame = input.frame;
    if (std::none_of(frame.material_batches_.begin(), frame.material_batches_.end(), IsGlassBatch) ||
        input.context.render_loop_data == nullptr)
        return;
    gfx::RenderLoopData const& loop = *input.context.render_loop_data;
    // Looked up before any GL state is touched, so a missing buffer leaves the requested state as
    // it was.
    gfx::MultiObjVBO const* vnf = UploadedMeshBuffer(loop, "vnf");
    if (vnf == nullptr)
        return;
    auto& gls = gl::GLGlobalState::instance();
    gl::RenderState& r = gls.requested();
    r.cull = true;
    r.depth_test = true;
    RequestBlend(r);
    gls.mark_out_of_sync();

    gl::ShaderUse use = BindLit(input, kGlassProgram, kGlassMaterial);
    // Attributes and indices are bound once, because the glass meshes share this one buffer; each
    // batch below differs just in its parts and instance matrices.
    use.EnableAttribute("aVertex", vnf->gl_vertex_buffer(), 0);
    use.EnableAttribute("aNormal", vnf->gl_vertex_buffer(), 1);
    use.DisableUnusedAttributes();
    use.UseIndices(vnf->gl_indices());
    use.SetSampler("uTextureReflection",
                   PoolTexture(loop, input.context, kGlassReflection, "emptyTexture2D_RGB", "glass"),
                   GL_MIRRORED_REPEAT);
    use.SetVec2("uSnowyMaterial", kNoSnow);
    for (auto const& entry : frame.material_batches_) {
        if (!IsGlassBatch(entry))
            continue;
        // The cast is unchecked: a batch with opaque 0 must carry a SubObjVBO as its mesh.
        auto const* mesh = static_cast<gfx::SubObjVBO const*>(entry.first.mesh);
        gfx::DrawMaterialBatch(use, {.models = entry.second.models, .normals = entry.second.normals,
                                     .parts = &mesh->parts});
    }
}

void DrawWaterGroup(MaterialPassInput const& input) {
    FrameInfo const& frame = input.frame;
    auto const* data =
        GameItemRenderer<ns_framedata::WaterRenderData>::RenderDataIn(frame, EGameItemBaseType::Water);
    if (data == nullptr || data->meshes.empty() || input.context.render_loop_data == nullptr)
        return;
    // Uploads come before the draw loop, which skips meshes that are not uploaded. Null and empty
    // meshes are left alone here and skipped again there.
    for (std::shared_ptr<gl::GLVBOHolder> const& mesh : data->meshes)
        if (mesh && !mesh->flushed() && mesh->vertex_count() > 0)
            mesh->flush_raw_dataGL_();
    gfx::RenderLoopData const& loop = *input.context.render_loop_data;
    auto& gls = gl::GLGlobalState::instance();
    // A copy by value, taken before the reference below starts changing the same object; saved any
    // later, it would hold the water's own settings.
    gl::RenderState const saved = gls.requested();
    gl::RenderState& r = gls.requested();
    RequestBlend(r);
    r.cull = false;
    gls.mark_out_of_sync();

    // One doubled clock drives both the atlas frames and uTimeElapsed, so changing the factor
    // speeds up or slows down both together.
    float const time = frame.time_ * 2.0f;
    gfx::ping_pong_t const frames = gfx::PingPongFrames(time);
    gl::ShaderUse use = BindLit(input, kWaterProgram, kWaterMaterial);
    // The shader gets two atlas cells and a position between them, so the ripple can fade from one
    // frame to the next instead of jumping.
    use.SetVec2("uCorner0", gfx::AtlasCorner(frames.first));
    use.SetVec2("uCorner1", gfx::AtlasCorner(frames.second));
    use.SetFloat("uAnimationT", frames.t);
    use.SetSampler("uTextureAnim", PoolTexture(loop, input.context, kWaterAnimation, "emptyTexture2D_RGB", "water"),
                   GL_REPEAT);
    use.SetSampler("uTextureReflection",
                   PoolTexture(loop, input.context, kWaterReflection, "emptyTexture2D_RGB", "water"),
                   GL_MIRRORED_REPEAT);
    use.SetFloat("uTimeElapsed", time);
    use.SetIdentityModel();
    // Meshes and flows are paired by index and the shorter list sets the limit: with three meshes
    // and two flows, the third lake is not drawn.
    for (std::size_t i = 0; i < data->meshes.size() && i < data->flows.size(); ++i) {
        gl::GLVBOHolder const* mesh = data->meshes[i].get();
        if (mesh == nullptr || !mesh->uploaded() || mesh->vertex_count() == 0)
            continue;
        // Each lake has its own vertex buffer, so the attributes are bound again for every mesh.
        use.EnableAttribute("aVertex", *mesh, 0);
        use.EnableAttribute("aWaterDepth", *mesh, 1);
        use.DisableUnusedAttributes();
        use.SetVec2("uFlowDir", data->flows[i]);
        gl::DrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(mesh->vertex_count()), false);
    }
    gls.requested() = saved;
    gls.mark_out_of_sync();
}

}  // namespace game
