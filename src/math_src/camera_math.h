#pragma once
// The camera's own matrix operations: the look-at view matrix and the unproject of picking.

#include <array>

#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace math {

// The view matrix of a camera at `eye` looking at `target`, with `up` giving the roll. Unlike every
// other Mat4 it is stored transposed, translation in elements 12, 13 and 14, which is the layout the
// camera uploads to the shaders. A zero view direction, or one parallel to `up`, is used as it is
// (no normalisation), so the rotation part degenerates instead of turning NaN.
Mat4 LookAt(Vec3<float> const& eye, Vec3<float> const& target, Vec3<float> const& up);

// Window coordinates to object coordinates, as gluUnProject: `model` and `projection` in the layout
// OpenGL takes them (column-major), `viewport` is x, y, width, height in pixels, `win_z` the depth
// in [0, 1]. Returns false and leaves the outputs untouched when model x projection is singular or
// the point maps to infinity (w = 0). Picking calls it with depth 0 and 1 to get a ray.
bool UnProject(Mat4 const& model, Mat4 const& projection, std::array<int, 4> const& viewport, float& obj_x,
               float& obj_y, float& obj_z, float win_x, float win_y, float win_z);

}  // namespace math
