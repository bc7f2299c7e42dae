/*
 * Collects what a frame draws into batches keyed by material, mesh or texture, and builds the
 * quads, matrices and bounds that go with them. Instances are added under a key, and the
 * ClearInstanceLists overloads empty the lists but keep the keys. Light quads take a longer path:
 * MakeBeamQuad or MakeMatrixQuad builds them, they are added under a texture name, and
 * CullSortPackQuadBatch turns the list into packed arrays. That last step depends on the camera,
 * so it comes after the quads have been added.
 */
#include "game_src/renderers/render_batches.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gfx_src/multi_obj_vbo.h"
#include "math_src/bounds.h"
#include "math_src/camera.h"
#include "math_src/direction.h"

namespace game {
namespace {

NamedQuadBatch& FindOrInsertNamed(named_quad_batches_t& batches, std::string_view texture) {
    // std::string_view compares bytes, a prefix before the longer name.
    auto it = std::lower_bound(batches.begin(), batches.end(), texture,
                               [](NamedQuadBatch const& b, std::string_view t) { return std::string_view(b.texture) < t; });
    // The search stops at the first name not less than the texture. This is either the match or
    // the place where inserting keeps the batches sorted, which the next search depends on.
    if (it == batches.end() || it->texture != texture) {
        NamedQuadBatch batch;
        batch.texture = std::string(texture);
        it = batches.insert(it, std::move(batch));
    }
    return *it;
}

// The side vector of a beam: across the viewing direction and the beam.
math::Vec3<float> BeamSide(math::Vec3<float> view, math::Vec3<float> along) {
    math::Vec3<float> const c = math::cross(view, along);
    float const len_sq = math::dot(c, c);
    // Looking straight along the beam, or a beam of no length, makes the cross product vanish. A
    // fixed side vector then avoids dividing by zero.
    if (len_sq <= math::zero_length_sq)
        return {0.0f, 1.0f, 0.0f};
    return c / std::sqrt(len_sq);
}

}  // namespace

void AddMaterialInstance(material_batches_t& batches, MaterialBatchKey const& key, math::ModelMatrices const& m) {
    FindOrInsertBatch(batches, key).push_back(m);
}

// Matrices and colours are parallel lists: entry i of one belongs to entry i of the other, so both
// must grow together.
void AddColouredInstance(coloured_batches_t& batches, vertex_range_key_t key, math::Vec3<float> colour,
                         math::ModelMatrices const& m) {
    ColouredInstances& entry = FindOrInsertBatch(batches, key);
    entry.matrices.push_back(m);
    entry.colours.push_back(colour);
}

void AddOcclusionInstance(occlusion_batches_t& batches, math::Camera const& occlusion_camera, void const* mesh,
                          math::Mat4 const& world, float alpha) {
    // The opacity is rounded to whole percent so that nearly equal values share a batch: 0.499 and
    // 0.501 both give level 50. The lower bound of 0 matters because converting a negative float
    // to an unsigned integer is undefined.
    auto const level = static_cast<std::uint64_t>(std::max(0.0f, std::round(alpha * 100.0f)));
    occlusion_key_t const key{.kind = 0, .mesh = mesh, .level = level};
    FindOrInsertBatch(batches, key)
        .push_back(math::mat4_transpose(math::mat4_mul(occlusion_camera.view_projection, world)));
}

void AddQuadToNamedBatch(named_quad_batches_t& batches, std::string_view texture, LightQuad const& quad) {
    FindOrInsertNamed(batches, texture).quads.push_back(quad);
}

// Beams go into the same lists as other quads, so those of one texture are culled and depth-sorted
// together.
void AddBeamToNamedBatch(named_quad_batches_t& batches, std::string_view texture, LightQuad const& quad) {
    FindOrInsertNamed(batches, texture).quads.push_back(quad);
}

void AddMeshIdInstance(meshid_batches_t& batches, std::uint64_t id, math::ModelMatrices const& m) {
    // Indexing creates an empty list the first time an id is seen.
    batches[id].push_back(m);
}

// The list must be in ascending order, or the binary search can miss an index that is present. An
// empty list gives false.
bool ContainsSortedIndex(std::vector<std::uint32_t> const& sorted, std::uint32_t index) {
    auto const it = std::lower_bound(sorted.begin(), sorted.end(), index);
    return it != sorted.end() && *it == index;
}

// The keys survive with empty lists, so code walking the batches must expect entries without
// instances.
void ClearInstanceLists(material_batches_t& batches) {
    for (auto& entry : batches)
        entry.second.clear();
}

void ClearInstanceLists(coloured_batches_t& batches) {
    for (auto& entry : batches)
        entry.second.clear();
}

void ClearInstanceLists(occlusion_batches_t& batches) {
    for (auto& entry : batches)
        entry.second.clear();
}

void ClearInstanceLists(meshid_batches_t& batches) {
    for (auto& entry : batches)
        entry.second.clear();
}

// Builds a flat strip along the segment that turns its broad side to the camera. Looking along +y
// at a beam along +z gives the side vector +x, so widths of 0.2 and 0.4 put the corners 0.1 to
// either side of the start and 0.2 to either side of the end.
LightQuad MakeBeamQuad(math::Line3<float> const& segment, math::Camera const& camera, math::Vec4<float> colour,
                       math::Vec4<float> uv_rect, std::optional<math::Vec3<float>> secondary,
                       math::Vec2<float> widths) {
    math::Vec3<float> view = camera.target - camera.eye;
    float const view_len_sq = math::dot(view, view);
    // A camera whose eye and target coincide has no direction, so +y stands in.
    view = view_len_sq <= math::zero_length_sq ? math::Vec3<float>{0.0f, 1.0f, 0.0f} : view / std::sqrt(view_len_sq);
    math::Vec3<float> const side = BeamSide(view, math::unit_direction(segment));
    math::Vec3<float> const half_start = side * (widths.x * 0.5f);
    math::Vec3<float> const half_end = side * (widths.y * 0.5f);
    return LightQuad{
        .corners = {segment.start + half_start, segment.start - half_start, segment.end + half_end,
                    segment.end - half_end},
        .colour_primary = colour,
        .colour_secondary = secondary.value_or(math::Vec3<float>{colour.x, colour.y, colour.z}),
        .uv_rect = uv_rect,
    };
}

// Transforms a square reaching from -1 to 1 in its own plane, so an unscaled matrix gives a quad
// two units wide. The corners go along x first and then y.
LightQuad MakeMatrixQuad(math::Mat4 const& matrix, math::Vec4<float> colour, math::Vec4<float> uv_rect,
                         std::optional<math::Vec3<float>> secondary) {
    return LightQuad{
        .corners = {math::transform_point(matrix, {-1.0f, -1.0f, 0.0f}),
                    math::transform_point(matrix, {1.0f, -1.0f, 0.0f}),
                    math::transform_point(matrix, {-1.0f, 1.0f, 0.0f}),
                    math::transform_point(matrix, {1.0f, 1.0f, 0.0f})},
        .colour_primary = colour,
        .colour_secondary = secondary.value_or(math::Vec3<float>{colour.x, colour.y, colour.z}),
        .uv_rect = uv_rect,
    };
}

// Gives a quarter of the texture as its two opposite corners, low then high. Index 0 and anything
// above 3 fall to the first quarter, so callers wanting variety must reduce the index themselves.
math::Vec4<float> AtlasQuadrantRect(std::uint32_t index) {
    switch (index) {
        case 1:
            return {0.5f, 0.0f, 1.0f, 0.5f};
        case 2:
            return {0.0f, 0.5f, 0.5f, 1.0f};
        case 3:
            return {0.5f, 0.5f, 1.0f, 1.0f};
        default:
            return {0.0f, 0.0f, 0.5f, 0.5f};
    }
}

void CullSortPackQuadBatch(NamedQuadBatch& batch, math::Camera const& camera, float alpha_factor) {
    // Culling comes first so that the sort and the packing handle only quads that can be seen.
    std::erase_if(batch.quads,
                  [&](LightQuad const& q) { return !camera.frustum.test_rect(math::quad_bounds(q.corners)); });
    auto const distance_sq = [&](LightQuad const& q) {
        math::Vec3<float> const centre = (q.corners[0] + q.corners[1] + q.corners[2] + q.corners[3]) * 0.25f;
        math::Vec3<float> const d = centre - camera.eye;
        return math::dot(d, d);
    };
    // Farthest first, so nearer quads blend over those behind them. The stable sort keeps quads at
    // equal distance in the order they were added, which stops them from swapping between frames.
    std::stable_sort(batch.quads.begin(), batch.quads.end(),
                     [&](LightQuad const& a, LightQuad const& b) { return distance_sq(a) > distance_sq(b); });
    for (LightQuad const& q : batch.quads) {
        float const rect[4] = {q.uv_rect.x, q.uv_rect.y, q.uv_rect.z, q.uv_rect.w};
        // Each row holds one corner in its first three columns. The fourth column holds the
        // texture rectangle spread over the rows, one component each, and not a coordinate of that
        // row's corner.
        math::Mat4 record{};
        for (int row = 0; row < 4; ++row) {
            record.m[row * 4 + 0] = q.corners[row].x;
            record.m[row * 4 + 1] = q.corners[row].y;
            record.m[row * 4 + 2] = q.corners[row].z;
            record.m[row * 4 + 3] = rect[row];
        }
        // The three arrays grow in step, one entry per quad. They are appended to and not emptied
        // here, so packing again adds to what they already hold.
        batch.positions.push_back(record);
        // The factor scales the primary alpha only; the secondary colour has none.
        batch.primary_colours.push_back({q.colour_primary.x, q.colour_primary.y, q.colour_primary.z,
                                         q.colour_primary.w * alpha_factor});
        batch.secondary_colours.push_back(q.colour_secondary);
    }
    batch.quads.clear();
    batch.packed = true;
}

math::Mat4 SceneObjectWorldMatrix(scene_object_pose_t const& object) {
    math::Mat4 m = math::mat4_mul(object.base, object.second);
    for (std::size_t row = 0; row < 3; ++row) {
        float const o[3] = {object.offset.x, object.offset.y, object.offset.z};
        // Adding the offset times the last row equals multiplying by a translation from the left.
        // With a last row of (0, 0, 0, 1) only the fourth column changes, so an x offset of 5 adds
        // 5 to m[3].
        for (std::size_t col = 0; col < 4; ++col)
            m.m[row * 4 + col] += o[row] * m.m[12 + col];
    }
    // Scaling the first three columns enlarges the object about its own origin. The translation
    // column is left out, so the object's position does not move with its scale.
    for (std::size_t row = 0; row < 4; ++row)
        for (std::size_t col = 0; col < 3; ++col)
            m.m[row * 4 + col] *= object.scale;
    return m;
}

// The object's local z axis in world space, from its origin to one local unit along it, so its
// length follows the scale.
math::Line3<float> SceneObjectAxisSegment(scene_object_pose_t const& object) {
    math::Mat4 const m = SceneObjectWorldMatrix(object);
    return {math::transform_point(m, {0.0f, 0.0f, 0.0f}), math::transform_point(m, {0.0f, 0.0f, 1.0f})};
}

// Transforms each vertex rather than the corners of a box, which gives a tight fit under rotation.
// A mesh without vertices returns the default box.
math::BoundingBox TransformedMeshBounds(math::Mat4 const& matrix, gfx::SubObjVBO const& mesh) {
    math::BoundingBox box;
    for (gfx::ObjGroup const& part : mesh.parts)
        for (math::Vec3<float> const& p : part.positions)
            box = math::merge_bounds(box, math::transform_point(matrix, p));
    return box;
}

math::BoundingBox TransformedModelBounds(gfx::SubObjVBO const& model, math::Mat4 const& m) {
    float const far = std::numeric_limits<float>::max();
    math::Vec3<float> lo{far, far, far};
    // The limits start inverted, so the first point taken replaces both.
    math::Vec3<float> hi = lo * -1.0f;
    auto take = [&](math::Vec3<float> const& local) {
        math::Vec3<float> const p = math::transform_point(m, local);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    };
    bool any = false;
    for (gfx::ObjGroup const& part : model.parts)
        for (math::Vec3<float> const& p : part.positions) {
            take(p);
            any = true;
        }
    // The model's stored corners are used only when its parts have no vertices.
    if (!any)
        for (math::Vec3<float> const& p : model.corners)
            take(p);
    // Still inverted means that no point was taken; the box then shrinks to the model's
    // transformed origin.
    if (lo.x > hi.x)
        lo = hi = math::transform_point(m, {});
    return math::box_from_min_max(lo, hi);
}

}  // namespace game
