#pragma once
// The stripifier behind FacesToTriangleStrip: turns a triangle list of 16-bit indices into one
// triangle strip, runs joined by degenerate triangles.
//
// Strip convention (the one GL draws): triangle i is (s[i], s[i+1], s[i+2]), reversed on odd i, and a
// triple with a repeated index draws nothing. Every triangle of the input without a repeated index
// comes out exactly once with its winding (repeated triangles as often as they are listed); triangles
// with a repeated index cannot be drawn by a strip and are left out.

#include <cstdint>
#include <span>
#include <vector>

namespace math::detail {

// `triangle_list` holds three indices per triangle (a trailing partial triangle is ignored).
std::vector<std::uint16_t> build_stitched_strip(std::span<std::uint16_t const> triangle_list);

}  // namespace math::detail
