/*
 * Turns game items into the spheres, point lists and groups that the marker stages work on,
 * keeping no state; returned pointers and indices refer to the items of the span passed in.
 */
#include "game_src/scene/scene_info_build_lookup.h"

#include "game_src/scene/scene_info_build.h"
#include "math_src/polyline.h"

namespace game::ns_scene::build::detail {

math::Vec4<float> PlacedSphere(GameItem const& item) {
    math::Vec3<float> const p = item.placed();
    return {p.x, p.y, p.z, mean_scale(item)};
}

math::Vec4<float> RawSphere(GameItem const& item) {
    return {item.pos_.x, item.pos_.y, item.pos_.z, mean_scale(item)};
}

std::vector<math::Vec3<float>> PlacedPositions(std::span<GameItem const* const> items) {
    std::vector<math::Vec3<float>> out;
    out.reserve(items.size());
    for (GameItem const* item : items)
        out.push_back(item->placed());
    return out;
}

// The comparison has no tolerance, so `p` should be an unchanged placed() result, not a smoothed
// or flattened point.
GameItem const* FindItemAt(std::span<GameItem const* const> items, math::Vec3<float> const& p) {
    for (GameItem const* item : items) {
        if (item->placed() == p)
            return item;
    }
    return nullptr;
}

std::vector<std::vector<std::size_t>> ClusterItemsInGroundPlane(std::span<GameItem const* const> items,
                                                                float radius) {
    std::vector<math::Vec3<float>> flat;
    flat.reserve(items.size());
    for (GameItem const* item : items) {
        math::Vec3<float> const p = item->placed();
        // With z zeroed, 3D distance becomes ground distance: items at (0, 0, 0) and (3, 4, 90)
        // count as 5 apart.
        flat.push_back({p.x, p.y, 0.0f});
    }
    return math::cluster_point_indices(flat, radius);
}

}  // namespace game::ns_scene::build::detail
