#pragma once
// The renderer of the Standing base type: the static props of a mountain (benches, signs, piste
// poles, ski stations, stones, snowmen and the like). It loads one model per sub-type, turns every
// item into a body with a StandingData payload and collision capsules, bars the start gate of every
// challenge and the bottom of every lift with locked poles until the player has caught enough ski
// passes, and every frame draws the visible props, wobbling the ones that were hit.
//
//   standing_models_t models = ...;                       // doLoadGL, or a test's own meshes
//   AddStandingBodies(items, scene_info, proxy, models, tree);
//
// Bodies go straight into the entity tree; item-refresh passes keep them and reset their hit state.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "game_src/renderers/game_item_renderer.h"
#include "game_src/renderers/model_file.h"
#include "game_src/renderers/render_batches.h"
#include "game_src/renderers/standing_data.h"
#include "game_src/scene/entity_tree.h"
#include "gfx_src/multi_obj_vbo.h"
#include "math_src/mat4.h"
#include "math_src/model_matrix.h"
#include "math_src/vec.h"

namespace game {

struct GameItem;
struct SceneProxy;
struct SessionInfo;
namespace ns_scene {
struct SceneInfo;
}


namespace ns_framedata {
struct StandingRenderData {};
}  // namespace ns_framedata

// Per sub-type: the model without its window and glow parts, and those parts.
struct standing_models_t {
    std::map<EGameItemSub, gfx::SubObjVBO> models;
    std::map<EGameItemSub, gfx::SubObjVBO> windows;
    std::map<EGameItemSub, gfx::SubObjVBO> glows;
};

// The fixed lists of sub-types.
bool IsSwingingStanding(EGameItemSub sub);
bool IsHittableStanding(EGameItemSub sub);
bool IsWalkThroughStanding(EGameItemSub sub);
bool IsStoneStanding(EGameItemSub sub);
bool IsCarStanding(EGameItemSub sub);
bool IsMetallicStanding(EGameItemSub sub);

// Puts `model` under `sub`, moving the parts named "window..." and "glow..." to their own entries.
void AddStandingModel(standing_models_t& models, EGameItemSub sub, gfx::SubObjVBO model);

// The window part (glass, lit from within) and the glow part of `sub`'s model, where it has them, as
// material instances at `block`; the glow part in `glow`.
void AddWindowAndGlowInstances(material_batches_t& batches, standing_models_t const& models, EGameItemSub sub,
                               EnvMaterial const& glow, math::ModelMatrices const& block);

// The radius around a lift's bottom station inside which the station stands; none for lifts whose
// stations have no room around them (power lines).
std::optional<float> LiftBaseStationDistance(std::int32_t lift_subtype);

// Where the locked poles stand: at the start gate of every challenge wider than 3.6 m and around the
// bottom station of every lift. `x`, `y` and the random draw `h` of each; challenge or lift index.
struct locked_pole_place_t {
    math::Vec2<float> position;
    std::uint32_t draw = 0;
    std::optional<std::uint32_t> challenge;
    std::optional<std::uint64_t> lift;
};
std::vector<locked_pole_place_t> LockedPolePlaces(ns_scene::SceneInfo const& info);

// Makes the bodies of the items (those whose sub-type has a model) and the locked poles (when the
// locked pole has a model and `info` is given) in `tree`. Returns the ids made, in order.
std::vector<std::uint32_t> AddStandingBodies(std::span<GameItem const> items, ns_scene::SceneInfo const* info,
                                             SceneProxy const& terrain, standing_models_t const& models,
                                             EntityTree& tree);

// Whether a locked pole is gone: the caught ski passes reach the requirement of its challenge, or
// else of its lift.
bool LockedPoleUnlocked(ns_entitydata::StandingData const& data, ns_scene::SceneInfo const& info,
                        std::int64_t caught);

// The wobble amplitude of a swinging prop e seconds (clamped to 0..5) after a hit.
float StandingWobbleAmplitude(float elapsed);

class StandingRenderer final : public GameItemRenderer<ns_framedata::StandingRenderData> {
public:
    StandingRenderer() : GameItemRenderer(EGameItemBaseType::Standing) {}
    void doLoadGL(GameItemRendererParams_Load& params) override;
    // The model files doLoadGL reads into empty buffers, in its order: what is parsed ahead for it.
    static std::vector<model_file_t> ModelFiles();
    void doEdited(GameItemRendererParams_Edited& params) override;
    // Resets the hit state of every Standing body.
    void doUpdate(GameItemRendererParams_Edited& params) override;

    // For tests that hold the meshes themselves.
    void SetModels(standing_models_t models) { models_ = std::move(models); }

private:
    void CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                          ns_framedata::StandingRenderData& data) override;

    standing_models_t models_;
};

}  // namespace game
