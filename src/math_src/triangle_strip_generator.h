#pragma once
// One triangle strip for a whole triangle list, for drawing with GL_TRIANGLE_STRIP: triangle i is
// (s[i], s[i+1], s[i+2]), its winding reversed on odd i, and separate runs are joined by degenerate
// triangles (a repeated index draws nothing).
//
//   int builder = -1;
//   std::vector<std::uint32_t> const strip = math::FacesToTriangleStrip(faces, &builder);
//
// Called while loading (OBJ parts, animation frames, lake surfaces). At most 65535 distinct vertex
// indices (the stripifier works on 16-bit indices); more fail an assertion (util::exception).

#include <cstdint>
#include <vector>

#include "math_src/face.h"

namespace math {

// The strip whose decoding gives back exactly the input faces (each in its winding, repeated faces
// as often as they are listed). `builder` (may be null) receives 0 when the stripifier's strip was
// exact, 1 when only the greedy fallback's was. When neither is exact, as for faces with a repeated
// index, which no strip can draw, "Invalid trianglestrip" is logged with statistics, the shorter of
// the two strips is returned and `builder` is left as it was.
std::vector<std::uint32_t> FacesToTriangleStrip(std::vector<Face> const& faces, int* builder);

}  // namespace math
