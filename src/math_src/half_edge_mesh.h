#pragma once
// A cleaned triangle soup and its half-edge structure: three half-edges per face, opposite links
// across inner edges, the border half-edges, and per-vertex and per-face lookup tables.
//
//   math::HalfEdgeMesh mesh;
//   mesh.Initialize(std::move(vertices), std::move(faces));  // welds and cleans, then links
//   for (std::uint32_t h : mesh.border_halfedges()) ...
//
// Cleaning (the face operations of the OBJ mesh builder): exactly equal vertex positions are welded;
// faces with two equal corners, repeated faces and one face of every double-sided pair are dropped.
// The cleaned faces start with their smallest index and are sorted. An edge shared by three or more
// faces is kept: its first two half-edges become opposites, the rest stay border half-edges, and a
// warning counts them.

#include <cstdint>
#include <vector>

#include "math_src/face.h"
#include "math_src/vec.h"

namespace math {

// The half-edges of face f are 3f, 3f + 1 and 3f + 2; for the face (a, b, c) they start at a, b and c,
// so 3f runs a->b, 3f + 1 runs b->c and 3f + 2 runs c->a.
struct Halfedge {
    static constexpr std::uint32_t none = 0xFFFFFFFF;

    std::uint32_t vertex = 0;  // where the half-edge starts
    std::uint32_t face = 0;
    std::uint32_t next = 0;        // the next half-edge of the same face
    std::uint32_t opposite = none;  // the half-edge running the other way; none on a border

    friend bool operator==(Halfedge const&, Halfedge const&) = default;
};

static_assert(sizeof(Halfedge) == 16);

class HalfEdgeMesh {
public:
    // Cleans and links; replaces whatever the mesh held. Every face index must be below the vertex
    // count (an assertion otherwise). Logs warnings when edges used by more than one face survive the
    // clean-up.
    void Initialize(std::vector<Vec3<double>> vertices, std::vector<Face> faces);

    std::vector<Vec3<double>> const& vertices() const { return vertices_; }
    std::vector<Face> const& faces() const { return faces_; }
    std::vector<Halfedge> const& halfedges() const { return halfedges_; }
    // Half-edges without an opposite, ascending.
    std::vector<std::uint32_t> const& border_halfedges() const { return border_halfedges_; }
    // Per vertex: the faces using it, ascending, each once.
    std::vector<std::vector<std::uint32_t>> const& vidx_to_faceidxs() const { return vidx_to_faceidxs_; }
    // Per vertex: the vertices sharing a face with it, ascending, each once.
    std::vector<std::vector<std::uint32_t>> const& vidx_to_adjvidxs() const { return vidx_to_adjvidxs_; }
    // Per face: its third half-edge, 3f + 2.
    std::vector<std::uint32_t> const& fidx_to_eidx() const { return fidx_to_eidx_; }

private:
    std::vector<Vec3<double>> vertices_;
    std::vector<Face> faces_;
    std::vector<Halfedge> halfedges_;
    std::vector<std::uint32_t> border_halfedges_;
    std::vector<std::vector<std::uint32_t>> vidx_to_faceidxs_;
    std::vector<std::vector<std::uint32_t>> vidx_to_adjvidxs_;
    std::vector<std::uint32_t> fidx_to_eidx_;
};

// The construction steps of Initialize, usable on their own. Face indices must be below vertex_count.

// Three half-edges per face, without opposite links.
std::vector<Halfedge> make_edges(std::vector<Face> const& faces);
// Links the first two half-edges found on every undirected edge as opposites; half-edges beyond the
// second on one edge are counted in a "Num weird edges" warning and stay on the border.
std::vector<Halfedge> make_opposite_edge(std::vector<Halfedge> halfedges);
std::vector<std::vector<std::uint32_t>> make_vidx_to_faceidxs(std::vector<Face> const& faces, std::size_t vertex_count);
std::vector<std::vector<std::uint32_t>> make_vidx_to_adjvidxs(std::vector<Face> const& faces, std::size_t vertex_count);
std::vector<std::uint32_t> make_fidx_to_eidx(std::vector<Face> const& faces, std::vector<Halfedge> const& halfedges);

}  // namespace math
