/*
 * Plans the frame's tree draws as a flat list and then submits them as instanced draws from one
 * shared vertex and index buffer. The list is ordered so that draws with the same program and
 * material sit side by side, and the draw loop rebinds only when one of the two changes. Its
 * entries hold addresses into the frame's tree data and loose batches, so both must stay alive and
 * unmoved until the last draw. Snow, culling and instance colours are set for each draw, outside
 * that rebinding.
 */
#include "game_src/render_passes/tree_group.h"

#include <optional>
#include <string>

#include "game_src/environment/season_env.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/render_thread_data.h"
#include "game_src/render_passes/material_pass.h"
#include "game_src/renderers/tree_renderer.h"
#include "gfx_src/instanced_batch.h"
#include "gfx_src/lit_material.h"
#include "gfx_src/multi_obj_vbo.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gfx_src/texture_pool.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/material_set.h"
#include "gl_src/sorted_names.h"

namespace game {
namespace {

using ns_framedata::TreeRenderData;
using ns_framedata::TreeRenderEntry;

constexpr std::string_view kTreeMaterial = "TreeMaterial";
constexpr std::string_view kBirchLeavesMaterial = "TreeBirchLeavesMaterial";
constexpr std::string_view kBirchTrunkMaterial = "TreeMaterial_Birch";
constexpr std::string_view kBirchTexture = "birch_trunk_r";
constexpr std::string_view kColours = "uMaterialColorsAndSnowLevels";
constexpr std::size_t kBatch = 24;

// The draw loop dereferences mesh and instances without a check, so a list without instances or a
// missing mesh has to be dropped while planning.
bool Drawable(InstanceMatrices const& list, gfx::SubObjVBO const* mesh) { return list.size() != 0 && mesh != nullptr; }

math::Vec2<float> SnowPair(MaterialPassInput const& input, ETreeSnow snow) {
    if (input.render_state == nullptr || snow == ETreeSnow::None)
        return {10.0f, 0.0f};
    SeasonEnv const& season = input.render_state->season_env_;
    // None has already returned above, so anything but Leaves here is Trunk.
    misc::SnowyMaterial const& m = snow == ETreeSnow::Leaves ? season.snow_tree_leaves_ : season.snow_tree_trunk_;
    return {m.first_, m.amount_};
}

}  // namespace

std::vector<tree_draw_t> TreeGroupDraws(TreeRenderData const* data, meshid_batches_t const& loose,
                                        std::uint8_t quality) {
    std::vector<tree_draw_t> draws;
    // Quality 6 gives true and 7 gives false. Trunks and loose birch meshes follow this flag too,
    // while leaf-card crowns pass false whatever the quality.
    bool const cull = quality < 7;
    if (data != nullptr) {
        // The instance count comes from `crowns` and the colours travel as a bare pointer, so
        // `crown_colours` needs at least one entry per crown. The same holds for trunks and their
        // colours.
        auto const crown = [&](TreeRenderEntry const& e, std::string_view material, bool c) {
            if (Drawable(e.crowns, e.leaves))
                draws.push_back({.program = ETreeProgram::Leaves, .material = material, .snow = ETreeSnow::Leaves,
                                 .cull = c, .mesh = e.leaves, .instances = &e.crowns, .colours = &e.crown_colours});
        };
        auto const trunk = [&](TreeRenderEntry const& e, ETreeProgram program, std::string_view material) {
            if (Drawable(e.trunks, e.trunk))
                draws.push_back({.program = program, .material = material, .snow = ETreeSnow::Trunk, .cull = cull,
                                 .mesh = e.trunk, .instances = &e.trunks, .colours = &e.trunk_colours});
        };
        // Separate walks over the entries, instead of one, keep equal program and material pairs
        // together. This walk and the next two share one bind, birch leaf cards take a second, and
        // birch trunks with the loose meshes a third, however many entries there are.
        for (TreeRenderEntry const& e : data->entries)
            if (IsLeafCardTree(e.subtype) && !IsBirchTree(e.subtype))
                crown(e, kTreeMaterial, false);
        // A birch that is not a leaf-card tree would get its crown here, with the plain tree
        // material. The three crown conditions exclude each other and cover every subtype, so no
        // crown is planned twice.
        for (TreeRenderEntry const& e : data->entries)
            if (!IsLeafCardTree(e.subtype))
                crown(e, kTreeMaterial, cull);
        for (TreeRenderEntry const& e : data->entries)
            if (!IsBirchTree(e.subtype))
                trunk(e, ETreeProgram::Leaves, kTreeMaterial);
        for (TreeRenderEntry const& e : data->entries)
            if (IsLeafCardTree(e.subtype) && IsBirchTree(e.subtype))
                crown(e, kBirchLeavesMaterial, false);
        for (TreeRenderEntry const& e : data->entries)
            if (IsBirchTree(e.subtype))
                trunk(e, ETreeProgram::BirchTrunk, kBirchTrunkMaterial);
    }
    // The id is cast back to a mesh pointer below, so 0 would be a null mesh and is skipped.
    for (auto const& [id, instances] : loose) {
        if (instances.size() == 0 || id == 0)
            continue;
        draws.push_back({.program = ETreeProgram::BirchTrunk, .material = kBirchTrunkMaterial,
                         .snow = ETreeSnow::None, .cull = cull, .birch_z_scale = 6.0f,
                         .mesh = reinterpret_cast<gfx::SubObjVBO const*>(static_cast<std::uintptr_t>(id)),
                         .instances = &instances, .colours = nullptr});
    }
    return draws;
}

void DrawTreeGroup(MaterialPassInput const& input) {
    FrameInfo const& frame = input.frame;
    std::vector<tree_draw_t> const draws =
        TreeGroupDraws(TreeRenderer::RenderDataIn(frame, EGameItemBaseType::Tree), frame.meshid_batches_,
                       frame.gfx_quality_[0]);
    if (draws.empty() || input.context.render_loop_data == nullptr)
        return;
    gfx::RenderLoopData const& loop = *input.context.render_loop_data;
    // Every mesh is drawn from this one buffer and differs only in its `parts`, so without it the
    // whole group is skipped, before any state is changed.
    gfx::MultiObjVBO const* vnf = UploadedMeshBuffer(loop, "vnf");
    if (vnf == nullptr)
        return;
    auto& gls = gl::GLGlobalState::instance();
    gl::RenderState const saved = gls.requested();
    gl::GLTextureHolder const& scene_occlusion =
        input.render_state != nullptr ? input.render_state->scene_textures_[0] : loop.fallback_texture;
    gfx::TexturePool const* textures = input.context.textures;
    // Kept between calls to reuse its memory. Each draw without colours refills it, so the pointer
    // taken from it holds only until the next such draw.
    static std::vector<math::Vec4<float>> white;  // GL thread only

    std::optional<gl::ShaderUse> use;
    std::optional<ETreeProgram> bound_program;
    std::string_view bound_material;
    for (tree_draw_t const& d : draws) {
        if (!bound_program || *bound_program != d.program || bound_material != d.material) {
            std::string const program = d.program == ETreeProgram::BirchTrunk
                                            ? BirchTrunkProgram(frame.gfx_quality_[0])
                                            : gfx::FixedProgramName("TreeLeaves", frame.gfx_quality_[0]);
            // The old use must end before the new shader is bound. With emplace alone, its
            // argument would be evaluated first, and the old object would be destroyed after the
            // new bind.
            use.reset();
            // The parity picks the depth target that this frame's occlusion pass works on: frame 7
            // reads index 1, frame 8 index 0.
            use.emplace(gfx::BindLitMaterialShader(input.context, program, d.material, frame.camera_,
                                                  frame.occlusion_camera_,
                                                  loop.occlusion_depth[frame.frame_number_ & 1], scene_occlusion,
                                                  input.shading, gfx::LitPass{.value = 0, .mode = 2}));
            use->EnableAttribute("aVertex", vnf->gl_vertex_buffer(), 0);
            use->EnableAttribute("aNormal", vnf->gl_vertex_buffer(), 1);
            use->EnableAttribute("aFlatAmbientOcclusionCoord", vnf->gl_vertex_buffer(), 2);
            use->DisableUnusedAttributes();
            use->UseIndices(vnf->gl_indices());
            if (input.render_state != nullptr)
                use->SetMaterialUniforms(ToGlMaterial(input.render_state->season_env_.MaterialOrBase(d.material)),
                                         1.0f);  // the instance colours carry the scale
            if (d.program == ETreeProgram::BirchTrunk && textures != nullptr) {
                // The binary search relies on `names()` being sorted, and the index it finds is
                // used directly in `textures()`, so both must keep the same order.
                auto const found = gl::BinarySearchByName(textures->names(), kBirchTexture);
                if (found.found)
                    use->SetSampler("uTextureBirch", textures->textures()[found.index]);
            }
            bound_program = d.program;
            bound_material = d.material;
        }
        // Set for each draw because draws under one bind differ: crowns and trunks take different
        // snow, and birch trunks of trees keep a z scale of 1 where loose meshes use 6.
        use->SetVec2("uSnowyMaterial", SnowPair(input, d.snow));
        if (d.program == ETreeProgram::BirchTrunk)
            use->SetFloat("uBirchDotTextureZScale", d.birch_z_scale);
        math::Vec4<float> const* colours = nullptr;
        if (d.colours != nullptr) {
            colours = d.colours->data();
        } else {
            white.assign(d.instances->size(), math::Vec4<float>{1.0f, 1.0f, 1.0f, 0.0f});
            colours = white.data();
        }
        RequestOpaqueState(gl::GLGlobalState::instance(), d.cull);
        gfx::DrawInstancedBatch({.instance_matrices = {d.instances->models.data(), d.instances->normals.data()},
                                .vec4s1 = {kColours, colours},
                                .upload_normal_matrices = true,
                                .binding = &*use,
                                .parts = &d.mesh->parts,
                                .batch_size = kBatch,
                                .instance_count = d.instances->size()},
                               false);
    }
    // The loop changes the requested state for each draw, so the caller's state is put back and
    // marked for applying again.
    gls.requested() = saved;
    gls.mark_out_of_sync();
}

}  // namespace game
