#include "game_src/camera/terrain_ray.h"

#include <cmath>
#include <cstdint>

#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_data.h"
#include "game_src/scene/scene_sampling.h"
#include "util_src/exception.h"

namespace {

constexpr float step_length = 2.2f;                 // metres between tests
constexpr float max_distance = 1.0e6f;              // far beyond any mountain; bounds the step count
constexpr unsigned char impassable_material = 199;  // material indices above it block
constexpr float max_rise = 3.0f;                    // metres above the reference height that still pass

// An empty avoid grid blocks nothing.
bool avoided(game::SceneProxy const& terrain, game::SceneData const& scene, math::Vec2<float> const& q) {
    math::marray_bool const& grid = scene.avoid_data_;
    math::marray_size_t const size = grid.voxels();
    if (size.product() == 0)
        return false;
    using game::ns_scene::NearestCell;
    using game::ns_scene::WorldToGrid;
    std::int32_t const i =
        NearestCell(WorldToGrid(q.x, terrain.world_min_.x, terrain.world_max_.x, size.width));
    std::int32_t const j =
        NearestCell(WorldToGrid(q.y, terrain.world_min_.y, terrain.world_max_.y, size.height));
    return grid.get(i, j);
}

bool blocked(game::SceneProxy const& terrain, game::SceneData const& scene, math::Vec2<float> const& q,
             float ref_height) {
    return avoided(terrain, scene, q) ||
           game::ns_scene::SampleMaterialIdx(*terrain.material_grid_, terrain.world_min_, terrain.world_max_,
                                             q) > impassable_material ||
           terrain.GetGroundPoint(q).z > ref_height + max_rise;
}

}  // namespace

namespace game {

float MarchTerrainRay(SceneProxy const& terrain, SceneData const& scene, math::Vec2<float> const& start,
                      float ref_height, float heading, float distance) {
    if (!(distance > step_length))
        return distance;
    KESTEL_ASSERT_MSG(distance < max_distance, "distance:" << static_cast<double>(distance));

    math::Vec2<float> const dir{std::cos(heading), std::sin(heading)};
    // Offsets as step * k rather than a running sum, so the 30th step is as exact as the first.
    for (std::int32_t k = 1;; ++k) {
        float const offset = step_length * static_cast<float>(k);
        if (!(offset < distance))
            break;
        if (blocked(terrain, scene, start + dir * offset, ref_height))
            return step_length * static_cast<float>(k - 1);
    }
    return distance;
}

}  // namespace game
