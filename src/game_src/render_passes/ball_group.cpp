/*
 * Plans the balls as up to three sub-groups, each naming a program and the records it draws, then
 * binds and draws them in that order. DrawBallsGroup returns before any binding when there are no
 * balls, no render loop data or no uploaded "vnf" buffer. DrawSubGroup binds the lit program,
 * shared buffers and state once, then changes normal texture, material and matrices from ball to
 * ball.
 */
#include "game_src/render_passes/ball_group.h"

#include <optional>
#include <string_view>

#include "game_src/frame/frame_info.h"
#include "game_src/frame/render_thread_data.h"
#include "game_src/render_passes/material_pass.h"
#include "game_src/renderers/moving_renderer.h"
#include "gfx_src/lit_material.h"
#include "gfx_src/material_batch_draw.h"
#include "gfx_src/multi_obj_vbo.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/material_set.h"

namespace game {
namespace {

using ns_framedata::BallDrawRecord;

constexpr math::Vec2<float> kNoSnow{10.0f, 0.0f};
constexpr std::string_view kBackdrop = "newbackdrop_2_rgb";
constexpr std::string_view kFallbackTexture = "emptyTexture2D_RGB";

gl::GLTextureHolder const& BallTexture(gfx::RenderLoopData const& loop, gfx::RenderPassContext const& context,
                                       std::string_view name) {
    return PoolTexture(loop, context, name, kFallbackTexture, "Balls");
}

void DrawSubGroup(MaterialPassInput const& input, gfx::RenderLoopData const& loop, gfx::MultiObjVBO const& vnf,
                  ball_subgroup_t const& group) {
    FrameInfo const& frame = input.frame;
    // The fallback texture keeps the sampler filled when there is no render state.
    gl::GLTextureHolder const& scene_occlusion =
        input.render_state != nullptr ? input.render_state->scene_textures_[0] : loop.fallback_texture;
    // The lowest bit of the frame number picks the occlusion depth entry: frame 6 reads entry 0,
    // frame 7 entry 1.
    gl::ShaderUse use = gfx::BindLitMaterialShader(
        input.context, gfx::FixedProgramName(group.program, frame.gfx_quality_[0]), {}, frame.camera_,
        frame.occlusion_camera_, loop.occlusion_depth[frame.frame_number_ & 1], scene_occlusion, input.shading,
        gfx::LitPass{.value = 0, .mode = 2});
    // One vertex and index buffer serves the whole sub-group; a ball's mesh contributes just its
    // parts, passed with the draw.
    use.EnableAttribute("aVertex", vnf.gl_vertex_buffer(), 0);
    use.EnableAttribute("aNormal", vnf.gl_vertex_buffer(), 1);
    use.EnableAttribute("aFlatAmbientOcclusionCoord", vnf.gl_vertex_buffer(), 2);
    use.DisableUnusedAttributes();
    use.UseIndices(vnf.gl_indices());
    use.SetVec2("uSnowyMaterial", kNoSnow);
    if (group.reflection) {
        use.SetSampler("uTextureReflection", BallTexture(loop, input.context, kBackdrop), GL_REPEAT);
        // A size of zero gives 1 instead of a division by zero; 1280 x 720 gives about 0.00078 and
        // 0.00139.
        math::Vec2<float> const canvas = frame.target_sizes_.render_f;
        use.SetVec2("uCanvasSizeInv",
                    {canvas.x > 0.0f ? 1.0f / canvas.x : 1.0f, canvas.y > 0.0f ? 1.0f / canvas.y : 1.0f});
    }
    RequestOpaqueState(gl::GLGlobalState::instance(), true);
    float const scale = frame.light_.material_color_scale_;
    for (BallDrawRecord const& ball : group.records) {
        // The cast is unchecked, so whoever fills the key must store a SubObjVBO there. A ball
        // without a mesh is skipped.
        auto const* mesh = static_cast<gfx::SubObjVBO const*>(ball.key.mesh);
        if (mesh == nullptr)
            continue;
        use.SetFloat("uNormalTextureScale", ball.normal_scale);
        use.SetSampler("uNormalTexture", BallTexture(loop, input.context, ball.normal_texture), GL_REPEAT);
        use.SetMaterialUniforms(ToGlMaterial(ball.key.material), scale);
        // Both spans have length one and point into the record itself, which makes the ball a
        // batch of one instance.
        gfx::DrawMaterialBatch(use, {.models = {&ball.matrices.model_t, 1},
                                     .normals = {&ball.matrices.normal, 1},
                                     .parts = &mesh->parts});
    }
}

}  // namespace

// The groups borrow the lists inside the render data: the data must outlive them, and its lists
// must not grow meanwhile. The order of the tests below is the drawing order.
std::vector<ball_subgroup_t> BallSubGroups(ns_framedata::MovingRenderData const* data) {
    std::vector<ball_subgroup_t> groups;
    if (data == nullptr)
        return groups;
    if (!data->other_balls.empty())
        groups.push_back({.program = "SnowBalls_Instanced", .records = data->other_balls});
    if (!data->ice_balls.empty())
        groups.push_back({.program = "IceBalls_Instanced", .records = data->ice_balls, .reflection = true});
    if (!data->snow_balls.empty())
        groups.push_back({.program = "SimpleMaterial_NormalMap_Instanced", .records = data->snow_balls});
    return groups;
}

void DrawBallsGroup(MaterialPassInput const& input) {
    std::vector<ball_subgroup_t> const groups =
        BallSubGroups(MovingRenderer::RenderDataIn(input.frame, EGameItemBaseType::Moving));
    if (groups.empty() || input.context.render_loop_data == nullptr)
        return;
    gfx::RenderLoopData const& loop = *input.context.render_loop_data;
    // Checked once for all sub-groups, which is why DrawSubGroup can take the buffer by reference.
    gfx::MultiObjVBO const* vnf = UploadedMeshBuffer(loop, "vnf");
    if (vnf == nullptr)
        return;
    for (ball_subgroup_t const& group : groups)
        DrawSubGroup(input, loop, *vnf, group);
}

}  // namespace game
