#pragma once
// The renderer of the Moving base type: the animals and loose objects the world update moves. It
// makes the birds: one per placed ground bird (on a lift cable when one runs nearby, else on the
// terrain) and following bird, one swarm per placed swarm, and on its own birds perched along the
// mountain's cables and birds circling over its whole area. Every frame it turns the visible birds
// into instances of the shared three-frame bird mesh, each with its wing phase and a faint tint.
//
//   std::vector<std::uint32_t> ids = AddBirdItemBodies(items, scene_info, terrain, tree);
//   std::vector<pending_entity_t> more = MakeAmbientBirds(scene_info, terrain);
//
// The base type is dynamic: every items change erases the birds and makes them afresh. The sliding
// and rolling objects (skis, sledges, snowballs, wheels, rocks, logs) are made and drawn by the
// functions of moving_loose_objects.h.

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "game_src/renderers/game_item_renderer.h"
#include "game_src/renderers/model_file.h"
#include "game_src/renderers/render_batches.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/world/bird_data.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace gfx {
struct SubObjVBO;
}

namespace game {

struct GameItem;
struct SceneProxy;
namespace ns_scene {
struct SceneInfo;
}

namespace ns_framedata {

// A snowball or ice ball drawn with the normal-mapped ball programs, one instance per record.
struct BallDrawRecord {
    MaterialBatchKey key;
    math::ModelMatrices matrices{};
    char normal_texture[41] = {};  // at most 40 characters
    float normal_scale = 0.25f;
};

// One frame of the moving renderer. `wing_phase` and `tints` run parallel to `birds`.
struct MovingRenderData {
    std::vector<BallDrawRecord> other_balls;
    std::vector<BallDrawRecord> ice_balls;
    std::vector<BallDrawRecord> snow_balls;
    InstanceMatrices birds;
    std::vector<float> wing_phase;         // 0..2: the blend through the bird mesh's three frames
    std::vector<math::Vec3<float>> tints;  // added to the bird colour, each channel 0..0.01
    gfx::SubObjVBO const* bird_mesh = nullptr;  // in the "3f" multi-buffer; null before loading
};

}  // namespace ns_framedata

// The position hash of an item that seeds its random draws.
std::uint64_t ItemPositionHash(float x, float y);
// The integer scramble that turns seeds into picks among several.
std::uint64_t ScrambleSeed(std::uint64_t x);

// A ground bird for seed `seed` near `q`: perched on a cable polyline of the scene info's cable grid
// within seven cells, or (none there, or no scene info) sitting on the terrain below `q`.
ns_entitydata::BirdGround PlaceGroundBird(std::uint64_t seed, math::Vec2<float> q, ns_scene::SceneInfo const* info,
                                          SceneProxy const& terrain);
ns_entitydata::BirdSwarm MakeBirdSwarm(GameItem const& item, SceneProxy const& terrain);
// A following bird at `position`: its heading from the table's unit vector at `direction_index`,
// its pitch from the float at `climb_index`.
ns_entitydata::BirdFollowingPlayer MakeFollowingBird(math::Vec3<float> position, std::uint64_t direction_index,
                                                     std::uint64_t climb_index);

// The bodies of the placed ground birds, following birds and swarms, in item order; other items are
// passed over. Returns the ids made.
std::vector<std::uint32_t> AddBirdItemBodies(std::span<GameItem const> items, ns_scene::SceneInfo const* info,
                                             SceneProxy const& terrain, EntityTree& tree);
// The birds the mountain gets without items: about one per 12 m of every lift and power line cable,
// perched on a cable nearby (those that found none are dropped), and one following bird per
// 20,000 square metres of the world rectangle.
std::vector<pending_entity_t> MakeAmbientBirds(ns_scene::SceneInfo const* info, SceneProxy const& terrain);

// Appends the entity's birds to the frame (a swarm gives its bird_count_ birds) at game time `time`;
// entities that are not birds add nothing.
void AppendBirdInstances(Entity const& entity, float time, ns_framedata::MovingRenderData& data);

class MovingRenderer final : public GameItemRenderer<ns_framedata::MovingRenderData> {
public:
    MovingRenderer() : GameItemRenderer(EGameItemBaseType::Moving) {}
    void doLoadGL(GameItemRendererParams_Load& params) override;
    // The model files doLoadGL reads into empty buffers, in its order: what is parsed ahead for it.
    static std::vector<model_file_t> ModelFiles();
    void doEdited(GameItemRendererParams_Edited& params) override;

private:
    void CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                          ns_framedata::MovingRenderData& data) override;

    gfx::SubObjVBO const* bird_mesh_ = nullptr;
    // The sliders' and rollers' models in the "vnf" buffer; a sub-type without its model file is absent.
    std::map<EGameItemSub, gfx::SubObjVBO const*> loose_meshes_;
};

}  // namespace game
