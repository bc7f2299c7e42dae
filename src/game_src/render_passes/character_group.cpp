/*
 * Draws the material pass's flat-shaded groups: rider parts, solid or translucent, the frame's
 * material batches, the train's rails and the batches with a colour for each instance. An entry
 * point first checks that the frame holds something to draw, then requests its GL state and binds
 * a program. BindFlat does the binding for geometry in the shared "vnf" buffer; the rails have a
 * mesh of their own and bind it themselves. The requested state is not put back afterwards, so a
 * group must set what it relies on.
 */
#include "game_src/render_passes/character_group.h"

#include "game_src/frame/frame_info.h"
#include "game_src/render_passes/material_pass.h"
#include "game_src/frame/render_thread_data.h"
#include "game_src/renderers/character_renderer.h"
#include "game_src/renderers/train_renderer.h"
#include "game_src/environment/season_env.h"
#include "gfx_src/instanced_batch.h"
#include "gfx_src/lit_material.h"
#include "gfx_src/material_batch_draw.h"
#include "gfx_src/multi_obj_vbo.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_vbo_holder.h"
#include "gl_src/material_set.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

using ns_framedata::CharacterRenderData;

constexpr std::string_view kProgram = "SimpleMaterial_Flat_Instanced";
constexpr std::string_view kColouredProgram = "SimpleMaterial_Flat_Instanced_uMaterialColors";
constexpr std::string_view kNoisyBevelTexture = "flat_ambient_occlusion_bevel_noise_r";
constexpr std::string_view kPlayerMaterial = "PlayerMaterial";
constexpr math::Vec2<float> kNoSnow{10.0f, 0.0f};

// Writes the blend factors and the polygon offset switch even when blending is off, because the
// groups do not restore state and a value left by an earlier pass would otherwise show through.
void RequestState(bool blend, bool depth_test, bool cull) {
    auto& gls = gl::GLGlobalState::instance();
    gl::RenderState& r = gls.requested();
    r.mask = "rgbad";
    r.blend = blend;
    r.blend_src = GL_SRC_ALPHA;
    r.blend_dst = GL_ONE_MINUS_SRC_ALPHA;
    r.depth_test = depth_test;
    r.cull = cull;
    r.polygon_offset_fill = false;
    gls.mark_out_of_sync();
}

// The flat instanced program with the lit binding and the "vnf" attributes; null when the pass has
// no render loop or the shared buffer is not uploaded.
struct flat_binding_t {
    // Set only once vnf has been found, so a caller that tests this one has tested both.
    std::optional<gl::ShaderUse> use;
    gfx::MultiObjVBO const* vnf = nullptr;
};

flat_binding_t BindFlat(MaterialPassInput const& input, std::string_view material,
                        std::string_view program = kProgram) {
    flat_binding_t out;
    if (input.context.render_loop_data == nullptr)
        return out;
    gfx::RenderLoopData const& loop = *input.context.render_loop_data;
    // Both early returns come before any GL binding, so a failed call leaves the bound program and
    // buffers alone.
    out.vnf = UploadedMeshBuffer(loop, "vnf");
    if (out.vnf == nullptr)
        return out;
    FrameInfo const& frame = input.frame;
    gl::GLTextureHolder const& scene_occlusion =
        input.render_state != nullptr ? input.render_state->scene_textures_[0] : loop.fallback_texture;
    // The occlusion depth alternates between entries 0 and 1 with the frame number's lowest bit;
    // groups drawn for the same frame therefore read the same entry.
    out.use.emplace(gfx::BindLitMaterialShader(input.context, gfx::FixedProgramName(program, frame.gfx_quality_[0]),
                                              material, frame.camera_, frame.occlusion_camera_,
                                              loop.occlusion_depth[frame.frame_number_ & 1], scene_occlusion,
                                              input.shading, gfx::LitPass{.value = 0, .mode = 2}));
    out.use->EnableAttribute("aVertex", out.vnf->gl_vertex_buffer(), 0);
    out.use->EnableAttribute("aNormal", out.vnf->gl_vertex_buffer(), 1);
    out.use->EnableAttribute("aFlatAmbientOcclusionCoord", out.vnf->gl_vertex_buffer(), 2);
    out.use->DisableUnusedAttributes();
    out.use->UseIndices(out.vnf->gl_indices());
    // A starting value: DrawMaterialBatchesGroup replaces it for each batch, while the riders and
    // the coloured batches keep it.
    out.use->SetVec2("uSnowyMaterial", kNoSnow);
    return out;
}

EnvMaterial PlayerMaterial(MaterialPassInput const& input, float alpha) {
    // Held by value, so the alpha set below changes this copy and not the season's material.
    // Without a render state a default material is used.
    EnvMaterial m = input.render_state != nullptr ? input.render_state->season_env_.MaterialOrBase(kPlayerMaterial)
                                                  : EnvMaterial{};
    m.alpha_ = alpha;
    return m;
}

