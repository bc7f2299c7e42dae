#pragma once
// Terrain queries at a world position: the ground material and the ground height. Positions outside
// the world rectangle read the border cells.

#include <cstdint>

namespace game {
struct SceneData;
}

namespace game::ns_scene {

// Grid coordinate of world coordinate p on one axis of a grid of n cells laid over [lo, hi]:
// (p - lo) * (n - 1) / (hi - lo), clamped to [0, n - 1]. A rectangle without extent gives an end
// cell and NaN gives 0, so a cell index is always defined. n must be at least 1.
float WorldToGrid(float p, float lo, float hi, std::int32_t n);

// The nearest cell of a grid coordinate from WorldToGrid, halves rounding up.
std::int32_t NearestCell(float g);

// The material index of the cell nearest to (x, y). The material grid must not be empty (assertion).
unsigned char SampleMaterialIdx(SceneData const& scene, float x, float y);

// The terrain height in metres at (x, y), bilinear between the four surrounding cells. The height
// grid must not be empty (assertion).
float SampleHeight(SceneData const& scene, float x, float y);

}  // namespace game::ns_scene
