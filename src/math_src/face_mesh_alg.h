#pragma once
// Diagnostics of an indexed triangle mesh: singular, repeated and double-sided faces and triangles,
// directed edges used by more than one face, and repeated vertex positions. The OBJ loader runs them
// on every mesh it loads and logs what it finds as warnings. They never fail on bad geometry; they
// only count.

#include <cstdint>
#include <string_view>
#include <vector>

#include "math_src/face.h"
#include "math_src/vec.h"

namespace math {

struct MeshError {
    std::uint64_t num_singular_faces_ = 0;         // faces whose three indices are not all different
    std::uint64_t num_singular_triangles_ = 0;     // triangles with two exactly equal corners
    std::uint64_t num_doublesided_faces_ = 0;      // faces whose reverse is a face too (both count)
    std::uint64_t num_doublesided_triangles_ = 0;  // the same by corner positions
    std::uint64_t num_duplicate_edges_ = 0;        // distinct directed edges used by several faces
    bool has_duplicate_faces_ = false;             // a face repeated, in any rotation
    bool has_duplicate_triangles_ = false;         // a triangle repeated by corner positions
    bool has_duplicate_vertices_ = false;          // two vertices at exactly one position

    bool is_error() const;
    // Logs the record as warnings under `title` when it is an error; nothing otherwise.
    void to_logger(std::string_view title) const;

    friend bool operator==(MeshError const&, MeshError const&) = default;
};

// Every face index must be below the vertex count.
MeshError impl_get_mesh_error(std::vector<Vec3<double>> const& vertices, std::vector<Face> faces);

// The number of distinct directed edges that more than one face uses.
std::uint64_t count_duplicate_edges(std::vector<Face> const& faces);

}  // namespace math
