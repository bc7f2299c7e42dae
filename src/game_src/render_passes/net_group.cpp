/*
 * Draws the frame's net fabric as one see-through, double-sided mesh lit like the other materials.
 * It takes the net data of the frame, binds the lit program with its material, then walks the draw
 * ranges and changes the colour only where it differs. The requested GL state is copied before the
 * first change and put back at the end, so later groups find it as it was.
 */
#include "game_src/render_passes/net_group.h"

#include "game_src/frame/frame_info.h"
#include "game_src/frame/render_thread_data.h"
#include "game_src/render_passes/material_pass.h"
#include "game_src/renderers/net_renderer.h"
#include "gfx_src/lit_material.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_shader_use.h"
#include "gl_src/gl_vbo_holder.h"
#include "gl_src/material_set.h"

namespace game {
namespace {

constexpr std::string_view kProgram = "Net";
constexpr std::string_view kMaterial = "Net_Fabric";

}  // namespace

void EnableNetFabricAttributes(gl::ShaderUse& use, gl::GLVBOHolder const& mesh) {
    // Positions sit in the even streams and their normals in the odd ones after them; the rest
    // pose is the middle pair, 2 and 3. The order must match the way the buffer is filled.
    use.EnableAttribute("aVertexSwing0", mesh, 0);
    use.EnableAttribute("aNormalSwing0", mesh, 1);
    use.EnableAttribute("aVertex", mesh, 2);
    use.EnableAttribute("aNormal", mesh, 3);
    use.EnableAttribute("aVertexSwing1", mesh, 4);
    use.EnableAttribute("aNormalSwing1", mesh, 5);
    use.DisableUnusedAttributes();
}

void DrawNetGroup(MaterialPassInput const& input) {
    FrameInfo const& frame = input.frame;
    auto const* data = GameItemRenderer<ns_framedata::NetRenderData>::RenderDataIn(frame, EGameItemBaseType::Net);
    // Leaving here needs no clean-up, because no GL state has been touched yet.
    if (data == nullptr || data->fabric_draws.empty() || !data->fabric_mesh || !data->fabric_mesh->uploaded() ||
        input.context.render_loop_data == nullptr)
        return;
    gfx::RenderLoopData const& loop = *input.context.render_loop_data;
    auto& gls = gl::GLGlobalState::instance();
    gl::RenderState const saved = gls.requested();
    gl::RenderState& r = gls.requested();
    // Fabric has no back: both sides must show.
    r.cull = false;
    // The fabric is a see-through mesh: blended over what is already drawn.
    r.blend = true;
    r.blend_src = GL_SRC_ALPHA;
    r.blend_dst = GL_ONE_MINUS_SRC_ALPHA;
    gls.mark_out_of_sync();

    gl::GLTextureHolder const& scene_occlusion =
        input.render_state != nullptr ? input.render_state->scene_textures_[0] : loop.fallback_texture;
    // The low bit of the frame number picks one of two depth textures: frame 6 reads texture 0,
    // frame 7 texture 1.
    gl::ShaderUse use = gfx::BindLitMaterialShader(
        input.context, gfx::FixedProgramName(kProgram, frame.gfx_quality_[0]), kMaterial, frame.camera_,
        frame.occlusion_camera_, loop.occlusion_depth[frame.frame_number_ & 1], scene_occlusion, input.shading,
        gfx::LitPass{.value = 0, .mode = 2});
    EnvMaterial const fabric = input.render_state != nullptr ? input.render_state->season_env_.MaterialOrBase(kMaterial)
                                                             : EnvMaterial{};
    use.SetMaterialUniforms(ToGlMaterial(fabric), input.context.brightness);
    use.SetVec3("uPlayerPosition", frame.player_centre_);
    use.SetIdentityModel();
    EnableNetFabricAttributes(use, *data->fabric_mesh);

    float const scale = frame.light_.material_color_scale_;
    // Needed because the first colour could equal the initial value of last_colour, and the
    // uniform would then never be set.
    bool first = true;
    math::Vec3<float> last_colour;
    for (ns_framedata::NetFabricDraw const& draw : data->fabric_draws) {
        if (first || !(draw.colour == last_colour)) {
            use.SetVec3("uMaterialColor", draw.colour * scale);
            last_colour = draw.colour;
            first = false;
        }
        // An empty range issues no draw, though its colour has already been taken over.
        if (draw.vertex_count > 0)
            gl::DrawArrays(GL_TRIANGLES, static_cast<GLint>(draw.first_vertex), static_cast<GLsizei>(draw.vertex_count),
                           false);
    }
    // Assigning the copy only changes the requested state; the mark makes the change count.
    gls.requested() = saved;
    gls.mark_out_of_sync();
}

}  // namespace game
