#include "game_src/render_passes/occlusion_pass.h"

#include "game_src/frame_info.h"
#include "gfx_src/instanced_batch.h"
#include "gfx_src/multi_obj_vbo.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_shader_fetcher.h"

namespace game {

void DrawOcclusionPass(FrameInfo const& frame, RenderLoopData const& loop) {
    std::uint8_t const quality = frame.gfx_quality_[0];
    auto& gls = gl::GLGlobalState::instance();
    gl::RenderState& state = gls.requested();
    state.mask = "d";
    state.blend = false;
    state.depth_test = true;
    state.polygon_offset_fill = true;
    state.polygon_offset_factor = 3.5f;
    state.polygon_offset_units = 0.0f;
    gls.mark_out_of_sync();

    auto const has_instances = [](auto const& entry) { return !entry.second.empty(); };
    bool const any = std::any_of(frame.occlusion_batches_.begin(), frame.occlusion_batches_.end(), has_instances);
    auto const vnf_index = gl::BinarySearchByName(loop.meshes.names(), "vnf");
    if (!any || !vnf_index.found)
        return;
    gfx::MultiObjVBO const& vnf = loop.meshes.buffers()[vnf_index.index];
    gl::ShaderUse use = gl::GLShaderFetcher::UseShader(gfx::FixedProgramName("DefaultOcclusion_Instanced", quality));
    use.SetCamera(frame.occlusion_camera_);
    use.EnableAttribute("aVertex", vnf.gl_vertex_buffer(), 0);
    use.DisableUnusedAttributes();
    for (auto const& [key, matrices] : frame.occlusion_batches_) {
        if (matrices.empty() || key.mesh == nullptr)
            continue;
        auto const* mesh = static_cast<gfx::SubObjVBO const*>(key.mesh);
        state.cull = key.kind != 1 && quality != 7;
        gls.mark_out_of_sync();
        use.SetFloat("uAlpha", key.level == 100 ? 1.0f : static_cast<float>(key.level) / 100.0f);
        gl::DrawInstancedBatch({.model_view_projections = matrices.data(),
                                .binding = &use,
                                .vertex_range = gl::VertexRange{mesh->first_vertex, mesh->vertex_count},
                                .batch_size = 24,
                                .instance_count = matrices.size()},
                               false);
    }
}

}  // namespace game
