// The construction steps of HalfEdgeMesh::Initialize after the clean-up.

#include <algorithm>

#include <boost/container/static_vector.hpp>
#include <tsl/hopscotch_map.h>

#include "math_src/half_edge_mesh.h"
#include "util_src/exception.h"
#include "util_src/log.h"
#include "util_src/parallel.h"

namespace math {
namespace {

using rows_t = std::vector<std::vector<std::uint32_t>>;

// Six entries per row: the usual valence of a triangle mesh, so most rows allocate once.
rows_t make_rows(std::size_t vertex_count) {
    rows_t rows(vertex_count);
    for (std::vector<std::uint32_t>& row : rows)
        row.reserve(6);
    return rows;
}

// Gives the row of vertex v and stops on an index outside the table, so a bad face cannot write
// past the rows.
std::vector<std::uint32_t>& row_of(rows_t& rows, std::uint32_t v) {
    KESTEL_ASSERT_MSG(v < rows.size(), "vertex:" << v << "vertices:" << rows.size());
    return rows[v];
}

void sort_unique_rows(rows_t& rows) {
    // Each task touches a single row, so the rows can be handled in parallel without locks.
    util::par_for(0, rows.size(), [&rows](unsigned long v) {
        std::vector<std::uint32_t>& row = rows[v];
        std::sort(row.begin(), row.end());
        row.erase(std::unique(row.begin(), row.end()), row.end());
    });
}

// An undirected edge: (smaller index, larger index).
struct undirected_edge_hash {
    // The hash depends on the order of x and y; callers must put the smaller index first, or one
    // edge would get two entries.
    std::size_t operator()(Vec2<std::uint32_t> const& e) const noexcept { return hash_combine(hash_combine(0, e.x), e.y); }
};

}  // namespace

std::vector<Halfedge> make_edges(std::vector<Face> const& faces) {
    // Sized up front so that each parallel task writes its own three slots and nothing
    // reallocates.
    std::vector<Halfedge> halfedges(faces.size() * 3);
    util::par_for(0, faces.size(), [&](unsigned long f) {
        auto const h = static_cast<std::uint32_t>(3 * f);
        auto const face = static_cast<std::uint32_t>(f);
        halfedges[h] = {.vertex = faces[f].a, .face = face, .next = h + 1};
        halfedges[h + 1] = {.vertex = faces[f].b, .face = face, .next = h + 2};
        // The third half-edge points back to the first, closing the loop. For face 2 the slots are
        // 6, 7 and 8, and 8 leads to 6.
        halfedges[h + 2] = {.vertex = faces[f].c, .face = face, .next = h};
    });
    return halfedges;
}

std::vector<Halfedge> make_opposite_edge(std::vector<Halfedge> halfedges) {
    using pair_t = boost::container::static_vector<std::uint32_t, 2>;
    tsl::hopscotch_map<Vec2<std::uint32_t>, pair_t, undirected_edge_hash> by_edge(16);
    std::uint64_t insane_count = 0;  // half-edges beyond the second on one edge
    // Runs serially in ascending order, so the two half-edges kept for an edge are the
    // lowest-numbered ones and the result is the same on each run.
    for (std::uint32_t h = 0; h < halfedges.size(); ++h) {
        std::uint32_t const from = halfedges[h].vertex;
        std::uint32_t const to = halfedges[halfedges[h].next].vertex;
        // Faces (0, 1, 2) and (0, 2, 3) share an edge: half-edge 2 runs 2->0 and half-edge 3 runs
        // 0->2. Both give the key (0, 2), so they land in one entry and become opposites.
        pair_t& entry = by_edge[Vec2<std::uint32_t>{std::min(from, to), std::max(from, to)}];
        if (entry.size() < 2)
            entry.push_back(h);
        else
            ++insane_count;
    }
    if (insane_count != 0)
        LOG_W << "[" << "insane_count == 0" << "]" << "Num weird edges" << insane_count;

    // Each entry writes only its own two half-edges.
    util::par_foreach(by_edge.begin(), by_edge.end(), [&halfedges](auto const& entry) {
        pair_t const& pair = entry.second;
        // An entry with one half-edge is a border edge; its opposite keeps the value none from
        // make_edges.
        if (pair.size() == 2) {
            halfedges[pair[0]].opposite = pair[1];
            halfedges[pair[1]].opposite = pair[0];
        }
    });
    return halfedges;
}

std::vector<std::vector<std::uint32_t>> make_vidx_to_faceidxs(std::vector<Face> const& faces, std::size_t vertex_count) {
    rows_t rows = make_rows(vertex_count);
    // Filled serially because several faces can append to the same row. The final pass also
    // removes the repeat left by a face that names a vertex twice.
    for (std::uint32_t f = 0; f < faces.size(); ++f)
        for (std::uint32_t const v : {faces[f].a, faces[f].b, faces[f].c})
            row_of(rows, v).push_back(f);
    sort_unique_rows(rows);
    return rows;
}

std::vector<std::vector<std::uint32_t>> make_vidx_to_adjvidxs(std::vector<Face> const& faces, std::size_t vertex_count) {
    rows_t rows = make_rows(vertex_count);
    for (Face const& f : faces) {
        // The three rotations bring each corner to the front once. Face (4, 7, 9) adds 7 and 9 to
        // row 4, 9 and 4 to row 7, and 4 and 7 to row 9. Neighbours common to two faces appear
        // twice until the rows are made unique.
        for (Face const rot : {f, Face{f.b, f.c, f.a}, Face{f.c, f.a, f.b}}) {
            std::vector<std::uint32_t>& row = row_of(rows, rot.a);
            row.push_back(rot.b);
            row.push_back(rot.c);
        }
    }
    sort_unique_rows(rows);
    return rows;
}

std::vector<std::uint32_t> make_fidx_to_eidx(std::vector<Face> const& faces, std::vector<Halfedge> const& halfedges) {
    std::vector<std::uint32_t> eidx(faces.size(), Halfedge::none);
    // Only the number of half-edges matters here, not their contents. Faces without a full set of
    // three keep the value none.
    util::par_for(0, std::min(faces.size(), halfedges.size() / 3),
                  [&eidx](unsigned long f) { eidx[f] = static_cast<std::uint32_t>(3 * f + 2); });
    return eidx;
}

}  // namespace math
