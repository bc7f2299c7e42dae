#pragma once
// The loaded scene's runtime data that the world simulation queries: the terrain grids laid over the
// world rectangle and the grid of cells that walkers avoid.
//
// For now the record holds these grids alone; occlusion images, ground blocks and shared buffers join
// it with the scene loader. Filled once when a scene loads, then read-only: safe to read from the
// worker and the main thread alike.

#include <cstdint>

#include "math_src/marray.h"
#include "math_src/vec.h"

namespace game {

struct SceneData {
    // The world rectangle in metres (x, y horizontal) that every grid below covers: cell (0, 0) sits
    // on world_min_, cell (w - 1, h - 1) on world_max_.
    math::Vec2<float> world_min_;
    math::Vec2<float> world_max_;
    // Cells that walkers avoid, one bit per cell. May be empty: then nothing is avoided.
    util::marray_bool avoid_data_;
    // Ground material index per cell; indices above 199 are impassable.
    util::marray<unsigned char> material_grid_;
    // Terrain height per cell, metres.
    util::marray<float> height_grid_;
};

}  // namespace game
