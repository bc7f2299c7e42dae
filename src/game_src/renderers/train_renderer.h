#pragma once
// The renderer of the Train base type: railways with their trains, and the cars, buses and snow
// groomers on the roads. From the railway markers it lays railways that follow the terrain (one
// shared rail mesh "railway_vbo" in the scene data, a sleeper every 2 m) and puts two trains of a
// locomotive and three wagons on each; from the placed vehicle items it makes vehicles standing on
// the nearest car lane. The world update drives them all; every frame this renderer draws the
// visible sleepers, train cars and vehicles (with their light beams) and picks the rail mesh ranges
// of the railways in view.
//
//   train_models_t models = ...;                                  // doLoadGL, or a test's own boxes
//   railways_built_t built = AddRailways(items, terrain, models, tree);
//   AddRoadVehicles(items, info->car_lanes_, terrain, models, tree);
//
// Not dynamic: what doEdited made stays in the entity tree until the next scene.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "game_src/renderers/game_item_renderer.h"
#include "game_src/renderers/model_file.h"
#include "game_src/renderers/render_batches.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/world/train_data.h"
#include "gfx_src/multi_obj_vbo.h"
#include "math_src/bounds.h"
#include "math_src/vec.h"

namespace gl {
class GLVBOHolder;
}

namespace game {

struct GameItem;
struct SceneProxy;

namespace ns_framedata {

struct TrainRenderData {
    // Vertex ranges (first, count) of the rail mesh to draw this frame, ascending and merged.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> rail_ranges;
    std::shared_ptr<gl::GLVBOHolder> rail_mesh;
};

}  // namespace ns_framedata

// A mesh split into its body and its "window" and "glow" parts.
struct train_mesh_set_t {
    gfx::SubObjVBO whole;
    gfx::SubObjVBO body;
    gfx::SubObjVBO windows;
    gfx::SubObjVBO glow;
};
train_mesh_set_t SplitTrainMesh(gfx::SubObjVBO const& mesh);

struct train_models_t {
    train_mesh_set_t wagon;
    train_mesh_set_t locomotive;
    gfx::SubObjVBO footbridge;
    std::map<EGameItemSub, train_mesh_set_t> cars;  // by vehicle sub-type (Train_Car0..Train_CarSnowGroomer1)
    math::Vec3<float> footbridge_scale;             // size of a sleeper piece
};

// The standing sub-type whose model a vehicle sub-type shares; none for other sub-types.
std::optional<EGameItemSub> VehicleMeshSubType(EGameItemSub vehicle);

// The samples of a railway chain (already extended and on the terrain), one every 2 m of its 2D
// length: centre points with their terrain height and the two edges of the 2.8 m wide track.
struct railway_samples_t {
    std::vector<math::Vec3<float>> centre;
    std::vector<std::pair<math::Vec3<float>, math::Vec3<float>>> sides;  // (c + s, c - s)
    std::vector<math::Vec2<float>> along;  // unit horizontal direction of the track at each sample
};
railway_samples_t SampleRailway(std::span<math::Vec3<float> const> chain, SceneProxy const& terrain);

// The chain smoothed and extended by ten points 10 m apart beyond each end, every point on the
// terrain.
std::vector<math::Vec3<float>> RailwayChain(std::span<math::Vec3<float> const> markers, SceneProxy const& terrain);

// The two rails' triangles between consecutive samples (24 vertices a pair), appended to `out`.
void AppendRailTriangles(railway_samples_t const& samples, SceneProxy const& terrain,
                         std::vector<math::Vec3<float>>& out);

struct railways_built_t {
    std::vector<std::uint32_t> railways;          // the railway entities
    std::vector<math::Vec3<float>> rail_vertices;  // the rail triangles of all railways
};
// The railways of both railway sub-types with their sleepers and trains, added to `tree`.
railways_built_t AddRailways(std::span<GameItem const> items, SceneProxy const& terrain,
                             train_models_t const& models, EntityTree& tree);

// The road vehicles of the items on their nearest lane, sharing one positions list. A vehicle whose
// sub-type has no model throws std::out_of_range.
std::vector<std::uint32_t> AddRoadVehicles(std::span<GameItem const> items,
                                           std::vector<std::vector<math::Vec3<float>>> const& lanes,
                                           SceneProxy const& terrain, train_models_t const& models,
                                           EntityTree& tree);

// Sorts the ranges by first vertex, merges each range that starts where the previous ends and drops
// empty ones.
void MergeRailRanges(std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges);

// The rail mesh buffer: positions, flat packed normals and the fixed occlusion coordinate.
void BuildRailMesh(std::span<math::Vec3<float> const> vertices, gl::GLVBOHolder& out);

class TrainRenderer final : public GameItemRenderer<ns_framedata::TrainRenderData> {
public:
    TrainRenderer() : GameItemRenderer(EGameItemBaseType::Train) {}
    void doLoadGL(GameItemRendererParams_Load& params) override;
    // The model files doLoadGL reads into empty buffers, in its order: what is parsed ahead for it.
    static std::vector<model_file_t> ModelFiles();
    void doEdited(GameItemRendererParams_Edited& params) override;
    void doFlushGL(GameItemRendererParams_FlushGL& params) override;

    void SetModels(train_models_t models) { models_ = std::move(models); }

private:
    void CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                          ns_framedata::TrainRenderData& data) override;

    train_models_t models_;
};

}  // namespace game
