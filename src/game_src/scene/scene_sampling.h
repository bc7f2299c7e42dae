#pragma once
// Terrain queries over the editor scene's grids: which material lies under a point, how high the
// ground is, which way it faces and which way it falls. The player step, characters, animals,
// renderers, particles, the camera and the ski marks all ask these, many every frame, so the
// arithmetic is fixed to the last rounding and every caller gets the same answer.
//
// Both grids cover the world rectangle [world_min, world_max] (metres): cell 0 lies on the lower
// corner, cell n - 1 on the upper corner of each axis; positions outside read the border cells.
// Pure functions over grids that do not change while a scene is loaded: any thread, no allocation.
// The grids must not be empty (assertion).

#include <cstdint>
#include <optional>

#include "math_src/marray.h"
#include "math_src/vec.h"

namespace game::ns_scene {

// Grid coordinate of world coordinate p on one axis of a grid of n cells laid over [lo, hi]:
// ((p - lo) * (n - 1)) / (hi - lo), clamped to [0, n - 1]. A rectangle without extent gives an end
// cell and NaN gives 0, so a cell index is always defined. n must be at least 1.
float WorldToGrid(float p, float lo, float hi, std::int32_t n);

// The nearest cell of a grid coordinate: halves go up, 0 stays 0.
std::int32_t NearestCell(float g);

// Metres by which the ground of a material lies below the sampled terrain: 200 and 205 (deep water)
// 1.5, 201 and 204 and 206 0.025, 202 and 203 0.05; every other material 0.
float MaterialDepthOffset(unsigned char material);

// The nearest cell's material, except that an ordinary cell (not 100..199) off the grid's outer ring
// reports the first special (100..199) of its eight neighbours, row by row from (i-1, j-1).
unsigned char SampleMaterialIdx(math::marray<unsigned char> const& materials, math::Vec2<float> world_min,
                                math::Vec2<float> world_max, math::Vec2<float> pos);

// Bilinear terrain height plus the depth offset of the material sampled there (metres).
float SampleHeight(math::marray<float> const& heights, math::marray<unsigned char> const& materials,
                   math::Vec2<float> world_min, math::Vec2<float> world_max, math::Vec2<float> pos);

// Unit normal (z up) averaged from two triangles of heights around (x, y), of radius
// 0.8 * min(a, b); callers pass the height grid's cell size for a and b. (0, 0, 1) when degenerate.
math::Vec3<float> SampleGroundNormal(math::marray<float> const& heights,
                                     math::marray<unsigned char> const& materials,
                                     math::Vec2<float> world_min, math::Vec2<float> world_max, float x,
                                     float y, float a, float b);

// Unit downhill direction in the ground's tangent plane (z negative on a slope); none on flat ground.
std::optional<math::Vec3<float>> SampleFallLine(math::marray<float> const& heights,
                                                math::marray<unsigned char> const& materials,
                                                math::Vec2<float> world_min, math::Vec2<float> world_max,
                                                float x, float y, float a, float b);

// The bilinear value of any float grid over the rectangle, without material offsets.
float SampleGridBilinear(math::marray<float> const& grid, math::Vec2<float> world_min,
                         math::Vec2<float> world_max, math::Vec2<float> pos);
// The nearest cell's value.
float SampleGridNearest(math::marray<float> const& grid, math::Vec2<float> world_min,
                        math::Vec2<float> world_max, math::Vec2<float> pos);
// (x, y, the nearest cell's value).
math::Vec3<float> SampleGroundPointNearest(math::marray<float> const& grid, math::Vec2<float> world_min,
                                           math::Vec2<float> world_max, math::Vec2<float> pos);

}  // namespace game::ns_scene
