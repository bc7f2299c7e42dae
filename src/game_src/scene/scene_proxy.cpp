/*
 * Gathers pointers and precomputed values of one scene into a small view and answers terrain
 * questions through it. MakeSceneProxy has to fill the view first, since the queries follow its
 * grid pointers and use its world rectangle and cell size. Ground points and slope directions go
 * through the material-aware samplers, while normals and line tests read the raw height grid.
 */
#include "game_src/scene/scene_proxy.h"

#include <algorithm>
#include <cmath>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_sampling.h"

namespace game {

SceneProxy MakeSceneProxy(EditorScene const& e, ns_scene::SceneInfo const* scene_info) {
    SceneProxy p;
    p.material_grid_ = &e.grids_.material_idx_;
    p.editor_scene_ = &e;
    p.scene_info_ = scene_info;
    p.items_ = &e.items_;
    p.made_ = 1;

    // sun_polar_ holds a horizontal distance in x and an angle in radians in y, for a sun at
    // height 1. With (1, 0) the vector is (1, 0, 1), which gives sun_dir_ about (0.707, 0, 0.707)
    // and shadow_dir_ (-1, 0, 0).
    float const x = e.sun_polar_.x * std::cos(e.sun_polar_.y);
    float const y = e.sun_polar_.x * std::sin(e.sun_polar_.y);
    float const d = std::sqrt(x * x + y * y + 1.0f);
    p.sun_dir_ = {x / d, y / d, 1.0f / d};
    float const s = std::sqrt((x / d) * (x / d) + (y / d) * (y / d));
    p.shadow_dir_ = s > 0.0f ? math::Vec3<float>{-(x / d) / s, -(y / d) / s, 0.0f} : math::Vec3<float>{};

    p.world_min_ = e.world_min_;
    p.world_max_ = e.world_max_;
    p.skimarks_rect_ = e.skimarks_bounds_;
    math::Vec2<float> const centre = (e.world_min_ + e.world_max_) * 0.5f;
    math::Vec2<float> const extent = e.world_max_ - e.world_min_;
    p.outer_min_ = centre - extent;
    p.outer_max_ = centre + extent;
    math::marray_size_t const cells = e.grids_.heights_.size();
    p.cell_size_ = {extent.x / static_cast<float>(cells.width), extent.y / static_cast<float>(cells.height)};
    return p;
}

math::marray<float> const& SceneProxy::heights() const {
    return editor_scene_->grids_.heights_;
}

math::Vec3<float> SceneProxy::GetGroundPoint(math::Vec2<float> pos) const {
    return {pos.x, pos.y, ns_scene::SampleHeight(heights(), *material_grid_, world_min_, world_max_, pos)};
}

math::Vec3<float> SceneProxy::GetNormal(float x, float y) const {
    // The three points run counter-clockwise around (x, y), so the cross product points up. With 1
    // m cells r is 0.8: one point lies 0.8 m along +y, the others 0.8 m along -y and 0.4 m to
    // either side.
    float const r = 0.8f * std::min(cell_size_.x, cell_size_.y);
    auto point = [&](float px, float py) {
        return ns_scene::SampleGroundPointNearest(heights(), world_min_, world_max_, {px, py});
    };
    math::Vec3<float> const p0 = point(x, y + r);
    math::Vec3<float> const p1 = point(x - r / 2.0f, y - r);
    math::Vec3<float> const p2 = point(x + r / 2.0f, y - r);
    math::Vec3<float> const n = math::cross(p1 - p0, p2 - p0);
    float const len_sq = math::length_sq(n);
    if (len_sq <= math::zero_length_sq)
        return {0.0f, 0.0f, 1.0f};
    return n / std::sqrt(len_sq);
}

bool SceneProxy::IsLineOccluded(math::Vec3<float> const& to, math::Vec3<float> const& from) const {
    math::Vec3<float> const delta = to - from;
    float const length = math::length(delta);
    // Such a line counts as unobstructed. A NaN length would otherwise pass through std::min and
    // reach the integer cast, where the result is undefined.
    if (!std::isfinite(length) || !std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(from.z))
        return false;
    // 10 samples and one more for every whole 10 m, at most 20. The length is held at the 100 m that
    // give the most before it becomes an integer: a finite float can lie beyond the int64 range.
    constexpr std::int64_t kFewestSteps = 10;
    constexpr std::int64_t kMetresPerExtraStep = 10;
    constexpr float kLongestCounted = static_cast<float>(kFewestSteps * kMetresPerExtraStep);
    std::int64_t const steps =
        kFewestSteps +
        static_cast<std::int64_t>(std::floor(std::min(length, kLongestCounted))) / kMetresPerExtraStep;
    // When both ends are equal the step is 0, so the fallback direction below moves nothing; it
    // only avoids a division by zero.
    float const step = length / static_cast<float>(steps);
    // Marching in world metres: a step covers `step` metres whatever the cell size, so the last
    // sample lies one step short of `to` on every grid.
    math::Vec3<float> const dir =
        math::length_sq(delta) <= math::zero_length_sq ? math::Vec3<float>{0.0f, 1.0f, 0.0f} : delta / length;

    math::marray<float> const& grid = heights();
    math::marray_size_t const size = grid.size();
    math::Vec3<float> p = from;
    for (std::int64_t k = 0; k < steps; ++k) {
        auto const i =
            static_cast<std::int32_t>(ns_scene::WorldToGrid(p.x, world_min_.x, world_max_.x, size.width));
        auto const j =
            static_cast<std::int32_t>(ns_scene::WorldToGrid(p.y, world_min_.y, world_max_.y, size.height));
        // WorldToGrid clamps positions outside the world onto border cells, and this test drops
        // them, so edge heights are not applied to points beyond the grid.
        bool const inside = i >= 2 && i < size.width - 2 && j >= 2 && j < size.height - 2;
        if (inside && p.z < grid(i, j))
            return true;
        p += dir * step;
    }
    return false;
}

math::Vec2<float> SceneProxy::GetSlopeDirection(math::Vec2<float> pos) const {
    math::Vec2<float> sum;
    for (float dx : {-2.0f, 0.0f, 2.0f}) {
        for (float dy : {-2.0f, 0.0f, 2.0f}) {
            std::optional<math::Vec3<float>> const fall =
                ns_scene::SampleFallLine(heights(), *material_grid_, world_min_, world_max_, pos.x + dx,
                                         pos.y + dy, cell_size_.x, cell_size_.y);
            // Flat spots add nothing. The fall line has unit length in 3D, so its horizontal part
            // shrinks with steepness: a 60 degree slope adds a vector of length 0.5.
            if (fall)
                sum += math::Vec2<float>{fall->x, fall->y};
        }
    }
    float const len_sq = math::length_sq(sum);
    // The sum also vanishes where the samples cancel out, as they can on a symmetric ridge.
    if (len_sq <= math::zero_length_sq)
        return {0.0f, 1.0f};
    return sum / std::sqrt(len_sq);
}

}  // namespace game
