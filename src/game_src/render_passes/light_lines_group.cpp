/*
 * Draws blended, textured quads for the frame's light beams and other quad batches, many instances
 * per call. DrawLightLinesGroup binds one program and one quad mesh for both lists, then draws the
 * beams with the depth test and the remaining quads without it. DrawBatches finds each batch's
 * texture by name and feeds its transforms and two colours to the instanced draw. The requested
 * render state is saved before and put back after.
 */
#include <algorithm>

#include "game_src/frame/frame_info.h"
#include "game_src/render_passes/material_pass.h"
#include "gfx_src/instanced_batch.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gfx_src/texture_pool.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/sorted_names.h"

namespace game {
namespace {

constexpr std::string_view kProgram = "VariousLight_ByLines";
// Quads per draw call: the program's uniform arrays hold this many.
constexpr std::uint64_t kQuadsPerDraw = 24;

// The group's early exit and DrawBatches share this test, so no state is changed for a frame whose
// batches would all be skipped.
bool HasPackedQuads(NamedQuadBatch const& batch) {
    return batch.packed && !batch.positions.empty();
}

// Blended over the scene without writing depth; beams hide behind the terrain, quads do not.
void RequestState(bool depth_test) {
    auto& gls = gl::GLGlobalState::instance();
    gl::RenderState& r = gls.requested();
    r.mask = "rgba";
    r.blend = true;
    r.blend_src = GL_SRC_ALPHA;
    r.blend_dst = GL_ONE_MINUS_SRC_ALPHA;
    r.cull = false;
    r.depth_test = depth_test;
    r.polygon_offset_fill = false;
    gls.mark_out_of_sync();
}

void DrawBatches(named_quad_batches_t const& batches, gl::ShaderUse& use, gfx::TexturePool const& textures) {
    for (NamedQuadBatch const& batch : batches) {
        if (!HasPackedQuads(batch))
            continue;
        // A binary search needs the pool's names in sorted order, and the index found is used for
        // the parallel list of textures. A batch whose texture is not in the pool is left out
        // without a message.
        auto const texture = gl::BinarySearchByName(textures.names(), batch.texture);
        if (!texture.found)
            continue;
        use.SetSampler("uTexture", textures.textures()[texture.index]);
        // An instance needs a transform and both colours, so the shortest list sets the count: 30,
        // 30 and 28 entries give 28 quads.
        std::size_t const count =
            std::min({batch.positions.size(), batch.primary_colours.size(), batch.secondary_colours.size()});
        // Each entry of `positions` serves as the model matrix of one instance. With 24 per draw,
        // 60 quads take three draws of 24, 24 and 12.
        gfx::DrawInstancedBatch({.instance_matrices = {.models = batch.positions.data()},
                                .vec3s = {"uColorsSecondary", batch.secondary_colours.data()},
                                .vec4s1 = {"uColorsPrimary", batch.primary_colours.data()},
                                .binding = &use,
                                .batch_size = kQuadsPerDraw,
                                .instance_count = count,
                                .primitive = static_cast<std::uint8_t>(gfx::EPrimitive::TriangleStrip)},
                               false);
    }
}

}  // namespace

void DrawLightLinesGroup(MaterialPassInput const& input) {
    FrameInfo const& frame = input.frame;
    bool const any = std::any_of(frame.beam_batches_.begin(), frame.beam_batches_.end(), HasPackedQuads) ||
                     std::any_of(frame.quad_batches_.begin(), frame.quad_batches_.end(), HasPackedQuads);
    // Checked before the program is bound, because both the quad mesh and the texture pool are
    // needed from here on.
    if (!any || input.context.render_loop_data == nullptr || input.context.textures == nullptr)
        return;
    gfx::RenderLoopData const& loop = *input.context.render_loop_data;
    auto& gls = gl::GLGlobalState::instance();
    gl::RenderState const saved = gls.requested();
    gl::ShaderUse use =
        gl::GLShaderFetcher::UseShader(gfx::FixedProgramName(kProgram, frame.gfx_quality_[0]));
    use.SetCamera(frame.camera_);
    // Set once: both lists draw instances of the same quad and differ just in their uniforms.
    use.EnableAttribute("aUV", loop.light_quad, 0);
    use.DisableUnusedAttributes();
    RequestState(true);
    DrawBatches(frame.beam_batches_, use, *input.context.textures);
    // Beams come first, so these quads, which ignore depth, blend over them as well as over the
    // scene.
    RequestState(false);
    DrawBatches(frame.quad_batches_, use, *input.context.textures);
    gls.requested() = saved;
    gls.mark_out_of_sync();
}

}  // namespace game
