#pragma once
// The renderer of the Various base type: the collectables and the small decorations of a mountain.
// When a scene loads it turns the scene info's ski passes, star groups and inventory gift spots, the
// placed fog clouds and orange bags, the lamp posts and the lights into bodies of the entity tree;
// every frame it draws the visible ones: ski passes turning with their star lights, gift balloons,
// star-group rings, fog clouds with their shadows, orange bags, lights and the player's guide beams.
//
//   VariousRenderer renderer;
//   renderer.doLoadGL(load_params);             // main thread, once: the models
//   renderer.doEdited(edit_params);             // main thread, per scene: the bodies
//   renderer.doCreateRenderData(frame_params);  // worker, every frame
//
// Not dynamic: the bodies stay until the next scene; the world update changes only the payloads'
// collect times (world/various_data.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <boost/container/static_vector.hpp>

#include "game_src/renderers/game_item_renderer.h"
#include "game_src/renderers/model_file.h"
#include "game_src/renderers/render_batches.h"
#include "game_src/renderers/various_guides.h"
#include "game_src/scene/entity_subtypes.h"
#include "gfx_src/multi_obj_vbo.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace game {

class EntityTree;
class SavedGameHolder;
struct GameItem;
struct SceneProxy;
namespace ns_scene {
struct SceneInfo;
}

namespace ns_framedata {

// The fog clouds and their shadows of one frame, each list farthest from the camera first.
struct VariousRenderData {
    InstanceMatrices clouds;
    std::vector<float> cloud_brightness;
    InstanceMatrices shadows;
    std::vector<float> shadow_brightness;
};

}  // namespace ns_framedata

// The renderer's models and its cache of trick rings; lives as long as the renderer.
struct VariousRendererData {
    gfx::SubObjVBO skipass_model_;
    boost::container::static_vector<gfx::SubObjVBO, 4> stargroup_models_;  // small ring, large ring
    gfx::SubObjVBO orangebag_model_;
    gfx::SubObjVBO light_plane_model_;
    gfx::SubObjVBO featureflag_model_;
    gfx::SubObjVBO lightline_part_model_;
    gfx::SubObjVBO inventoryitem_model_;
    trick_ring_cache_ptr_t trick_ring_cache_ = MakeTrickRingCache();
};

// What draws a ski pass: the frame, its time and the pass's two materials.
struct star_drawer_t {
    GameItemRendererParams_CreateRenderData& params;
    float time = 0.0f;
    VariousRendererData const& data;
    EnvMaterial translucent;  // the ski-pass material with alpha 0.25
    EnvMaterial material;
};

// The kinds of points an orange bag may snap to.
enum class SnapSource : std::uint8_t { Trees = 1, LampPosts = 2, LiftPoles = 4 };

// The position hashes that seed the random draws of an item: the bit patterns of its coordinates
// (0 for a zero) folded in from x on.
std::uint64_t VariousPositionHash(float x, float y);
std::uint64_t VariousPositionHash(math::Vec3<float> p);

// The cell of the orange-bag grids (3 m) a point falls into: each coordinate rounded half away from
// zero, then divided by 3 truncating towards zero, so cell 0 spans five rounded values.
math::Vec2<std::int32_t> SnapGridCell(float x, float y);

// The direction a star of a star group faces: along its neighbours (one-sided at the ends), (0, 1, 0)
// for a group of one star or coinciding neighbours.
math::Vec3<float> StarDirection(std::span<math::Vec4<float> const> stars, std::size_t index);

// Whether the gift spot at `spot` is built taken: a gift was taken within 4 m of it, or the player
// already owns every item a gift hands out.
bool GiftSpotCollected(SavedGameHolder const* saved_game, math::Vec3<float> spot);

// Where the shadow of a fog cloud at `cloud` falls: marching from the cloud away from the sun until
// below the terrain, then 1.5 m back towards the sun. A sun at or below the horizon, or a march that
// meets no terrain within its step budget, leaves the shadow at the cloud.
math::Vec3<float> FogShadowPosition(SceneProxy const& terrain, math::Vec3<float> cloud, math::Vec3<float> sun);

class VariousRenderer final : public GameItemRenderer<ns_framedata::VariousRenderData> {
public:
    VariousRenderer();
    ~VariousRenderer() override;
    void doLoadGL(GameItemRendererParams_Load& params) override;
    // The model files doLoadGL reads into empty buffers, in its order: what is parsed ahead for it.
    static std::vector<model_file_t> ModelFiles();
    void doEdited(GameItemRendererParams_Edited& params) override;

    // The models, for tests that hold their own meshes.
    VariousRendererData& data() { return *data_; }

    // One ski pass at `position`: caught ones translucent, the others with an occluder and their
    // eight star lights; one taken at `collect_time` rises, spins faster and shrinks away.
    static void MakeStarLights(star_drawer_t const& drawer, std::optional<float> collect_time, bool caught,
                               bool occlusion_only, math::Vec3<float> position);

    // One Various_OrangeBag0 body for each item within 10 m of a snap point of the given kinds: on
    // the nearest tree (its placement scaled by the item's mean scale x `factor`; trees win ties) or
    // the nearest lift pole or lamp post (upright, uniformly scaled). Returns the ids made.
    static std::vector<std::uint32_t> BuildSpatialGrid(gfx::SubObjVBO const& model, ns_scene::SceneInfo const* info,
                                                       std::span<GameItem const* const> items,
                                                       std::span<SnapSource const> kinds, EntityTree& tree,
                                                       float factor);

private:
    void CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                          ns_framedata::VariousRenderData& data) override;

    std::unique_ptr<VariousRendererData> data_;
};

}  // namespace game
