#pragma once
// The steps of FacesToTriangleStrip, exposed for the tests.

#include <cstdint>
#include <vector>

#include <tsl/hopscotch_map.h>

#include "math_src/face.h"

namespace math::detail {

// The faces a strip draws: each triple (s[i], s[i+1], s[i+2]) without a repeated index, reversed at
// odd i, rotated to start with its smallest index; sorted, not deduplicated. The input faces brought
// into the same form compare equal to it exactly when the strip draws each of them once.
std::vector<Face> decode_triangle_strip(std::vector<std::uint32_t> const& strip);
// The faces rotated to start with their smallest index, sorted.
std::vector<Face> canonical_sorted_faces(std::vector<Face> const& faces);

// The distinct vertex indices, ascending, numbered 0, 1, 2, ... for the 16-bit stripifier.
struct high_to_low_vidx_map_t {
    tsl::hopscotch_map<std::uint32_t, std::uint16_t> high_to_low;
    std::vector<std::uint32_t> low_to_high;  // the inverse: the sorted distinct indices
};
// Asserts fewer than 65536 distinct indices.
high_to_low_vidx_map_t make_high_to_low_vidx_map(std::vector<Face> const& faces);

// The greedy fallback strip over the faces' own indices: runs grow from the face with the lowest
// edge-sharing score through the lowest-scoring face across the strip's last edge, and restart with
// degenerate joins. Faces of equal score keep their list order.
std::vector<std::uint32_t> build_homebrewn_strip(std::vector<Face> const& faces);

}  // namespace math::detail
