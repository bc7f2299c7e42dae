#pragma once
// A vertex buffer of positions, optionally with one float per vertex beside each position
// (interleaved: 12 bytes of position, then 4 bytes of the value).

#include <vector>

#include "gl_src/gl_vbo_holder.h"
#include "math_src/vec.h"

namespace gl {

// Not uploaded yet (any thread). `values` is empty or holds one float per position (an assertion
// otherwise).
GLVBOHolder make_position_vbo(std::vector<math::Vec3<float>> const& positions, std::vector<float> const& values = {});

}  // namespace gl
