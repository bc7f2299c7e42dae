#include "math_src/face_mesh.h"

#include <algorithm>
#include <future>
#include <iterator>
#include <stdexcept>

#include "util_src/exception.h"
#include "util_src/log.h"
#include "util_src/parallel.h"

namespace math {

// ---- edge_to_idx_map_t

edge_to_idx_map_t edge_to_idx_map_t::make_empty(std::uint64_t rows) {
    edge_to_idx_map_t map;
    map.row_count = rows;
    for (std::vector<row_t>& table : map.sub_tables)
        table.resize(rows);
    return map;
}

edge_to_idx_map_t edge_to_idx_map_t::make_from_sorted(std::span<FaceEdge const> sorted_edges,
                                                      std::optional<std::uint64_t> row_count) {
    std::uint64_t largest = 0;
    for (FaceEdge const& e : sorted_edges)
        largest = std::max<std::uint64_t>(largest, std::max(e.from, e.to));
    std::uint64_t const rows = row_count.value_or(sorted_edges.empty() ? 0 : largest + 2);
    // Sorted by `from`: the last edge has the largest row number.
    KESTEL_ASSERT_MSG(sorted_edges.empty() || sorted_edges.back().from < rows,
                      "from:" << sorted_edges.back().from << "rows:" << rows);
    edge_to_idx_map_t map = make_empty(rows);

    // Task k writes sub-table k alone; every task reads the whole list, which is cheap next to the
    // row appends. The futures are taken in order so that a failing task's exception is not lost.
    std::array<std::future<void>, num_sub_tables> tasks;
    for (std::size_t k = 0; k < num_sub_tables; ++k) {
        tasks[k] = util::par_async([&map, sorted_edges, k] {
            std::vector<row_t>& table = map.sub_tables[k];
            for (std::size_t i = 0; i < sorted_edges.size(); ++i) {
                FaceEdge const e = sorted_edges[i];
                if ((e.to & 7u) == k)
                    table[e.from].emplace_back(e.to, static_cast<std::uint32_t>(i));
            }
        });
    }
    for (std::future<void>& task : tasks)
        task.get();
    return map;
}

void edge_to_idx_map_t::append(FaceEdge e, std::uint32_t value) {
    KESTEL_ASSERT_MSG(e.from < row_count, "from:" << e.from << "rows:" << row_count);
    sub_tables[e.to & 7u][e.from].emplace_back(e.to, value);
}

std::optional<std::uint32_t> edge_to_idx_map_t::find(FaceEdge e) const {
    if (e.from >= row_count)
        return std::nullopt;
    for (entry_t const& entry : sub_tables[e.to & 7u][e.from])
        if (entry.first == e.to)
            return entry.second;
    return std::nullopt;
}

// ---- FaceMesh::Make

namespace {

using edge_triple_t = std::array<FaceEdge, 3>;

std::uint32_t largest_vertex_index(std::vector<Face> const& faces) {
    std::uint32_t m = 0;
    for (Face const& f : faces)
        m = std::max({m, f.a, f.b, f.c});
    return m;
}

// The three directed edges of each face, sorted ascending (not in winding order).
std::vector<edge_triple_t> sorted_face_edges(std::vector<Face> const& faces) {
    std::vector<edge_triple_t> triples(faces.size());
    util::par_for(0, faces.size(), [&](unsigned long i) {
        Face const& f = faces[i];
        edge_triple_t t{FaceEdge{f.a, f.b}, FaceEdge{f.b, f.c}, FaceEdge{f.c, f.a}};
        std::sort(t.begin(), t.end());
        triples[i] = t;
    });
    return triples;
}

// Directed edge -> face index, in face order, so the first pair of an edge used by several faces
// holds the lowest face index.
edge_to_idx_map_t make_face_map(std::vector<edge_triple_t> const& triples, std::uint64_t rows) {
    edge_to_idx_map_t map = edge_to_idx_map_t::make_empty(rows);
    for (std::size_t i = 0; i < triples.size(); ++i)
        for (FaceEdge const& e : triples[i])
            map.append(e, static_cast<std::uint32_t>(i));
    return map;
}

// All 3F edges, sorted; an edge used by several faces stays repeated.
std::vector<FaceEdge> sorted_real_edges(std::vector<edge_triple_t> const& triples) {
    std::vector<FaceEdge> real;
    real.reserve(triples.size() * 3);
    for (edge_triple_t const& t : triples)
        real.insert(real.end(), t.begin(), t.end());
    std::sort(real.begin(), real.end());
    return real;
}

// The reverses of the real edges that are no real edge themselves: the border twins. Multiset
// difference, so an edge used twice whose reverse is unused gets two twins.
std::vector<FaceEdge> sorted_virtual_edges(std::vector<FaceEdge> const& real) {
    std::vector<FaceEdge> reverses;
    reverses.reserve(real.size());
    for (FaceEdge const& e : real)
        reverses.push_back(reversed(e));
    std::sort(reverses.begin(), reverses.end());
    std::vector<FaceEdge> twins;
    std::set_difference(reverses.begin(), reverses.end(), real.begin(), real.end(), std::back_inserter(twins));
    return twins;
}

}  // namespace

FaceMesh FaceMesh::Make(std::vector<Face> const& faces) {
    std::uint32_t const max_vertex = largest_vertex_index(faces);
    std::uint64_t const map_rows = std::uint64_t{max_vertex} + 2;
    std::size_t const vertex_rows = std::size_t{max_vertex} + 1;

    std::vector<edge_triple_t> const triples = sorted_face_edges(faces);
    edge_to_idx_map_t const face_map = make_face_map(triples, map_rows);
    std::vector<FaceEdge> real = sorted_real_edges(triples);
    std::vector<FaceEdge> const twins = sorted_virtual_edges(real);

    FaceMesh mesh;
    mesh.edges_.reserve(real.size() + twins.size());
    std::merge(real.begin(), real.end(), twins.begin(), twins.end(), std::back_inserter(mesh.edges_));
    mesh.edge_to_idx_ = edge_to_idx_map_t::make_from_sorted(mesh.edges_, map_rows);
    std::size_t const num_edges = mesh.edges_.size();

    mesh.edge_faces_.resize(num_edges);
    util::par_for(0, num_edges, [&](unsigned long e) { mesh.edge_faces_[e] = face_map.find(mesh.edges_[e]); });

    std::vector<char> is_twin(num_edges, 0);  // char, not bool: the parts write neighbouring slots
    util::par_for(0, num_edges, [&](unsigned long e) {
        is_twin[e] = std::binary_search(twins.begin(), twins.end(), mesh.edges_[e]) ? 1 : 0;
    });

    mesh.vertex_out_edges_.resize(vertex_rows);
    mesh.vertex_in_edges_.resize(vertex_rows);
    for (std::size_t e = 0; e < num_edges; ++e) {
        mesh.vertex_out_edges_[mesh.edges_[e].from].push_back(static_cast<std::uint32_t>(e));
        mesh.vertex_in_edges_[mesh.edges_[e].to].push_back(static_cast<std::uint32_t>(e));
    }

    // Around the faces: the edge u->v of face f continues with the first real edge leaving v that f
    // owns. Repeated real edges are visited once (their copies share one lookup result), so every
    // next slot has one writer. The previous links are then set in ascending edge order on this
    // thread: only a face with a repeated corner can make two edges point at one next edge, and then
    // the higher edge index wins, whatever the thread timing.
    mesh.next_edge_.assign(num_edges, unlinked);
    mesh.prev_edge_.assign(num_edges, unlinked);
    real.erase(std::unique(real.begin(), real.end()), real.end());
    util::par_for(0, real.size(), [&](unsigned long r) {
        FaceEdge const g = real[r];
        std::optional<std::uint32_t> const f = face_map.find(g);
        std::uint32_t const o = mesh.edge_to_idx_.at(g);
        for (std::uint32_t const n : mesh.vertex_out_edges_[g.to]) {
            if (!is_twin[n] && mesh.edge_faces_[n] == f) {
                mesh.next_edge_[o] = n;
                break;
            }
        }
    });
    for (std::size_t o = 0; o < num_edges; ++o)
        if (!is_twin[o] && mesh.next_edge_[o] != unlinked)
            mesh.prev_edge_[mesh.next_edge_[o]] = static_cast<std::uint32_t>(o);

    // Along the borders: the twin a->b continues with a twin leaving b that nothing continues into
    // yet. Where parts of the mesh touch only at b there are several; the one whose reverse lies in
    // another face than the reverse of a->b is preferred (first such candidate if it is the first
    // kept, else the last such: the choice of the two-ended partition), so the loop crosses over to
    // the other part and touching borders form one loop that passes b twice.
    auto const reverse_face = [&mesh](FaceEdge e) -> std::optional<std::uint32_t> {
        std::optional<std::uint32_t> const idx = mesh.edge_to_idx_.find(reversed(e));
        return idx ? mesh.edge_faces_[*idx] : std::nullopt;
    };
    for (FaceEdge const& e : twins) {
        std::uint32_t const i = mesh.edge_to_idx_.at(e);
        vertex_row_t const& candidates = mesh.vertex_out_edges_[e.to];
        if (candidates.empty())  // cannot happen: the reverse of a twin is a real edge leaving e.to
            continue;
        std::uint32_t choice = candidates.front();
        if (candidates.size() > 1) {
            vertex_row_t kept;
            for (std::uint32_t const c : candidates)
                if (mesh.prev_edge_[c] == unlinked)
                    kept.push_back(c);
            if (!kept.empty()) {
                std::optional<std::uint32_t> const own = reverse_face(e);
                auto const turns = [&](std::uint32_t c) { return reverse_face(mesh.edges_[c]) != own; };
                auto const last_turning = std::find_if(kept.rbegin(), kept.rend(), turns);
                choice = turns(kept.front()) || last_turning == kept.rend() ? kept.front() : *last_turning;
            }
        }
        mesh.next_edge_[i] = choice;
        mesh.prev_edge_[choice] = i;
    }
    return mesh;
}

// ---- queries

std::uint32_t FaceMesh::checked_edge_index(FaceEdge edge) const {
    std::optional<std::uint32_t> const idx = edge_to_idx_.find(edge);
    KESTEL_ASSERT_MSG(idx.has_value(), "edge not in mesh:" << edge.from << edge.to);
    return *idx;
}

bool FaceMesh::edge_is_open(FaceEdge edge) const { return !edge_faces_[checked_edge_index(edge)].has_value(); }

std::optional<Face> FaceMesh::edge_face(std::vector<Face> const& faces, FaceEdge edge) const {
    std::optional<std::uint32_t> const f = edge_faces_[checked_edge_index(edge)];
    if (!f)
        return std::nullopt;
    KESTEL_ASSERT_MSG(*f < faces.size(), "face:" << *f << "faces:" << faces.size());
    return faces[*f];
}

FaceMesh::vertex_row_t FaceMesh::faces_around_vertex(std::uint32_t v) const {
    if (v >= vertex_out_edges_.size())
        throw std::out_of_range("vector");
    vertex_row_t edges = vertex_out_edges_[v];
    edges.insert(edges.end(), vertex_in_edges_[v].begin(), vertex_in_edges_[v].end());
    edges.erase(std::remove_if(edges.begin(), edges.end(), [this](std::uint32_t e) { return !edge_faces_[e]; }),
                edges.end());
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    vertex_row_t faces;
    for (std::uint32_t const e : edges)
        faces.push_back(*edge_faces_[e]);
    return faces;
}

std::vector<std::vector<FaceEdge>> FaceMesh::GetBorderRings(face_edge_set_t& border_edges) const {
    std::vector<std::vector<FaceEdge>> rings;
    while (!border_edges.empty()) {
        FaceEdge const start = *border_edges.begin();
        std::vector<FaceEdge> ring{start};
        face_edge_set_t visited(16);
        visited.insert(start);
        while (true) {
            std::optional<std::uint32_t> const idx = edge_to_idx_.find(ring.back());
            if (!idx || next_edge_[*idx] == unlinked) {  // not an edge of this mesh, or a partial spot
                LOG_W << "Weird ring";
                break;
            }
            FaceEdge const next = edges_[next_edge_[*idx]];
            if (next == start)
                break;
            if (!visited.insert(next).second) {
                LOG_W << "Weird ring";
                break;
            }
            ring.push_back(next);
        }
        for (FaceEdge const& e : ring)
            border_edges.erase(e);
        rings.push_back(std::move(ring));
    }
    return rings;
}

}  // namespace math
