#pragma once
// The renderer of the Water base type: lakes. Authors scatter water markers (five sub-types) along a
// lake's shore; when a scene is loaded each group of nearby markers of one sub-type becomes a lake:
// a flat triangulated surface at the height of its lowest marker, uploaded as one triangle strip
// whose outline vertices are marked, a few shore points where the surface meets the terrain, a flow
// vector, and one body whose shapes are the surface's triangles (the rider floats and sinks on
// them). Every frame it hands the meshes and flows of the visible lakes to the material pass's water
// group and adds a soft light quad at each shore point.
//
//   WaterRenderer renderer;
//   renderer.doEdited(edit_params);             // main thread, per scene: the lake bodies
//   renderer.doCreateRenderData(frame_params);  // worker, every frame
//   // the water group uploads a lake's mesh on its first draw (GL thread)

#include <array>
#include <memory>
#include <vector>

#include "game_src/renderers/game_item_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "math_src/bounds.h"
#include "math_src/vec.h"

namespace gl {
class GLVBOHolder;
}

namespace game {

namespace ns_entitydata {

// The payload of a lake's body.
struct WaterData : entity_data_base_t {
    // Two streams per strip index: position (three floats, metres) and the outline value (one
    // float: 0 on the lake's outline, 2 inside). Uploaded by the water group on its first draw.
    std::shared_ptr<gl::GLVBOHolder> mesh;
    std::vector<math::Vec3<float>> shore_points;  // metres, where the surface meets the terrain
    math::Vec2<float> flow;                       // direction times strength
};

}  // namespace ns_entitydata

namespace ns_framedata {

// One mesh and one flow per visible lake, in the same order.
struct WaterRenderData {
    std::vector<std::shared_ptr<gl::GLVBOHolder>> meshes;
    std::vector<math::Vec2<float>> flows;
};

}  // namespace ns_framedata

// Markers of one sub-type closer than this (metres, in three dimensions) belong to one lake.
inline constexpr float kLakeMarkerRadius = 20.0f;
// The outline values of the lake mesh's second stream.
inline constexpr float kLakeOutlineValue = 0.0f;
inline constexpr float kLakeInsideValue = 2.0f;

// One lake as the builder makes it, before it becomes a body.
struct lake_t {
    EGameItemSub subtype = EGameItemSub::None;
    std::vector<std::array<math::Vec3<float>, 3>> triangles;  // faces up (+z), all at one height
    std::vector<math::Vec3<float>> strip_positions;           // the mesh's first stream
    std::vector<float> strip_outline;                         // its second stream
    std::vector<math::Vec3<float>> shore_points;
    math::Vec2<float> flow;
    math::BoundingBox bounds;  // every triangle corner with its height 0.1 up and 0.1 down
};

// The flow of a lake from its markers: along the last non-zero rotation among them (radians about
// z) turned by three quarters of a turn; strength (s - 1) / 10 with s the largest mean scale, 0
// below 1.1. Pure.
math::Vec2<float> LakeFlow(float rotation, float largest_mean_scale);

// The lakes of the items (all of base type Water), sub-type by sub-type in sub-type order. A group
// of fewer than three markers, or one whose markers all lie on a line, makes no lake. Shore points
// sample the terrain of `proxy` (height 0 without a scene). Pure.
std::vector<lake_t> BuildLakes(SceneProxy const& proxy, std::vector<GameItem> const& items);

// Adds each lake as a body of its sub-type with its triangles as shapes and a WaterData payload
// holding a new mesh made of its strip streams. Main thread (the mesh is built on the CPU only).
void AddLakeBodies(std::vector<lake_t> const& lakes, EntityTree& tree);

class WaterRenderer final : public GameItemRenderer<ns_framedata::WaterRenderData> {
public:
    WaterRenderer() : GameItemRenderer(EGameItemBaseType::Water) {}
    // Builds the lakes straight into the entity tree; params.new_entities stays empty.
    void doEdited(GameItemRendererParams_Edited& params) override;

private:
    void CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                          ns_framedata::WaterRenderData& data) override;
};

}  // namespace game
