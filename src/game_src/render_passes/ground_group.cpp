/*
 * Draws a frame's terrain one ground kind at a time, each with its own program, material and
 * season colours. DrawGroundGroup takes the kinds that have both listed patches and a mesh on the
 * GPU, draws the plain ones, sets the ski-mark fence, then draws the normal-mapped ones. Both
 * paths start in BindKind and then go through the full and the coarser buffers. ShareGroundMeshes
 * and ShareGroundLodMeshes have to move those buffers out of the scene first, into maps keyed by
 * kind. The kind's name is the key to its material and its colours alike.
 */
#include "game_src/render_passes/ground_group.h"

#include <algorithm>
#include <array>

#include "game_src/frame/frame_info.h"
#include "game_src/render_passes/material_pass.h"
#include "game_src/frame/render_thread_data.h"
#include "game_src/renderers/ground_renderer.h"
#include "game_src/scene/ground_materials.h"
#include "game_src/scene/scene_data.h"
#include "game_src/environment/season_env.h"
#include "gfx_src/lit_material.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_syncer.h"
#include "gl_src/gl_vertex_index.h"
#include "gl_src/material_set.h"

namespace game {
namespace {

struct kind_name_t {
    std::uint8_t kind;
    std::string_view name;
};

// These strings are lookup keys as well as labels: GroundMaterialName searches the season's
// materials with them and GroundColours its colours, also with "0" and "1" appended. Changing one
// changes what the kind looks like.
constexpr std::array<kind_name_t, 19> kKindNames = {{
    {ns_ground::kSnowAnyNormal, "Snow_Any_Normal"},
    {ns_ground::kSnowAnyPowder, "Snow_Any_Powder"},
    {ns_ground::kSnowAnyPistFast, "Snow_Any_Pist_Fast"},
    {ns_ground::kSnowAnyAvalanche, "Snow_Any_Avalanche"},
    {ns_ground::kSnowPist, "Snow_Pist"},
    {ns_ground::kSnowWindBlown, "Snow_WindBlown"},
    {ns_ground::kSnowCracked, "Snow_Cracked"},
    {ns_ground::kSnowRough, "Snow_Rough"},
    {ns_ground::kSnowMeshDetail, "Snow_MeshDetail"},
    {ns_ground::kSnowOutOfBounds, "Snow_OutOfBounds"},
    {ns_ground::kHardStone0, "Hard_Stone0"},
    {ns_ground::kHardStone1, "Hard_Stone1"},
    {ns_ground::kHardGrass, "Hard_Grass"},
    {ns_ground::kHardMud, "Hard_Mud"},
    {ns_ground::kHardIce, "Hard_Ice"},
    {ns_ground::kHardSnow, "Hard_Snow"},
    {ns_ground::kHardAsphalt, "Hard_Asphalt"},
    {ns_ground::kHardOutOfBounds, "Hard_OutOfBounds"},
    {ns_ground::kUndefined, "Undefined"},
}};

using ns_framedata::GroundPatchDraw;
using ns_framedata::GroundRenderData;

// Null when the frame carries no ground data; DrawGroundGroup then draws nothing.
GroundRenderData const* FindGroundRenderData(FrameInfo const& frame) {
    return GroundRenderer::RenderDataIn(frame, EGameItemBaseType::Ground);
}

// The result points into `data` and lives no longer than it does. Null means the kind is not
// listed, while a listed kind can still have an empty vector, so DrawableGroundKinds tests for
// both.
std::vector<GroundPatchDraw> const* PatchesOf(GroundRenderData const& data, std::uint8_t kind) {
    for (auto const& entry : data.materials)
        if (entry.material == kind)
            return &entry.patches;
    return nullptr;
}

// Draws the patches of one buffer: the blocks' own meshes (level 0) or their coarser versions;
// through the buffer's indices when it has them (`indices`, else null).
void DrawPatches(std::vector<GroundPatchDraw> const& patches, bool coarse, gl::GLVBOHolder const* indices) {
    for (GroundPatchDraw const& p : patches) {
        // Both draw paths call this twice with the same list, and each call takes its own half. A
        // patch of level 2 is skipped when `coarse` is false and drawn when it is true; level 0
        // goes the other way round. Mixing them would apply a range to the wrong buffer.
        if (p.count == 0 || (p.level != 0) != coarse)
            continue;
        GLenum const mode = p.join != 0 ? GL_TRIANGLE_STRIP : GL_TRIANGLES;
        // The same first and count address the index buffer in one branch and the vertices in the
        // other, so the patch ranges must have been made for the form that BuffersOf picks.
        if (indices != nullptr)
            gl::DrawElements(mode, *indices, p.first, p.count, false);
        else
            gl::DrawArrays(mode, static_cast<GLint>(p.first), static_cast<GLsizei>(p.count), false);
    }
}

// A kind's buffers as the ground group draws them: the mesh, its coarser versions, and the index
// buffers of both when they were indexed (each may be null).
struct kind_buffers_t {
    // Plain pointers without ownership: the shared pointers in RenderThreadData's maps keep the
    // holders alive, so the maps must not change during the draw.
    gl::GLVBOHolder const* mesh = nullptr;
    gl::GLVBOHolder const* indices = nullptr;
    gl::GLVBOHolder const* lod_mesh = nullptr;
    gl::GLVBOHolder const* lod_indices = nullptr;
};

// What every kind of one frame shares.
struct ground_pass_t {
    // References throughout, so the struct must not outlive the DrawGroundGroup call that fills
    // it.
    MaterialPassInput const& input;
    RenderThreadData const& render;
    gfx::RenderLoopData const& loop;
    GroundRenderData const& data;
    gl::GLTextureHolder const& occlusion_depth;
};

// Binds the kind's program and sets what both draw paths have in common. The caller adds its own
// uniforms and attributes to the returned use before it draws.
gl::ShaderUse BindKind(ground_pass_t const& pass, ground_program_t const& p) {
    FrameInfo const& frame = pass.input.frame;
    SeasonEnv const& season = pass.render.season_env_;
    std::string_view const material = GroundMaterialName(season, p.kind);
    gl::ShaderUse use = gfx::BindLitMaterialShader(
        pass.input.context, GroundProgramName(p, pass.data.quality, frame.gfx_quality_[0]), material, frame.camera_,
        frame.occlusion_camera_, pass.occlusion_depth, pass.render.scene_textures_[p.scene_occlusion],
        pass.input.shading, gfx::LitPass{.value = 1, .mode = 2});  // mode 2: always the lit path
    // The season's own material, whether or not the render loop's material set has it yet.
    use.SetMaterialUniforms(ToGlMaterial(season.MaterialOrBase(material)), pass.input.context.brightness);
    // The mesh vertices are used as they are, already in world space, so no model transform may
    // remain from an earlier draw.
    use.SetIdentityModel();
    use.SetInt(gfx::lit_uniform_names::kSurfaceKind, 1);
    return use;
}

void DrawPlainKind(ground_pass_t const& pass, ground_program_t const& p, kind_buffers_t const& buffers,
                   std::vector<GroundPatchDraw> const& patches) {
    FrameInfo const& frame = pass.input.frame;
    gl::ShaderUse use = BindKind(pass, p);
    // Sent as a scale and an offset, so that the shader needs no division to turn world xy into
    // texture coordinates.
    use.SetVec4("uSkiMarksRectOpt", SkiMarksRectOpt(pass.data.bounds2));
    // This minifying filter picks a mipmap level, so the ski-mark texture needs a complete mip
    // chain; GL treats a texture without one as incomplete. Repeat wrapping lets coordinates
    // pushed outside 0 to 1 come in again on the other side.
    use.SetSamplerByHash(gl::name_hash("uSkiMarksTexture"), pass.render.skimarks_texture_, GL_LINEAR_MIPMAP_NEAREST,
                         GL_REPEAT);
    use.SetVec2("uSkiMarksOffset", pass.data.drift_offset);
    use.SetSampler("uTextureReflection",
                   PoolTexture(pass.loop, pass.input.context, "newbackdrop_2_rgb", "emptyTexture2D_RGB", "Ground"),
                   GL_REPEAT);
    math::Vec2<float> const canvas = frame.target_sizes_.render_f;
    // A canvas side of 0 gives 1 here instead of a division by zero; a width of 1920 gives about
    // 0.00052.
    use.SetVec2("uCanvasSizeInv", {canvas.x > 0.0f ? 1.0f / canvas.x : 1.0f, canvas.y > 0.0f ? 1.0f / canvas.y : 1.0f});
    ground_colours_t const colours = GroundColours(pass.render.season_env_, p.kind, frame.light_.material_color_scale_);
    use.SetVec3("uMaterialColor", colours.material);
    use.SetVec3("uColor0", colours.colour0);
    use.SetVec3("uColor1", colours.colour1);
    // Program and uniforms stay bound for both rounds; the vertex buffer, its attributes and the
    // matching indices change.
    for (bool const coarse : {false, true}) {
        gl::GLVBOHolder const* buffer = coarse ? buffers.lod_mesh : buffers.mesh;
        // A kind without coarser meshes skips the second round, and its patches of a level above 0
        // are then not drawn.
        if (buffer == nullptr || !buffer->buffer())
            continue;
        use.EnableAttribute("aVertex", *buffer, 0);
        use.EnableAttribute("aNormal", *buffer, 1);
        // Comes after the enables: it turns off the arrays that an earlier program used and this
        // one does not, which would otherwise stay bound to foreign buffers.
        use.DisableUnusedAttributes();
        DrawPatches(patches, coarse, coarse ? buffers.lod_indices : buffers.indices);
    }
}

// Same two rounds as DrawPlainKind, but it reads no ski marks. That is why DrawGroundGroup may set
// the ski-mark fence before these draws.
void DrawNormalMappedKind(ground_pass_t const& pass, ground_program_t const& p, kind_buffers_t const& buffers,
                          std::vector<GroundPatchDraw> const& patches) {
    gl::ShaderUse use = BindKind(pass, p);
    use.SetFloat("uNormalTextureScale", 1.0f);
    use.SetSampler("uNormalTexture",
                   PoolTexture(pass.loop, pass.input.context, "noisy_normals4_rgb", "emptyTexture2D_RGB", "Ground"),
                   GL_REPEAT);
    for (bool const coarse : {false, true}) {
        gl::GLVBOHolder const* buffer = coarse ? buffers.lod_mesh : buffers.mesh;
        if (buffer == nullptr || !buffer->buffer())
            continue;
        use.EnableAttribute("aVertex", *buffer, 0);
        use.EnableAttribute("aNormal", *buffer, 1);
        use.EnableAttribute("aFlatAmbientOcclusionCoord", *buffer, 2);
        // A buffer with four attributes has the normal map's coordinates in slot 3. With a shorter
        // layout slot 2 feeds both this attribute and the ambient occlusion coordinate above.
        use.EnableAttribute("aNormalUV", *buffer, buffer->layout().size() == 4 ? 3 : 2);
        use.DisableUnusedAttributes();
        DrawPatches(patches, coarse, coarse ? buffers.lod_indices : buffers.indices);
    }
}

// Null for a kind that is not in the map, and also for an entry that holds an empty pointer.
gl::GLVBOHolder const* FindMesh(std::map<std::uint8_t, std::shared_ptr<gl::GLVBOHolder const>> const& meshes,
                                std::uint8_t kind) {
    auto const it = meshes.find(kind);
    return it == meshes.end() ? nullptr : it->second.get();
}

// An index buffer is used only with the vertex buffer it was made with: both or neither.
kind_buffers_t BuffersOf(RenderThreadData const& render, std::uint8_t kind) {
    kind_buffers_t b{.mesh = FindMesh(render.ground_meshes_, kind),
                     .indices = FindMesh(render.ground_indices_, kind),
                     .lod_mesh = FindMesh(render.ground_lod_meshes_, kind),
                     .lod_indices = FindMesh(render.ground_lod_indices_, kind)};
    // Without a GL buffer behind them the indices count as absent, so that DrawPatches takes the
    // unindexed branch. The vertex buffers are not tested here; the draw loops do that themselves.
    if (b.indices != nullptr && !b.indices->buffer())
        b.indices = nullptr;
    if (b.lod_indices != nullptr && !b.lod_indices->buffer())
        b.lod_indices = nullptr;
    return b;
}

}  // namespace

// Built on the first call and kept for the rest of the run. The string views refer to literals, so
// copies of an entry stay valid too.
std::vector<ground_program_t> const& GroundPrograms() {
    // The order of the rows is the drawing order within the plain and within the normal-mapped
    // kinds. Kind 100 alone has a low program; the others keep their usual one at ground quality
    // 1.
    static std::vector<ground_program_t> const programs = {
        {.kind = 100, .program = "GroundSnow", .low_program = "GroundSnow_LowGfx", .scene_occlusion = 0},
        {.kind = 202, .program = "GroundGrass", .scene_occlusion = 1},
        {.kind = 204, .program = "GroundIce", .scene_occlusion = 1},
        {.kind = 206, .program = "GroundSmoothGeneric", .scene_occlusion = 1},
        {.kind = 200, .program = "GroundFlat_NormalMapped", .normal_mapped = true, .scene_occlusion = 1},
        {.kind = 201, .program = "GroundFlat_NormalMapped", .normal_mapped = true, .scene_occlusion = 1},
    };
    return programs;
}

// An unknown byte gives the same text as kUndefined, so a caller can't tell the two apart by name.
// The view refers to a literal and stays valid.
std::string_view GroundKindName(std::uint8_t kind) {
    for (kind_name_t const& k : kKindNames)
        if (k.kind == kind)
            return k.name;
    return "Undefined";
}

std::string GroundProgramName(ground_program_t const& p, std::int32_t ground_quality, std::uint8_t shader_quality) {
    // At ground quality 1, kind 100 becomes "GroundSnow_LowGfx", while kind 202 has an empty
    // low_program and stays "GroundGrass". The shader quality is a separate setting, which
    // FixedProgramName adds to the name.
    std::string_view const base = ground_quality == 1 && !p.low_program.empty() ? p.low_program : p.program;
    return gfx::FixedProgramName(base, shader_quality);
}

std::vector<ground_program_t> DrawableGroundKinds(GroundRenderData const& data, std::set<std::uint8_t> const& present) {
    std::vector<ground_program_t> out;
    for (ground_program_t const& p : GroundPrograms()) {
        std::vector<GroundPatchDraw> const* patches = PatchesOf(data, p.kind);
        // DrawGroundGroup relies on this test: it dereferences PatchesOf for each kind returned
        // here without looking for null again.
        if (present.contains(p.kind) && patches != nullptr && !patches->empty())
            out.push_back(p);
    }
    // Plain kinds first, each path in table order.
    std::stable_partition(out.begin(), out.end(), [](ground_program_t const& p) { return !p.normal_mapped; });
    return out;
}

std::string_view GroundMaterialName(SeasonEnv const& season, std::uint8_t kind) {
    std::string_view const name = GroundKindName(kind);
    // The fallback is a literal as well, so the result does not depend on the season object
    // staying alive.
    return season.materials_.find(name) != nullptr ? name : std::string_view("GroundHard");
}

ground_colours_t GroundColours(SeasonEnv const& season, std::uint8_t kind, float material_color_scale) {
    std::string const name(GroundKindName(kind));
    // With a scale of 2, the material colour is multiplied by 4 and the two tints by 2. For kind
    // 100 the three keys are "Snow_Any_Normal", "Snow_Any_Normal0" and "Snow_Any_Normal1".
    return ground_colours_t{.material = season.ColorByName(name) * (material_color_scale * material_color_scale),
                            .colour0 = season.ColorByName(name + "0") * material_color_scale,
                            .colour1 = season.ColorByName(name + "1") * material_color_scale};
}

math::Vec4<float> SkiMarksRectOpt(math::Vec4<float> const& rect) {
    math::Vec4<float> m;
    float const w = rect.z - rect.x;
    float const h = rect.w - rect.y;
    // An axis of no extent keeps the values `m` started with, so the promised result of 0 counts
    // on Vec4 being zero from the start.
    if (w != 0.0f) {
        m.x = 1.0f / w;
        m.z = rect.x / w;
    }
    if (h != 0.0f) {
        m.y = 1.0f / h;
        m.w = rect.y / h;
    }
    return m;
}

namespace {

using shared_meshes_t = std::map<std::uint8_t, std::shared_ptr<gl::GLVBOHolder const>>;

// Swaps the buffer into a new shared holder, and the handler is left with the fresh one. The map
// stores it as const, so the render side can draw from it but not upload to it.
void Share(gl::GLVBOHolder& holder, std::uint8_t kind, shared_meshes_t& out) {
    auto shared = std::make_shared<gl::GLVBOHolder>();
    shared->swap(holder);
    out[kind] = std::move(shared);
}

}  // namespace

void ShareGroundMeshes(SceneData& scene, shared_meshes_t& meshes, shared_meshes_t& indices) {
    // Emptied first, so that a kind the new scene lacks does not keep the previous scene's buffer.
    meshes.clear();
    indices.clear();
    for (auto& [kind, handler] : scene.blockhandlers_) {
        // Skips the indices along with the mesh, so `indices` never gets a kind that `meshes`
        // lacks.
        if (!handler.vbo_.uploaded())
            continue;
        // The maps are keyed by a byte, so handler keys must fit into 0 to 255 to stay distinct.
        auto const k = static_cast<std::uint8_t>(kind);
        Share(handler.vbo_, k, meshes);
        if (handler.indexed_.indices.uploaded())
            Share(handler.indexed_.indices, k, indices);
    }
}

// Kept in maps of its own because a kind may have full meshes and no coarser ones.
void ShareGroundLodMeshes(SceneData& scene, shared_meshes_t& meshes, shared_meshes_t& indices) {
    meshes.clear();
    indices.clear();
    for (auto& [kind, handler] : scene.blockhandlers_) {
        if (!handler.lod_vbo_.uploaded())
            continue;
        auto const k = static_cast<std::uint8_t>(kind);
        Share(handler.lod_vbo_, k, meshes);
        if (handler.lod_indexed_.indices.uploaded())
            Share(handler.lod_indexed_.indices, k, indices);
    }
}

void DrawGroundGroup(MaterialPassInput const& input) {
    if (input.render_state == nullptr || input.context.render_loop_data == nullptr)
        return;
    RenderThreadData const& render = *input.render_state;
    gfx::RenderLoopData const& loop = *input.context.render_loop_data;
    FrameInfo const& frame = input.frame;
    auto& gls = gl::GLGlobalState::instance();
    // Set before the early returns below and not restored at the end, so a later pass finds these
    // values and must request what it needs itself.
    gls.requested().blend = false;
    gls.requested().cull = true;
    gls.requested().polygon_offset_fill = false;
    gls.mark_out_of_sync();

    // The previous frame's ground draws read the ski-mark texture: they finish before this frame's
    // draws. The frame's changed cells reached the texture before the passes began (RenderFrame).
    if (input.skimarks_fence != nullptr)
        input.skimarks_fence->client_waitGL();
    // The wait above has happened by now even if the ground is switched off.
    if (frame.render_switches_.ground_on != 1)
        return;
    GroundRenderData const* data = FindGroundRenderData(frame);
    if (data == nullptr)
        return;

    // Filled from the full meshes alone: a kind with nothing but a coarser mesh is not drawn.
    std::set<std::uint8_t> present;
    for (auto const& [kind, mesh] : render.ground_meshes_)
        if (mesh && mesh->buffer())
            present.insert(kind);
    // The lowest bit of the frame number picks one of two occlusion depth textures in turn: frame
    // 6 takes index 0, frame 7 index 1.
    ground_pass_t const pass{.input = input,
                             .render = render,
                             .loop = loop,
                             .data = *data,
                             .occlusion_depth = loop.occlusion_depth[frame.frame_number_ & 1]};
    std::vector<ground_program_t> const kinds = DrawableGroundKinds(*data, present);
    for (ground_program_t const& p : kinds)
        if (!p.normal_mapped)
            DrawPlainKind(pass, p, BuffersOf(render, p.kind), *PatchesOf(*data, p.kind));
    // Set once the plain kinds are drawn, as they are the ones that sample the ski-mark texture.
    // The next frame's wait at the top of this function then need not cover the normal-mapped
    // draws.
    if (input.skimarks_fence != nullptr)
        input.skimarks_fence->fenceGL();
    for (ground_program_t const& p : kinds)
        if (p.normal_mapped)
            DrawNormalMappedKind(pass, p, BuffersOf(render, p.kind), *PatchesOf(*data, p.kind));
}

}  // namespace game
