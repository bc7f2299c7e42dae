#pragma once
// The cofactor inverse shared by the normal matrix and the unproject of the camera.

#include "math_src/mat4.h"

namespace math::detail {

// Returns the determinant of `m` and, unless it is exactly 0, writes the inverse of `m` to `out`
// (left untouched otherwise). A tiny determinant still gives an inverse, with huge elements.
float invert_by_cofactors(Mat4 const& m, Mat4& out);

}  // namespace math::detail
