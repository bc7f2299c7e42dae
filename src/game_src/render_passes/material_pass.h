#pragma once
// The lit 3D scene of one frame. The render passes call RenderMaterialPass once per frame on the GL
// thread, after the occlusion depth pass and with the scene framebuffer bound and cleared; it draws
// its groups in a fixed order (player parts, rails, material batches, trees, balls, lift cables,
// birds and characters, the ground, then the late groups) from the frame's render data only.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "game_src/frame/render_switches.h"
#include "gfx_src/render_context.h"

namespace gfx {
class MultiObjVBO;
}  // namespace gfx
namespace gl {
class GLGlobalState;
class GLSyncer;
class GLTextureHolder;
struct Material;
}  // namespace gl

namespace game {

struct EnvMaterial;
struct FrameInfo;
struct RenderThreadData;

// Built by the render passes for one call; the pass keeps nothing of it.
struct MaterialPassInput {
    FrameInfo const& frame;                     // the frame being drawn (no longer written by the worker)
    gfx::RenderPassContext const& context;      // light, quality and render-loop resources
    std::uint32_t occlusion_depth_texture = 0;  // GL name of this frame's occlusion depth texture
    gfx::ShadingRecord shading;                 // flag 1 (full lit binding) and the frame time
    // The holder of that depth texture, for the lit-material binding; null outside the game's
    // passes (the binding then samples the fallback depth texture).
    gl::GLTextureHolder const* occlusion_texture = nullptr;
    // The render side's data: the season, the scene's occlusion textures, the ski-mark texture.
    // Null outside the game's passes.
    RenderThreadData const* render_state = nullptr;
    // The fence of the ski-mark uploads (RenderLoopData::skimarks_fence); the ground group waits on
    // it before it writes the texture and replaces it after its draws that read the texture.
    gl::GLSyncer* skimarks_fence = nullptr;
};

void RenderMaterialPass(MaterialPassInput const& input);

// The groups of the pass, in drawing order.
enum class EMaterialGroup : std::uint8_t {
    PlayerPartsInstanced = 1,
    TrainRails,
    EarlyMaterialBatches,
    PlayerModel,
    MultiColourBatches,
    Trees,
    BallsAndNormalMapped,
    LiftCables,
    BirdsAndCharacters,
    Ground,
    CharacterLines = 12,
    LateMaterialBatches,
    Glass,
    Water,
    LightLines,
    Nets,
    ParticleSystems,
    AvalancheParticles,
    FogParticles,
};

inline constexpr std::array<EMaterialGroup, 19> kMaterialGroupOrder = {EMaterialGroup::PlayerPartsInstanced,
                                                                       EMaterialGroup::TrainRails,
                                                                       EMaterialGroup::EarlyMaterialBatches,
                                                                       EMaterialGroup::PlayerModel,
                                                                       EMaterialGroup::MultiColourBatches,
                                                                       EMaterialGroup::Trees,
                                                                       EMaterialGroup::BallsAndNormalMapped,
                                                                       EMaterialGroup::LiftCables,
                                                                       EMaterialGroup::BirdsAndCharacters,
                                                                       EMaterialGroup::Ground,
                                                                       EMaterialGroup::CharacterLines,
                                                                       EMaterialGroup::LateMaterialBatches,
                                                                       EMaterialGroup::Glass,
                                                                       EMaterialGroup::Water,
                                                                       EMaterialGroup::LightLines,
                                                                       EMaterialGroup::Nets,
                                                                       EMaterialGroup::ParticleSystems,
                                                                       EMaterialGroup::AvalancheParticles,
                                                                       EMaterialGroup::FogParticles};

// Whether the frame's render switches let the group run: the ground only with the ground switch at
// 1, nothing after the ground unless the late-groups switch is 1, the particle systems only with
// bit 0 of the particle switch. A group that runs still skips itself when it has no data. Pure.
bool MaterialGroupRuns(EMaterialGroup group, RenderSwitches const& switches);
// The groups that run, in drawing order. Pure.
std::vector<EMaterialGroup> MaterialPassGroups(RenderSwitches const& switches);

// A season material as the lit shaders' material uniforms take it: the colour with its intensity,
// then opacity, emission, the sun's highlight strength and its exponent. Pure.
gl::Material ToGlMaterial(EnvMaterial const& m);

// The render loop's shared mesh buffer of one vertex format ("vnf", "3f"), or null while it is
// missing or not uploaded. GL thread.
gfx::MultiObjVBO const* UploadedMeshBuffer(gfx::RenderLoopData const& loop, std::string_view format);

// Requests the opaque state of the lit 3D groups: every channel and depth written, depth-tested,
// no blending and no polygon offset; back faces culled when `cull`. GL thread.
void RequestOpaqueState(gl::GLGlobalState& gls, bool cull);

// A texture of the game's pool (the context's, else the render loop's own), or the render loop's
// fallback texture `fallback` when the pool lacks it (its plain fallback texture when that is missing
// too). Each missing name is logged once per `group`, the drawing group's name. GL thread.
gl::GLTextureHolder const& PoolTexture(gfx::RenderLoopData const& loop, gfx::RenderPassContext const& context,
                                       std::string_view name, std::string_view fallback, std::string_view group);

// The mountain's ground, kind by kind, with the ski marks blended in; runs when the frame's ground
// switch is 1 (render_passes/ground_group.cpp).
void DrawGroundGroup(MaterialPassInput const& input);

// The frame's packed beam and quad batches (light beams, streaks, glows) in their textures,
// blended without depth writes: beams with the depth test, quads without. The state is restored
// afterwards (render_passes/light_lines_group.cpp).
void DrawLightLinesGroup(MaterialPassInput const& input);

}  // namespace game
