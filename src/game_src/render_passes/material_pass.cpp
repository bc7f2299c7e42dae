/*
 * Turns the frame's render switches and a fixed group order into a sequence of scene draws.
 * RenderMaterialPass walks that order, asks MaterialGroupRuns about each group and hands the
 * accepted ones to DrawGroup, which forwards the same input to the group's own renderer. The
 * remaining functions are helpers for those renderers: they convert a material, look up shared
 * meshes and textures by name, and request a common GL state. The GL state is shared between
 * groups, so what one group requests stays in force for the next until that one requests its own.
 */
#include "game_src/render_passes/material_pass.h"

#include <set>
#include <string>

#include "game_src/frame/frame_info.h"
#include "game_src/render_passes/ball_group.h"
#include "game_src/render_passes/character_group.h"
#include "game_src/render_passes/figure_group.h"
#include "game_src/render_passes/tree_group.h"
#include "game_src/render_passes/lift_cable_group.h"
#include "game_src/render_passes/net_group.h"
#include "game_src/render_passes/water_group.h"
#include "game_src/render_passes/avalanche_group.h"
#include "game_src/render_passes/particle_group.h"
#include "game_src/environment/season_env.h"
#include "gfx_src/multi_obj_vbo.h"
#include "gfx_src/render_loop_data.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/material_set.h"
#include "gl_src/sorted_names.h"
#include "util_src/log.h"

