#pragma once
// Indexed meshes and the exact clean-up operations the model loaders chain together: welding of
// exactly equal vertices, triangle soup to indexed mesh, removal of collapsed faces, canonical face
// order, resolution of faces present in both windings, and the count of directed edges used twice.
// The near-vertex snapping lives in point_cell_grid.h.
//
//   gfx::BasicMesh mesh = gfx::TrianglesToBasicMesh(soup);     // welded, faces sorted and unique
//   mesh.faces = gfx::RemoveCollapsedFaces(mesh.faces, mesh.vertices);
//   mesh.faces = gfx::ResolveDoubleSidedFaces(mesh.vertices, gfx::CanonicalSortUnique(mesh.faces));
//
// Duplicates are found by exact equality, never by a tolerance: the loader snaps near vertices first
// and then relies on exact comparisons being repeatable. Every operation is a pure function of its
// arguments; every face index must be below the vertex count (an assertion otherwise).

#include <cstdint>
#include <vector>

#include "math_src/face.h"
#include "math_src/triangle3.h"
#include "math_src/vec.h"

namespace gfx {

// Vertices and faces over them, each face in winding order.
template <typename T>
struct BasicMeshT {
    std::vector<math::Vec3<T>> vertices;
    std::vector<math::Face> faces;
};
using BasicMesh = BasicMeshT<double>;
using BasicMeshF = BasicMeshT<float>;

// Merges exactly equal vertices. When no vertex repeats, the input comes back unchanged (same order,
// no face dropped). Otherwise the vertices come back sorted lexicographically without repeats, and
// each face is re-indexed, dropped when two of its corners merged, made canonical; the faces come back
// sorted (repeated faces stay).
BasicMesh WeldVerticesDouble(std::vector<math::Vec3<double>> const& vertices, std::vector<math::Face> const& faces);
BasicMeshF WeldVerticesFloat(std::vector<math::Vec3<float>> const& vertices, std::vector<math::Face> const& faces);

// Triangle i becomes vertices 3i, 3i+1, 3i+2 and the face (3i, 3i+1, 3i+2); then welded, and the faces
// sorted with repeats dropped. A triangle given twice gives one face.
BasicMesh TrianglesToBasicMesh(std::vector<math::Triangle3<double>> const& triangles);

// The faces whose three corner points are pairwise different, in their order.
std::vector<math::Face> RemoveCollapsedFaces(std::vector<math::Face> const& faces, std::vector<math::Vec3<double>> const& vertices);

// Every face rotated to start at its smallest index, sorted, repeats dropped.
std::vector<math::Face> CanonicalSortUnique(std::vector<math::Face> faces);

// One face of every pair (a, b, c) and (a, c, b) removed: the face that looks up (unit normal with a
// positive z) stays when both are valid triangles; otherwise the valid one stays, or the smaller face
// when neither is valid; both go when either has two equal corner points. Returns the remaining faces
// canonical and sorted. The double form tests validity with triangle_is_valid_d, the float form
// (the loader's single-precision clean-up) with IsValidTriangle.
std::vector<math::Face> ResolveDoubleSidedFaces(std::vector<math::Vec3<double>> const& vertices, std::vector<math::Face> faces);
std::vector<math::Face> ResolveDoubleSidedFaces(std::vector<math::Vec3<float>> const& vertices, std::vector<math::Face> faces);

// The number of distinct directed edges that more than one face uses: (0, 1, 2) with (0, 1, 3) gives 1.
std::uint64_t CountDuplicateDirectedEdges(std::vector<math::Face> const& faces);

}  // namespace gfx
