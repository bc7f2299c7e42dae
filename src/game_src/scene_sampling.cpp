/*
 * Answers material and height queries from the grids in SceneData. Both queries check that their
 * grid has cells, then map x and y separately through WorldToGrid; the material takes the nearest
 * cell, while the height blends neighbouring cells and ignores the material.
 */
#include "game_src/scene_sampling.h"

#include "game_src/scene_data.h"
#include "math_src/grid_sample.h"
#include "util_src/exception.h"

namespace game::ns_scene {

float WorldToGrid(float p, float lo, float hi, std::int32_t n) {
    float const last = static_cast<float>(n - 1);
    float const g = ((p - lo) * last) / (hi - lo);
    // NaN fails the first comparison and becomes 0. The clamp also keeps the grid accesses below
    // in range, as they do no bounds check of their own.
    return g > 0.0f ? (g < last ? g : last) : 0.0f;
}

std::int32_t NearestCell(float g) {
    // Adding a half before the cut rounds correctly only for coordinates of 0 or more, which
    // WorldToGrid ensures: 1.5 gives 2, 1.4 gives 1.
    return static_cast<std::int32_t>(g + 0.5f);
}

unsigned char SampleMaterialIdx(SceneData const& scene, float x, float y) {
    util::marray<unsigned char> const& grid = scene.material_grid_;
    util::marray_size_t const size = grid.size();
    KESTEL_ASSERT_MSG(size.product() > 0, "width:" << size.width << "height:" << size.height);
    std::int32_t const i = NearestCell(WorldToGrid(x, scene.world_min_.x, scene.world_max_.x, size.width));
    std::int32_t const j = NearestCell(WorldToGrid(y, scene.world_min_.y, scene.world_max_.y, size.height));
    return grid(i, j);
}

float SampleHeight(SceneData const& scene, float x, float y) {
    util::marray<float> const& grid = scene.height_grid_;
    util::marray_size_t const size = grid.size();
    KESTEL_ASSERT_MSG(size.product() > 0, "width:" << size.width << "height:" << size.height);
    return math::grid_sample_bilinear(grid, WorldToGrid(x, scene.world_min_.x, scene.world_max_.x, size.width),
                                      WorldToGrid(y, scene.world_min_.y, scene.world_max_.y, size.height));
}

}  // namespace game::ns_scene
