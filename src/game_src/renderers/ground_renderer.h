#pragma once
// The renderer of the Ground base type. It owns no items; every frame it picks the blocks of the
// scene's generated ground meshes that the camera sees and the terrain does not hide, lists their
// vertex ranges per ground kind, joins ranges that follow each other in a kind's buffer into one,
// and orders them nearest first, so the ground group draws each kind with few calls:
//
//   GroundRenderData data;
//   CollectGroundPatches(*scene_data, camera, &proxy, data);   // worker thread
//   for (auto const& kind : data.materials)                    // main thread, ground group
//       for (GroundPatchDraw const& p : kind.patches) glDrawArrays(strip, p.first, p.count);
//
// The block ranges are laid out by the ground mesh generator (scene/ground_block.h): with a
// non-zero join value a range is part of one long strip, starting with one linking vertex and
// ending with join - 1 of them.

#include <array>
#include <cstdint>
#include <vector>

#include <boost/container/static_vector.hpp>

#include "game_src/renderers/game_item_renderer.h"
#include "math_src/bounds.h"
#include "math_src/vec.h"

namespace math {
struct Camera;
}  // namespace math

namespace game {

class SceneData;
struct SceneProxy;

namespace ns_framedata {

// One drawable range of a ground kind's vertex buffer.
struct GroundPatchDraw {
    std::uint64_t first = 0;  // first vertex
    std::uint64_t count = 0;  // vertices; 0 for a range merged into the one before it
    // 0: separate triangles; otherwise drawn as a triangle strip, and the number of linking
    // vertices a merged range sheds.
    std::uint64_t join = 0;
    float distance2 = 0.0f;  // squared distance from the camera to the block's centre, m^2
    math::BoundingBox box;   // world metres
    // 0: a range of the kind's mesh; k: of the buffer of the blocks' coarser versions, drawn in
    // version k (ground_lod.h), always separate triangles.
    std::uint8_t level = 0;
};

struct ground_kind_patches_t {
    std::uint8_t material = 0;  // the ground kind byte
    std::vector<GroundPatchDraw> patches;
};

struct GroundRenderData {
    static constexpr std::size_t kMaxKinds = 34;
    // Every kind of kGroundKinds, ascending, each present every frame even without patches.
    boost::container::static_vector<ground_kind_patches_t, kMaxKinds> materials;
    math::Vec4<float> bounds;   // the scene's world rectangle: x min, y min, x max, y max
    math::Vec4<float> bounds2;  // the ski-marks rectangle: x min, y min, x max, y max
    math::Vec2<float> drift_offset;  // metres the snow slide moved the marks; (0, 0) without one
    std::int32_t quality = 3;        // 1 low, 3 normal
};

}  // namespace ns_framedata

// The ground kinds that have a patch list, ascending.
inline constexpr std::array<std::uint8_t, 18> kGroundKinds = {100, 101, 102, 103, 104, 105, 106, 107, 108,
                                                              150, 200, 201, 202, 203, 204, 205, 206, 250};

// The ground quality of a "gfx_quality" preference: 1 stays 1, anything else is 3.
std::int32_t GroundQuality(std::uint32_t gfx_quality);

// Gives every kind of kGroundKinds an entry (inserted at its sorted place) and empties every
// entry's patch list; entries of other kinds stay, empty.
void ResetGroundKinds(ns_framedata::GroundRenderData& data);

// Sorts by level and first vertex and joins every range that starts where the one before it of the
// same level ends and is drawn the same way (its count added, its join taken over). Every joined
// range with a non-zero join (a stripped mesh) then loses its leading linking vertex and join - 1
// trailing ones. Pure.
void MergeGroundPatches(std::vector<ns_framedata::GroundPatchDraw>& patches);

// How far a block's coarser version may stray from its own surface per metre between the eye and
// the block: about a pixel at the scene's half-size rendering of a 720-line window.
inline constexpr float kGroundLodErrorPerMetre = 0.004f;

// Fills the patch lists from the scene's block tree (ResetGroundKinds first): blocks in the
// camera's frustum, minus those whose every occlusion probe the terrain hides from the eye (only
// with `terrain`), each in the coarsest version its distance allows (GroundLodLevel with
// kGroundLodErrorPerMetre, the distance from the eye to the nearest point of the block's box),
// merged, nearest first. Blocks of a kind without a list are not drawn. Worker thread; reads the
// scene data only.
void CollectGroundPatches(SceneData const& scene, math::Camera const& camera, SceneProxy const* terrain,
                          ns_framedata::GroundRenderData& data);

class GroundRenderer final : public GameItemRenderer<ns_framedata::GroundRenderData> {
public:
    GroundRenderer() : GameItemRenderer(EGameItemBaseType::Ground) {}
    // The ground comes from the scene data, not from items.
    void doEdited(GameItemRendererParams_Edited&) override {}

private:
    void CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                          ns_framedata::GroundRenderData& data) override;
};

}  // namespace game