namespace game {
namespace {

// Step 10 writes these and leaves them: the ground is opaque, its faces culled, and its decals
// (ski marks) are blended in the shader, not offset.
void RequestGroundState() {
    // Only three fields are set. The write mask and the depth test stay as the previous group left
    // them, unlike in RequestOpaqueState, which also sets those two.
    auto& gls = gl::GLGlobalState::instance();
    gl::RenderState& r = gls.requested();
    r.blend = false;
    r.cull = true;
    r.polygon_offset_fill = false;
    gls.mark_out_of_sync();
}

// Material batches are drawn twice per frame through the same function: the early group passes 1
// and the late group passes 0 to select its share. Translucent characters follow the late batches
// within one group, so they are switched on and off together with them.
void DrawGroup(EMaterialGroup group, MaterialPassInput const& input) {
    switch (group) {
        case EMaterialGroup::Ground:
            RequestGroundState();
            DrawGroundGroup(input);
            return;
        case EMaterialGroup::TrainRails:
            DrawTrainRailsGroup(input);
            return;
        case EMaterialGroup::EarlyMaterialBatches:
            DrawMaterialBatchesGroup(input, 1);
            return;
        case EMaterialGroup::PlayerModel:
            DrawPlayerModelGroup(input);
            return;
        case EMaterialGroup::MultiColourBatches:
            DrawColouredBatchesGroup(input);
            return;
        case EMaterialGroup::LateMaterialBatches:
            DrawMaterialBatchesGroup(input, 0);
            DrawTranslucentCharacters(input);
            return;
        case EMaterialGroup::Trees:
            DrawTreeGroup(input);
            return;
        case EMaterialGroup::BallsAndNormalMapped:
            DrawBallsGroup(input);
            return;
        case EMaterialGroup::LiftCables:
            DrawLiftCablesGroup(input);
            return;
        case EMaterialGroup::CharacterLines:
            DrawCharacterLinesGroup(input);
            return;
        case EMaterialGroup::Glass:
            DrawGlassGroup(input);
            return;
        case EMaterialGroup::Water:
            DrawWaterGroup(input);
            return;
        case EMaterialGroup::LightLines:
            DrawLightLinesGroup(input);
            return;
        case EMaterialGroup::Nets:
            DrawNetGroup(input);
            return;
        case EMaterialGroup::BirdsAndCharacters:
            DrawBirdsAndCharactersGroup(input);
            return;
        case EMaterialGroup::ParticleSystems:
            DrawParticleSystemsGroup(input);
            return;
        case EMaterialGroup::AvalancheParticles:
            DrawAvalancheGroup(input);
            return;
        // The fog particles' group: no renderer fills its render data yet, so it has nothing to draw.
        default:
            return;
    }
}

}  // namespace

// MaterialPassGroups and RenderMaterialPass both decide through this function, so the listed
// groups and the drawn ones cannot drift apart.
bool MaterialGroupRuns(EMaterialGroup group, RenderSwitches const& switches) {
    if (group == EMaterialGroup::Ground)
        return switches.ground_on == 1;
    // This compares enum values, so the numbering carries meaning: Ground is 10, and a group
    // numbered above it depends on the late switch. Water (15) is dropped when late_groups_on is
    // 0, while Trees (6) still runs. A new group must get a number on the correct side of Ground.
    if (group > EMaterialGroup::Ground && switches.late_groups_on != 1)
        return false;
    // Reached only with the late switch at 1, so particles need both switches. A particles_on of 3
    // passes because bit 0 is set; 2 does not.
    if (group == EMaterialGroup::ParticleSystems)
        return (switches.particles_on & 1) != 0;
    return true;
}

std::vector<EMaterialGroup> MaterialPassGroups(RenderSwitches const& switches) {
    std::vector<EMaterialGroup> groups;
    for (EMaterialGroup const group : kMaterialGroupOrder)
        if (MaterialGroupRuns(group, switches))
            groups.push_back(group);
    return groups;
}

void RenderMaterialPass(MaterialPassInput const& input) {
    for (EMaterialGroup const group : kMaterialGroupOrder)
        if (MaterialGroupRuns(group, input.frame.render_switches_))
            DrawGroup(group, input);
}

// The colour's w component is the light intensity, not opacity; opacity comes from alpha_ and goes
// to p0.
gl::Material ToGlMaterial(EnvMaterial const& m) {
    return gl::Material{.red = m.color_.x,
                        .green = m.color_.y,
                        .blue = m.color_.z,
                        .intensity = m.color_.w,
                        .p0 = m.alpha_,
                        .p1 = m.emission_,
                        .p2 = m.sunSpecular_,
                        .p3 = m.sunShine_};
}

// The binary search needs the mesh names sorted, and names and buffers must stay parallel because
// the found index is used on both. The returned pointer refers into loop.meshes, so the caller
// does not own it.
gfx::MultiObjVBO const* UploadedMeshBuffer(gfx::RenderLoopData const& loop, std::string_view format) {
    auto const found = gl::BinarySearchByName(loop.meshes.names(), format);
    if (!found.found)
        return nullptr;
    gfx::MultiObjVBO const& buffer = loop.meshes.buffers()[found.index];
    return buffer.uploaded() ? &buffer : nullptr;
}

void RequestOpaqueState(gl::GLGlobalState& gls, bool cull) {
    gl::RenderState& r = gls.requested();
    r.mask = "rgbad";
    r.depth_test = true;
    r.blend = false;
    r.cull = cull;
    r.polygon_offset_fill = false;
    gls.mark_out_of_sync();
}

gl::GLTextureHolder const& PoolTexture(gfx::RenderLoopData const& loop, gfx::RenderPassContext const& context,
                                       std::string_view name, std::string_view fallback, std::string_view group) {
    gfx::TexturePool const& pool = context.textures != nullptr ? *context.textures : loop.textures;
    auto const [index, found] = gl::BinarySearchByName(pool.names(), name);
    if (found)
        return pool.textures()[index];
    // The set lives as long as the process, which keeps a missing texture from being logged every
    // frame. Because the group is part of the key, a name missing in two groups is logged once for
    // each: "trees:bark" and "nets:bark" are separate entries.
    static std::set<std::string, std::less<>> logged;  // "group:name", GL thread only
    std::string key{group};
    key.append(":").append(name);
    if (!logged.contains(key)) {
        logged.insert(std::move(key));
        LOG_W << group << ": texture not loaded, drawing with" << fallback << "instead:" << name;
    }
    gl::GLTextureHolder const* empty = loop.FallbackTexture(fallback);
    return empty != nullptr ? *empty : loop.fallback_texture;
}

}  // namespace game
