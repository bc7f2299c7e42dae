#pragma once
// Edge connectivity of an indexed triangle list: every directed edge of every face, a border twin
// for every edge without a reverse, the face owning each edge, the edges at each vertex, and next
// links that run around every face and along every border loop.
//
//   math::FaceMesh const mesh = math::FaceMesh::Make(faces);
//   for (std::uint32_t f : mesh.faces_around_vertex(v)) normal += face_normals[f];
//
// Built once per mesh while loading (OBJ vertex normals, the lake shore); read-only afterwards, so a
// finished mesh may be queried from several threads at once. Make fans out over util::par_for.
//
// A directed edge used by several faces (faces glued with opposite windings, non-manifold edges) is
// not rejected: every copy reports the lowest face and the lowest edge index, the later copies stay
// unlinked and the structure is partial there. The diagnostics (face_mesh_alg.h) count such edges.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>
#include <tsl/hopscotch_set.h>

#include "math_src/face.h"

namespace math {

// Directed edge -> 32-bit value (an edge index; a face index in the temporary map of Make).
// Split eight ways by the low three bits of `to`, so that eight tasks can fill it without locks;
// within a sub-table, one row per `from` vertex of (to, value) pairs in insertion order. Rows keep
// 4 pairs inline: a vertex's edges spread over the eight sub-tables, so a row allocates only at a
// vertex of high valence, while every row of every table costs 56 bytes (32 pairs inline made it 280,
// and zeroing those tables was a large part of loading a small model).
struct edge_to_idx_map_t {
    static constexpr std::size_t num_sub_tables = 8;
    using entry_t = std::pair<std::uint32_t, std::uint32_t>;  // (to, value)
    using row_t = boost::container::small_vector<entry_t, 4>;

    std::array<std::vector<row_t>, num_sub_tables> sub_tables;
    std::uint64_t row_count = 0;  // rows of every sub-table: the largest vertex index + 2

    // Every sub-table with `rows` empty rows.
    static edge_to_idx_map_t make_empty(std::uint64_t rows);
    // Each edge of the sorted list -> its position in the list. Without a row count, the largest vertex
    // index in the list + 2 (0 rows for an empty list). Every `from` must be below the row count.
    // Runs one task per sub-table; a task's exception reaches the caller after all have finished.
    static edge_to_idx_map_t make_from_sorted(std::span<FaceEdge const> sorted_edges,
                                              std::optional<std::uint64_t> row_count = std::nullopt);

    // Appends after any earlier pair of the same edge. `e.from` must be below the row count.
    void append(FaceEdge e, std::uint32_t value);
    // The first value stored for the edge; nothing for an edge never stored.
    std::optional<std::uint32_t> find(FaceEdge e) const;
    // The map's lookup as the mesh code uses it: a missing edge yields 0.
    std::uint32_t at(FaceEdge e) const { return find(e).value_or(0); }
};

// Border edges collected by the caller for GetBorderRings.
using face_edge_set_t = tsl::hopscotch_set<FaceEdge, FaceEdgeHash>;

class FaceMesh {
public:
    static constexpr std::uint32_t unlinked = 0xFFFFFFFF;
    using vertex_row_t = boost::container::small_vector<std::uint32_t, 10>;

    // Vertex indices may be sparse: rows exist for every number up to the largest index.
    static FaceMesh Make(std::vector<Face> const& faces);

    // True when the edge owns no face (a border twin). The edge must be an edge of the mesh.
    bool edge_is_open(FaceEdge edge) const;
    // The face of `faces` (the list given to Make) that owns the directed edge; nothing for a border
    // twin. The edge must be an edge of the mesh.
    std::optional<Face> edge_face(std::vector<Face> const& faces, FaceEdge edge) const;
    // The faces at vertex v, each twice (once through its edge leaving v, once through its edge entering
    // it), so averages over them weigh every face alike. Throws std::out_of_range ("vector") for a
    // vertex beyond the last row.
    vertex_row_t faces_around_vertex(std::uint32_t v) const;
    // Walks the next links from each edge of `border_edges` until the walk closes, and empties the set.
    // A walk that meets an edge it took before without coming back to its start (possible only where
    // the structure is partial), or that starts from an edge not in the mesh, logs "Weird ring" and
    // ends there; such rings are returned open.
    std::vector<std::vector<FaceEdge>> GetBorderRings(face_edge_set_t& border_edges) const;

    // The index of the edge in edges(); nothing for an edge not in the mesh.
    std::optional<std::uint32_t> edge_index(FaceEdge edge) const { return edge_to_idx_.find(edge); }

    // Real edges (of the faces) and border twins, sorted; an edge's position is its edge index.
    std::vector<FaceEdge> const& edges() const { return edges_; }
    // Per edge: the owning face, empty for a border twin. (Not edge_face, the query by edge.)
    std::vector<std::optional<std::uint32_t>> const& owner_faces() const { return edge_faces_; }
    // Per vertex 0..M: the indices of the edges starting (ending) there, ascending.
    std::vector<vertex_row_t> const& vertex_out_edges() const { return vertex_out_edges_; }
    std::vector<vertex_row_t> const& vertex_in_edges() const { return vertex_in_edges_; }
    // Per edge: the next edge around its face (a real edge) or along its border loop (a twin), and
    // the inverse; `unlinked` where the structure is partial.
    std::vector<std::uint32_t> const& next_edge() const { return next_edge_; }
    std::vector<std::uint32_t> const& prev_edge() const { return prev_edge_; }
    edge_to_idx_map_t const& edge_to_idx() const { return edge_to_idx_; }

private:
    std::uint32_t checked_edge_index(FaceEdge edge) const;

    std::vector<FaceEdge> edges_;
    std::vector<std::optional<std::uint32_t>> edge_faces_;
    std::vector<vertex_row_t> vertex_out_edges_;
    std::vector<vertex_row_t> vertex_in_edges_;
    std::vector<std::uint32_t> next_edge_;
    std::vector<std::uint32_t> prev_edge_;
    edge_to_idx_map_t edge_to_idx_;
};

}  // namespace math
