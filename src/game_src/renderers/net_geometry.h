#pragma once
// The small geometry of the net builders: matrices, boxes, capsules and how a pole body is added.
// Included only by the net renderer's own files.

#include <cmath>
#include <initializer_list>
#include <memory>

#include "game_src/renderers/net_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "math_src/bounds.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace game::net_geometry {

using V3 = math::Vec3<float>;

// v made unit, or `fallback` when it has (nearly) no length.
inline V3 Unit(V3 v, V3 fallback) {
    float const l2 = math::length_sq(v);
    return l2 <= math::zero_length_sq ? fallback : v / std::sqrt(l2);
}

// Columns x = normalise(y x z) (y itself when degenerate), y and z, scaled, translated to `position`.
inline math::Mat4 MakeAxesTransform(V3 y, V3 z, V3 position, float sx, float sy, float sz) {
    V3 const c = math::cross(y, z);
    V3 const x = math::length_sq(c) <= math::zero_length_sq ? y : c / math::length(c);
    math::Mat4 m = math::mat4_identity();
    V3 const cols[3] = {x * sx, y * sy, z * sz};
    for (int k = 0; k < 3; ++k) {
        m.m[0 + k] = cols[k].x;
        m.m[4 + k] = cols[k].y;
        m.m[8 + k] = cols[k].z;
    }
    m.m[3] = position.x;
    m.m[7] = position.y;
    m.m[11] = position.z;
    return m;
}

// The model and its normal matrix (inverse transpose, so scaled bars light right).
inline void SetModel(ns_entitydata::NetPole& pole, math::Mat4 const& model) {
    math::ModelMatrices block;
    math::make_model_matrices_inverse(block, model);
    pole.model = model;
    pole.normal = block.normal;
}

// The box of the points widened by `margin` on every side.
inline math::BoundingBox WidenedBox(std::initializer_list<V3> points, float margin) {
    math::BoundingBox box;
    for (V3 const& p : points)
        box = math::merge_bounds(box, p);
    return math::box_from_min_max(box.min - V3{margin, margin, margin}, box.max + V3{margin, margin, margin});
}

// The box of the points grown to `factor` times its size about its centre.
inline math::BoundingBox GrownBox(std::initializer_list<V3> points, float factor) {
    math::BoundingBox box;
    for (V3 const& p : points)
        box = math::merge_bounds(box, p);
    V3 const centre = (box.min + box.max) * 0.5f;
    V3 const half = (box.max - box.min) * (0.5f * factor);
    return math::box_from_min_max(centre - half, centre + half);
}

// A capsule from a to b; coinciding ends put b 0.05 r below a.
inline void AppendCapsule(Entity& e, V3 a, V3 b, float r) {
    if (a == b)
        b = {a.x, a.y, a.z - 0.05f * r};
    e.shapes_.push_back({.geometry = math::Capsule{a, b, r}});
}

inline std::uint32_t AddNetPoleBody(EntityTree& tree, EGameItemSub sub, ns_entitydata::NetPole const& pole) {
    std::uint32_t const id = tree.AddBody(sub, pole.bounds);
    tree.entity(id).data_ = std::make_unique<ns_entitydata::NetPole>(pole);
    return id;
}

}  // namespace game::net_geometry