// Shared by the solid and the translucent riders, which differ in instances, alpha and the state
// requested beforehand. Does nothing when the binding fails.
void DrawRiders(MaterialPassInput const& input, std::vector<CharacterPartInstance> const& instances, float alpha) {
    flat_binding_t binding = BindFlat(input, kPlayerMaterial);
    if (!binding.use)
        return;
    // The material is set once for all riders; the parts then replace uMaterialColor one after the
    // other.
    binding.use->SetMaterialUniforms(ToGlMaterial(PlayerMaterial(input, alpha)), input.context.brightness);
    DrawCharacterModelParts(*binding.use, instances, input.frame.light_.material_color_scale_);
}

}  // namespace

// Null when the frame has no character data; both rider groups test for that before reading the
// lists.
CharacterRenderData const* FindCharacterRenderData(FrameInfo const& frame) {
    return CharacterRenderer::RenderDataIn(frame, EGameItemBaseType::Character);
}

// Makes one draw for each part, since uMaterialColor is a plain uniform and holds for a whole
// draw. The caller must already have bound the buffer that first_vertex counts in; DrawRiders does
// so through BindFlat.
void DrawCharacterModelParts(gl::ShaderUse& use, std::span<CharacterPartInstance const> instances, float colour_scale) {
    for (CharacterPartInstance const& inst : instances) {
        use.SetVec3("uMaterialColor", inst.colour * colour_scale);
        gfx::DrawInstancedBatch({.instance_matrices = {&inst.matrices.model_t, &inst.matrices.normal},
                                .upload_normal_matrices = true,
                                .binding = &use,
                                .vertex_range = gfx::VertexRange{static_cast<std::uint32_t>(inst.first_vertex),
                                                                static_cast<std::uint32_t>(inst.vertex_count)},
                                .batch_size = 24,
                                .instance_count = 1},
                               false);
    }
}

void DrawPlayerModelGroup(MaterialPassInput const& input) {
    CharacterRenderData const* data = FindCharacterRenderData(input.frame);
    if (data == nullptr || data->main_instances.empty())
        return;
    RequestState(false, true, true);
    DrawRiders(input, data->main_instances, 1.0f);
}

void DrawTranslucentCharacters(MaterialPassInput const& input) {
    CharacterRenderData const* data = FindCharacterRenderData(input.frame);
    // Written as a negated comparison so that a NaN alpha is turned away too; a test for alpha <=
    // 0 would let it pass.
    if (data == nullptr || data->translucent_instances.empty() || !(data->translucent_alpha > 0.0f))
        return;
    // Blended, but the mask still includes depth, so a rider part drawn first hides translucent
    // parts behind it that are drawn later.
    RequestState(true, true, true);
    DrawRiders(input, data->translucent_instances, data->translucent_alpha);
}

void DrawMaterialBatchesGroup(MaterialPassInput const& input, std::uint8_t first_group) {
    FrameInfo const& frame = input.frame;
    // The same test decides whether to bind at all and which entries to draw. Its mesh check is
    // also what allows the loop below to read mesh->parts without testing again.
    auto const drawn = [&](auto const& entry) {
        return entry.first.opaque == 1 && entry.first.first_group == first_group && entry.second.size() != 0 &&
               entry.first.mesh != nullptr;
    };
    if (std::none_of(frame.material_batches_.begin(), frame.material_batches_.end(), drawn))
        return;
    flat_binding_t binding = BindFlat(input, {});
    if (!binding.use)
        return;
    float const scale = frame.light_.material_color_scale_;
    // Without a render state all batches get the no-snow pair, whatever their key says.
    math::Vec2<float> const snow_standing =
        input.render_state != nullptr
            ? math::Vec2<float>{input.render_state->season_env_.snow_standing_.first_,
                                input.render_state->season_env_.snow_standing_.amount_}
            : kNoSnow;
    // Group 0 is drawn blended and the other groups are not. The key's opaque value cannot tell
    // them apart, as it is 1 for each batch that gets here.
    bool const blend = first_group == 0;
    for (auto const& entry : frame.material_batches_) {
        if (!drawn(entry))
            continue;
        MaterialBatchKey const& key = entry.first;
        // state_a and state_b work as off switches: 0 keeps depth testing or culling on, another
        // value turns it off. They can differ between neighbouring batches, so the state is
        // requested again for each.
        RequestState(blend, key.state_a == 0, key.state_b == 0);
        binding.use->SetMaterialUniforms(ToGlMaterial(key.material), scale);
        // A fixed_param of 1 exempts the batch from the season's standing snow. The pair is
        // written for each batch, because the uniform would otherwise keep the previous batch's
        // value.
        binding.use->SetVec2("uSnowyMaterial", key.fixed_param == 1 ? kNoSnow : snow_standing);
        auto const* mesh = static_cast<gfx::SubObjVBO const*>(key.mesh);
        gfx::material_instances_t const instances{
            .models = entry.second.models, .normals = entry.second.normals, .parts = &mesh->parts};
        // Drawing with part colours needs the colour scale as an argument; the plain draw relies
        // on the scale already given to SetMaterialUniforms.
        if (key.part_colours == 1)
            gfx::DrawMaterialBatchWithPartColours(*binding.use, instances, scale);
        else
            gfx::DrawMaterialBatch(*binding.use, instances);
    }
    // Turns depth testing and culling back on in case the last batch had them off. Blending stays
    // as this group used it.
    RequestState(blend, true, true);
}

