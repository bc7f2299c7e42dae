#pragma once
// Occlusion-texture coordinates of one triangle, the two ways the OBJ loader computes them.
//
// Crease mode (0) picks, for each corner, the region of the flat ambient-occlusion bevel texture that
// matches its neighbourhood: each edge is classed as a convex crease, flat, or a concave crease / open
// border, each corner gets a code from the classes of its two edges, and the triple of corner codes is
// looked up in a table of eleven patterns (any rotation of a pattern matches). Planar mode (1) lays
// the triangle flat and maps it by the model's longest edge.

#include <array>
#include <vector>

#include "math_src/face.h"
#include "math_src/face_mesh.h"
#include "math_src/triangle3.h"
#include "math_src/vec.h"

namespace gfx::detail {

using occlusion_uv_t = std::array<math::Vec2<double>, 3>;  // corner 0, 1, 2; each in [0, 1]

enum class EEdgeClass { Convex = 0, Flat = 1, ConcaveOrOpen = 2 };

struct crease_edge_t {
    EEdgeClass edge_class = EEdgeClass::Flat;
    double value = 0.0;  // in [0, 1]: 0 flat, 1 folded right back (or at a right angle and beyond)
};

struct corner_code_t {
    int code = 0;        // 0..8
    double value = 0.0;  // how far the corner's coordinate is pulled towards the triangle's middle
};

// The edge p_from -> p_to of `face` (a face of `mesh`, built from `faces`) against the face across it.
crease_edge_t classify_crease_edge(math::FaceMesh const& mesh, std::vector<math::Vec3<double>> const& vertices,
                                   std::vector<math::Face> const& faces, math::FaceEdge edge);

// The code of a corner from the edge that ends at it and the edge that starts at it.
corner_code_t crease_corner_code(crease_edge_t const& ending, crease_edge_t const& starting);

// The table's coordinates for the corner codes, the first matching pattern winning; (0, 0) at all
// three corners when no pattern matches. Not yet pulled towards the middle.
occlusion_uv_t crease_table_coords(std::array<int, 3> const& codes);

// The whole crease-mode computation for one face, coordinates pulled towards their centroid by
// value * 0.24 + 0.01 (1 % for a flat corner, 25 % for a fully creased one).
occlusion_uv_t crease_occlusion_coords(math::FaceMesh const& mesh, std::vector<math::Vec3<double>> const& vertices,
                                       std::vector<math::Face> const& faces, math::Face face);

// The triangle rotated so its normal points along +z, its corners' (x, y) taken relative to their
// minimum and divided by the larger of `longest_edge` and the corners' own spread; clamped to [0, 1].
// A degenerate triangle gets (0, 0), (0, 0.1), (0.1, 0.1).
occlusion_uv_t planar_occlusion_coords(math::Triangle3<double> const& corners, double longest_edge);

}  // namespace gfx::detail
