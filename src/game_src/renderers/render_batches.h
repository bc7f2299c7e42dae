#pragma once
// The frame containers through which item renderers, simple renderers and a few handlers hand their
// per-frame geometry to the render passes, the operations that append to them, and the light-quad
// builders they share.
//
//   AddMaterialInstance(params.material_batches, key, matrices);
//   AddBeamToNamedBatch(params.beam_batches, "lights_fade_r", MakeBeamQuad(segment, camera, colour,
//                       AtlasQuadrantRect(3), std::nullopt, {2.0f, 2.0f}));
//
// The containers live in pooled frame infos. Before the renderers run, the render-data job empties
// the instance lists of every keyed container (the keys stay, so a key once used keeps its storage)
// and removes every named quad and beam batch. Keyed containers are vectors sorted by key with unique
// keys; the mesh-id batches are a tree map. Worker thread.

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game_src/environment/season_env.h"
#include "math_src/bounds.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace math {
struct Camera;
}  // namespace math

namespace gfx {
class ObjVBO;
struct SubObjVBO;
}

namespace game {

// One list entry per instance: the transposed model matrix (upload order) and the normal matrix.
struct InstanceMatrices {
    std::vector<math::Mat4> models;
    std::vector<std::array<float, 9>> normals;

    void push_back(math::ModelMatrices const& m) {
        models.push_back(m.model_t);
        normals.push_back(m.normal);
    }
    void clear() {
        models.clear();
        normals.clear();
    }
    std::size_t size() const { return models.size(); }
};

struct MaterialBatchKey {
    std::uint8_t first_group = 0;  // opaque only: 1 early material group, 0 late
    std::uint8_t opaque = 1;       // 0: the glass group
    void const* mesh = nullptr;    // the mesh, or one part of a multi-part mesh
    std::uint8_t state_a = 0;      // 1: depth test off
    std::uint8_t state_b = 0;      // 1: culling off
    std::uint8_t fixed_param = 0;  // 1: the fixed snow-cover shading
    EnvMaterial material;
    std::uint8_t part_colours = 0;  // 1: every part with its own material colour
    friend auto operator<=>(MaterialBatchKey const&, MaterialBatchKey const&) = default;
    friend bool operator==(MaterialBatchKey const&, MaterialBatchKey const&) = default;
};

// A mesh's vertex range in the shared "vnf" buffer.
struct vertex_range_key_t {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    friend auto operator<=>(vertex_range_key_t const&, vertex_range_key_t const&) = default;
};

struct ColouredInstances {
    InstanceMatrices matrices;
    std::vector<math::Vec3<float>> colours;  // parallel to the matrices
    void clear() {
        matrices.clear();
        colours.clear();
    }
};

struct occlusion_key_t {
    std::uint8_t kind = 0;
    void const* mesh = nullptr;
    std::uint64_t level = 100;  // alpha x 100, rounded
    friend auto operator<=>(occlusion_key_t const&, occlusion_key_t const&) = default;
};

// A textured, vertex-coloured quad in world space.
struct LightQuad {
    std::array<math::Vec3<float>, 4> corners;  // strip order
    math::Vec4<float> colour_primary;
    math::Vec3<float> colour_secondary;
    math::Vec4<float> uv_rect;  // u min, v min, u max, v max
};

struct NamedQuadBatch {
    std::string texture;
    std::vector<LightQuad> quads;  // appended by the producers
    // Derived by the render-data job from the quads (CullSortPackQuadBatch): per quad a 4 x 4 record
    // of the corners, each row completed by one component of the uv rectangle; the colours.
    std::vector<math::Mat4> positions;
    std::vector<math::Vec4<float>> primary_colours;
    std::vector<math::Vec3<float>> secondary_colours;
    bool packed = false;
};

// A vector of (key, value) sorted by key, unique keys.
template <typename Key, typename Value>
using sorted_batches_t = std::vector<std::pair<Key, Value>>;

using material_batches_t = sorted_batches_t<MaterialBatchKey, InstanceMatrices>;
using coloured_batches_t = sorted_batches_t<vertex_range_key_t, ColouredInstances>;
using occlusion_batches_t = sorted_batches_t<occlusion_key_t, std::vector<math::Mat4>>;
using named_quad_batches_t = std::vector<NamedQuadBatch>;  // sorted by texture name
using meshid_batches_t = std::map<std::uint64_t, InstanceMatrices>;

// The entry of `key`, inserted empty at its sorted place when missing.
template <typename Key, typename Value>
Value& FindOrInsertBatch(sorted_batches_t<Key, Value>& batches, Key const& key) {
    auto it = std::lower_bound(batches.begin(), batches.end(), key,
                               [](auto const& entry, Key const& k) { return entry.first < k; });
    if (it == batches.end() || !(it->first == key))
        it = batches.emplace(it, key, Value{});
    return it->second;
}

void AddMaterialInstance(material_batches_t& batches, MaterialBatchKey const& key, math::ModelMatrices const& m);
void AddColouredInstance(coloured_batches_t& batches, vertex_range_key_t key, math::Vec3<float> colour,
                         math::ModelMatrices const& m);
// Level = alpha x 100 rounded half away from zero; the matrix stored is (occlusion view-projection
// x world), transposed.
void AddOcclusionInstance(occlusion_batches_t& batches, math::Camera const& occlusion_camera, void const* mesh,
                          math::Mat4 const& world, float alpha);
void AddQuadToNamedBatch(named_quad_batches_t& batches, std::string_view texture, LightQuad const& quad);
void AddBeamToNamedBatch(named_quad_batches_t& batches, std::string_view texture, LightQuad const& quad);
void AddMeshIdInstance(meshid_batches_t& batches, std::uint64_t id, math::ModelMatrices const& m);
// Binary search in an ascending list.
bool ContainsSortedIndex(std::vector<std::uint32_t> const& sorted, std::uint32_t index);

// Empties every instance list, keeping the keys (keyed containers); removes every named batch.
void ClearInstanceLists(material_batches_t& batches);
void ClearInstanceLists(coloured_batches_t& batches);
void ClearInstanceLists(occlusion_batches_t& batches);
void ClearInstanceLists(meshid_batches_t& batches);

// A quad along the segment that faces the camera around the segment's axis; `widths` at the start
// and the end. Without a secondary colour the primary's RGB is used.
LightQuad MakeBeamQuad(math::Line3<float> const& segment, math::Camera const& camera, math::Vec4<float> colour,
                       math::Vec4<float> uv_rect, std::optional<math::Vec3<float>> secondary,
                       math::Vec2<float> widths);
// The unit square (-1..1 in x and y) under the matrix.
LightQuad MakeMatrixQuad(math::Mat4 const& matrix, math::Vec4<float> colour, math::Vec4<float> uv_rect,
                         std::optional<math::Vec3<float>> secondary);
// One quarter of a 2 x 2 atlas: 1 top right, 2 bottom left, 3 bottom right, anything else top left.
math::Vec4<float> AtlasQuadrantRect(std::uint32_t index);

// A placed object of the scene info: base matrix, second matrix, offset and uniform scale.
struct scene_object_pose_t {
    math::Mat4 base = math::mat4_identity();
    math::Mat4 second = math::mat4_identity();
    math::Vec3<float> offset;
    float scale = 1.0f;
};
// T(offset) x base x second x diag(scale, scale, scale, 1): the object's world matrix.
math::Mat4 SceneObjectWorldMatrix(scene_object_pose_t const& object);
// From the object's origin to the tip of its local z axis, both in the world.
math::Line3<float> SceneObjectAxisSegment(scene_object_pose_t const& object);
// The bounds of every vertex of the mesh's parts under the matrix; an empty box for a mesh without
// vertices.
math::BoundingBox TransformedMeshBounds(math::Mat4 const& matrix, gfx::SubObjVBO const& mesh);
// The box of a placed model: its parts' vertices under `m`; a model without vertices gives the box of
// its corners, one without either the point `m` puts its origin at.
math::BoundingBox TransformedModelBounds(gfx::SubObjVBO const& model, math::Mat4 const& m);

// Drops the quads outside the camera's frustum, sorts the rest farthest first and packs them into the
// batch's vertex lists, each primary alpha times `alpha_factor`; then empties the quad list.
void CullSortPackQuadBatch(NamedQuadBatch& batch, math::Camera const& camera, float alpha_factor);

}  // namespace game