void DrawTrainRailsGroup(MaterialPassInput const& input) {
    FrameInfo const& frame = input.frame;
    auto const* data = GameItemRenderer<ns_framedata::TrainRenderData>::RenderDataIn(frame, EGameItemBaseType::Train);
    // The pointer is tested before uploaded() is called on it. Rails whose mesh has not been
    // uploaded yet are left out of the frame.
    if (data == nullptr || data->rail_ranges.empty() || !data->rail_mesh || !data->rail_mesh->uploaded() ||
        input.context.render_loop_data == nullptr)
        return;
    // Read once, at the first draw that gets this far; later changes to the setting do not reach
    // the rails. The fourth component is not used.
    static math::Vec4<float> const rail_colour = misc::live_file::get_vec4("renderer.train.rail_color", {});
    gfx::RenderLoopData const& loop = *input.context.render_loop_data;
    RequestState(false, true, true);
    gl::GLTextureHolder const& scene_occlusion =
        input.render_state != nullptr ? input.render_state->scene_textures_[0] : loop.fallback_texture;
    gl::ShaderUse use = gfx::BindLitMaterialShader(
        input.context, gfx::FixedProgramName(kProgram, frame.gfx_quality_[0]), {}, frame.camera_,
        frame.occlusion_camera_, loop.occlusion_depth[frame.frame_number_ & 1], scene_occlusion, input.shading,
        gfx::LitPass{.value = 0, .mode = 2});
    // The ranges count vertices in the rails' own buffer, so binding "vnf" here would draw
    // unrelated geometry.
    gl::GLVBOHolder const& mesh = *data->rail_mesh;
    use.EnableAttribute("aVertex", mesh, 0);
    use.EnableAttribute("aNormal", mesh, 1);
    use.EnableAttribute("aFlatAmbientOcclusionCoord", mesh, 2);
    use.DisableUnusedAttributes();
    use.SetVec2("uSnowyMaterial", kNoSnow);
    float const scale = frame.light_.material_color_scale_;
    use.SetVec3("uMaterialColor", math::Vec3<float>{rail_colour.x, rail_colour.y, rail_colour.z} * scale);
    // The rail vertices are drawn where they stand, so one identity pair serves all ranges.
    math::ModelMatrices identity;
    math::make_model_matrices(identity, math::mat4_identity());
    for (auto const& [first, count] : data->rail_ranges)
        gfx::DrawInstancedBatch({.instance_matrices = {&identity.model_t, &identity.normal},
                                 .upload_normal_matrices = true,
                                 .binding = &use,
                                 .vertex_range = gfx::VertexRange{static_cast<std::uint32_t>(first),
                                                                  static_cast<std::uint32_t>(count)},
                                 .batch_size = 24,
                                 .instance_count = 1},
                                false);
}

void DrawColouredBatchesGroup(MaterialPassInput const& input) {
    FrameInfo const& frame = input.frame;
    // An entry may stay in the list with no instances; such entries neither cause a binding nor
    // get drawn.
    auto const drawn = [](auto const& entry) { return !entry.second.colours.empty(); };
    if (std::none_of(frame.coloured_batches_.begin(), frame.coloured_batches_.end(), drawn))
        return;
    RequestState(false, true, true);
    flat_binding_t binding = BindFlat(input, {}, kColouredProgram);
    if (!binding.use)
        return;
    // The render loop data can be dereferenced without a test here: BindFlat leaves use empty when
    // it is null.
    gl::GLTextureHolder const& noisy = PoolTexture(*input.context.render_loop_data, input.context, kNoisyBevelTexture,
                                                   "emptyTexture2D_R_Fill1", "coloured batches");
    // Set after BindFlat so that the noisy bevel texture is the one left on this sampler for the
    // draws below.
    binding.use->SetSamplerByHash(gl::name_hash(gfx::lit_uniform_names::kFlatAmbientOcclusionTexture), noisy,
                                  GL_LINEAR_MIPMAP_NEAREST);
    for (auto const& [range, instances] : frame.coloured_batches_) {
        if (instances.colours.empty())
            continue;
        // Colours come as an array, one for each instance, so many instances can share a draw
        // where the riders need one for each part. The count is taken from the colours alone:
        // models and normals must hold at least as many entries, or the draw would read past their
        // end.
        gfx::DrawInstancedBatch({.instance_matrices = {instances.matrices.models.data(),
                                                       instances.matrices.normals.data()},
                                 .vec3s = {"uMaterialColors", instances.colours.data()},
                                 .upload_normal_matrices = true,
                                 .binding = &*binding.use,
                                 .vertex_range = gfx::VertexRange{static_cast<std::uint32_t>(range.first),
                                                                  static_cast<std::uint32_t>(range.count)},
                                 .batch_size = 24,
                                 .instance_count = instances.colours.size()},
                                false);
    }
}

}  // namespace game
