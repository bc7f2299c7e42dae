#pragma once
// The free distance ahead of a walker on the terrain: the look-ahead of the non-player characters.

#include "math_src/vec.h"

namespace game {

class SceneData;
struct SceneProxy;

// Walks over the proxy's terrain (its material grid, height grid and world rectangle) and the scene
// data's avoid grid (laid over the same rectangle) from `start` (world x, y in metres) along `heading`
// (radians from +x towards +y) in steps of 2.2 m while the step is below `distance`, and returns the distance
// of the last free step before the first blocked one (0 when the first step is blocked), or `distance` when
// nothing blocks. A step is blocked when its cell is marked in the avoid grid, its material index is above
// 199, or the terrain there rises more than 3 m above `ref_height`. A distance of at most 2.2 m is returned
// untested. `distance` must be below 1000 km (assertion): the walk has no other end.
float MarchTerrainRay(SceneProxy const& terrain, SceneData const& scene, math::Vec2<float> const& start,
                      float ref_height, float heading, float distance);

}  // namespace game
