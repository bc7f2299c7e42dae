/*
 * Draws every particle group as instanced, blended quads, in two layers with different lighting.
 * The light, sky and snow colours are reduced to three plain vectors once per frame;
 * ParticleDrawColours then combines them with each group's own colour for the layer in hand. Both
 * layers walk the same groups, the first with the b lists and the second with the a lists. As in
 * the other material groups, the requested GL state is saved first and restored last.
 */
#include "game_src/render_passes/particle_group.h"

#include <algorithm>
#include <string>

#include "game_src/environment/season_env.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/render_thread_data.h"
#include "game_src/loading/load_textures.h"
#include "game_src/render_passes/material_pass.h"
#include "game_src/renderers/particle_renderer.h"
#include "gfx_src/instanced_batch.h"
#include "gfx_src/lit_material.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gfx_src/texture_pool.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_vbo_holder.h"
#include "gl_src/sorted_names.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;

constexpr std::string_view kProgram = "GenericParticlesSquare";
constexpr std::string_view kMaterial = "Particles_Avalanche0";
constexpr std::uint64_t kBatch = 24;

// The fourth component is a strength, not an alpha: (0.2, 0.4, 0.6, 0.5) with scale 4 is
// multiplied by 2 and gives (0.4, 0.8, 1.2).
V3 Weighted(math::Vec4<float> const& c, float scale) {
    return V3{c.x, c.y, c.z} * (c.w * scale);
}

V3 Mul(V3 const& a, V3 const& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// The index counts in the game's list of texture names, not in the pool, so it goes through the
// name. Null means no pool, an index out of range or a name the pool lacks.
gl::GLTextureHolder const* GroupTexture(gfx::TexturePool const* pool, std::uint64_t index) {
    auto const names = ns_loaders::GameTextureNames();
    if (pool == nullptr || index >= names.size())
        return nullptr;
    // The binary search relies on the pool keeping its names sorted.
    auto const found = gl::BinarySearchByName(pool->names(), names[index]);
    return found.found ? &pool->textures()[found.index] : nullptr;
}

}  // namespace

// Per channel, with tint 1, sky 0.2, sun 0.3, colour 0.5 and mix 0.5: the first layer gives lit
// 0.2 * 0.5 = 0.1 and occluded 0.05. The second starts from (0.2 + 0.6) * 0.5 = 0.4, moves halfway
// to the plain colour for lit 0.45, and has occluded (0.2 + 0.3) * 0.5 = 0.25. A mix of 1 ignores
// the light altogether.
particle_colours_t ParticleDrawColours(V3 tint, V3 sun, V3 sky, V3 color, float unlit_mix, bool at_particles) {
    if (!at_particles) {
        V3 const lit = Mul(Mul(tint, sky), color);
        return {.lit = lit, .occluded = lit * 0.5f};
    }
    V3 const d = Mul(Mul(tint, sky + sun * 2.0f), color);
    return {.lit = d + (color - d) * unlit_mix, .occluded = Mul(Mul(tint, sky + sun), color)};
}

void DrawParticleSystemsGroup(MaterialPassInput const& input) {
    FrameInfo const& frame = input.frame;
    auto const* data = ParticleRenderer::RenderDataIn(frame, EGameItemBaseType::Particles);
    if (data == nullptr || !data->quad || !data->quad->uploaded() || input.context.render_loop_data == nullptr)
        return;
    // The b list alone decides whether a group is drawn, in both layers.
    auto const drawn = [](ns_framedata::ParticleDrawGroup const& g) { return !g.instances_b.empty(); };
    if (std::none_of(data->groups.begin(), data->groups.end(), drawn))
        return;
    gfx::RenderLoopData const& loop = *input.context.render_loop_data;
    auto& gls = gl::GLGlobalState::instance();
    gl::RenderState const saved = gls.requested();
    gl::RenderState& r = gls.requested();
    r.blend = true;
    r.blend_src = GL_SRC_ALPHA;
    r.blend_dst = GL_ONE_MINUS_SRC_ALPHA;
    r.cull = false;
    r.depth_test = true;
    // Depth is left out of the mask: particles are hidden by the scene, but do not hide each other
    // through their transparent corners.
    r.mask = "rgba";
    gls.mark_out_of_sync();

    gl::GLTextureHolder const& scene_occlusion =
        input.render_state != nullptr ? input.render_state->scene_textures_[0] : loop.fallback_texture;
    gl::ShaderUse use = gfx::BindLitMaterialShader(
        input.context, gfx::FixedProgramName(kProgram, frame.gfx_quality_[0]), kMaterial, frame.camera_,
        frame.occlusion_camera_, loop.occlusion_depth[frame.frame_number_ & 1], scene_occlusion, input.shading,
        gfx::LitPass{.value = 1, .mode = 2});
    use.SetSampler("uSceneOcclusionTexture", scene_occlusion);
    gl::GLVBOHolder const& quad = *data->quad;
    use.EnableAttribute("aVertex", quad, 0);
    use.EnableAttribute("aUV", quad, 1);
    use.DisableUnusedAttributes();

    gfx::LightEnv const& light = frame.light_;
    // Without a render state the snow is white at strength 1, which leaves the tint equal to the
    // material scale.
    math::Vec4<float> const snow = input.render_state != nullptr ? input.render_state->season_env_.snow_color_
                                                                 : math::Vec4<float>{1, 1, 1, 1};
    V3 const tint = Weighted(snow, light.material_color_scale_);
    V3 const sun = Weighted(light.colorSun_, light.scale_);
    V3 const sky = Weighted(light.colorSky_, light.scale_);

    // The first layer of all groups is finished before the second begins, so no group's b quads
    // are blended over another's a quads.
    for (bool const at_particles : {false, true}) {
        // Empty at first because every index, 0 included, can be a real texture. Consecutive
        // groups with the same index share one lookup.
        std::optional<std::uint64_t> bound_texture;
        for (ns_framedata::ParticleDrawGroup const& g : data->groups) {
            if (!drawn(g))
                continue;
            if (!bound_texture || *bound_texture != g.texture_index) {
                if (gl::GLTextureHolder const* texture = GroupTexture(input.context.textures, g.texture_index))
                    use.SetSampler("uTexture", *texture);
                bound_texture = g.texture_index;
            }
            particle_colours_t const c = ParticleDrawColours(tint, sun, sky, g.color, g.unlit_mix, at_particles);
            use.SetVec3("uColor", c.lit);
            use.SetVec3("uColorOccluded", c.occluded);
            // The instance count comes from the matrices alone, so the alphas must match them in
            // length. The atlas list serves both layers and has to cover the longer one.
            std::vector<math::Mat4> const& instances = at_particles ? g.instances_a : g.instances_b;
            std::vector<float> const& alphas = at_particles ? g.alphas_a : g.alphas_b;
            gfx::DrawInstancedBatch({.instance_matrices = {instances.data(), nullptr},
                                     .floats1 = {"uAlphas", alphas.data()},
                                     .vec2s = {"uTexPoses", g.atlas.data()},
                                     .binding = &use,
                                     .vertex_range = gfx::VertexRange{0, 4},
                                     .batch_size = kBatch,
                                     .instance_count = instances.size(),
                                     .primitive = static_cast<std::uint8_t>(gfx::EPrimitive::TriangleStrip)},
                                    false);
        }
    }
    // Puts back the blend, cull, depth and mask settings for the groups that follow.
    gls.requested() = saved;
    gls.mark_out_of_sync();
}

}  // namespace game
