#pragma once
// The loose objects of the moving renderer: sliders (poles, boards, skis, sledges, snowballs) and
// rollers (wheels, snow and ice balls, rocks and logs). From the placed items it makes their bodies
// and payloads, posed on the terrain; every frame it turns the visible ones into draw data: snow
// objects and ice balls into normal-mapped ball records, other sliders into coloured instances, other
// rollers into material batches, and every solid one into an occlusion instance.
//
//   std::vector<std::uint32_t> ids = AddLooseItemBodies(items, scene_info, terrain, meshes, tree);
//   loose_materials_t const materials = MakeLooseMaterials(season);
//   AppendLooseObjectDraws(entity, hidden, meshes, materials, colour_scale, batches, data);
//
// Main thread when building bodies (doEdited); worker thread when drawing (the render-data job).

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "game_src/environment/season_env.h"
#include "game_src/renderers/moving_renderer.h"
#include "game_src/renderers/render_batches.h"
#include "game_src/scene/entity_tree.h"

namespace gfx {
struct SubObjVBO;
}

namespace math {
struct Camera;
}

namespace game {

struct GameItem;
struct SceneProxy;
namespace ns_scene {
struct SceneInfo;
}

// The loaded model of each slider and roller sub-type, in the shared "vnf" buffer.
using loose_meshes_t = std::map<EGameItemSub, gfx::SubObjVBO const*>;

bool IsSliderSubType(EGameItemSub s);
bool IsRollerSubType(EGameItemSub s);
bool IsIceBallSubType(EGameItemSub s);

// The four materials the loose objects are drawn with, from the season of the frame.
struct loose_materials_t {
    EnvMaterial snow;   // "Snow_Any_Normal" in the season's snow colour, 0.2 brighter
    EnvMaterial stone;  // "Hard_Stone0"
    EnvMaterial wood;   // "Wood_Material"
    EnvMaterial dark;   // the base material in dark grey (wheels)
};
loose_materials_t MakeLooseMaterials(SeasonEnv const& season);
// Snowballs (sliding and rolling) are snow, the wheel dark, the rock stone, the logs wood, every
// other slider and roller stone.
EnvMaterial const& LooseMaterialOf(EGameItemSub s, loose_materials_t const& materials);

// The bodies of the placed sliders and rollers, in item order (skis come in pairs: two sliders from
// one item); other items, and those whose model is not loaded, are passed over. Returns the ids.
std::vector<std::uint32_t> AddLooseItemBodies(std::span<GameItem const> items, ns_scene::SceneInfo const* info,
                                              SceneProxy const& terrain, loose_meshes_t const& meshes,
                                              EntityTree& tree);

// Where a loose object's draw data goes: the frame's shared batches.
struct loose_draw_targets_t {
    math::Camera const& occlusion_camera;
    material_batches_t& material_batches;
    coloured_batches_t& coloured_batches;
    occlusion_batches_t& occlusion_batches;
};

// Appends the entity's draw data when it is a slider or roller with a loaded model; `hidden` (seen
// only by the occlusion camera) keeps only its occlusion instance. Snow objects cast no occlusion
// instance while they slide; rollers always do.
void AppendLooseObjectDraws(Entity const& entity, bool hidden, loose_meshes_t const& meshes,
                            loose_materials_t const& materials, float colour_scale, loose_draw_targets_t targets,
                            ns_framedata::MovingRenderData& data);

}  // namespace game
