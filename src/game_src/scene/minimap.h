#pragma once
// The data the piste map of a mountain is drawn from: ground normals, heights and materials on a
// grid, and a list of points. The minimap screen uploads the grids as textures (normals as two
// unsigned normalised bytes, heights as one float, materials as one byte) and the points as a
// vertex buffer. Read from the generated minimap file; read-only afterwards.

#include <vector>

#include "math_src/marray.h"
#include "math_src/vec.h"

namespace game {

struct MiniMap {
    math::marray<math::Vec2<unsigned char>> gnormals_;  // ground normal per cell as two bytes
    math::marray<float> hdata_;                         // terrain height per cell, metres
    math::marray<unsigned char> mdata_;                 // ground material per cell
    std::vector<math::Vec3<float>> points_;  // the map's terrain mesh, one triangle strip, world metres
    // Two unit directions the map's terrain is lit from: the generated maps carry the direction towards
    // the sun and a fill light from the opposite side of the sky.
    math::Vec3<float> first_point_{0.0f, 0.0f, 1.0f};
    math::Vec3<float> second_point_{0.0f, 0.0f, 1.0f};
};

}  // namespace game
