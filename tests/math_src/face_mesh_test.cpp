/*
 * Builds a FaceMesh from small face lists with known answers, then from random grids and soups,
 * and finally checks the mesh diagnostics. Make stores the directed edges sorted and adds a
 * faceless reverse twin where a side has just one face; next_edge links them into loops around
 * faces or along the border. An edge's position in edges() also indexes next_edge, prev_edge and
 * owner_faces. Ring tests collect the open edges in a set and pass it to GetBorderRings, which
 * removes them, so the set's size must be read before that call.
 */
#include "math_src/face_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

#include "math_src/face_mesh_alg.h"
#include "math_src/mesh_test_meshes.h"
#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

using math::Face;
using math::FaceEdge;
using math::FaceMesh;

FaceEdge edge_at(FaceMesh const& mesh, std::uint32_t index) { return mesh.edges()[index]; }

// The edge must be in the mesh and have a continuation: value() throws on an empty optional, and
// edge_at does not check its index, so the unlinked marker must not reach it.
FaceEdge next_of(FaceMesh const& mesh, FaceEdge e) {
    std::uint32_t const next = mesh.next_edge()[mesh.edge_index(e).value()];
    return edge_at(mesh, next);
}

math::face_edge_set_t open_edges(FaceMesh const& mesh) {
    math::face_edge_set_t set;
    for (FaceEdge const& e : mesh.edges())
        if (mesh.edge_is_open(e))
            set.insert(e);
    return set;
}

// A lone triangle, as the lake code sees it: three edges with faces, three border twins, and one
// shore ring running against the face's winding.
TEST(FaceMesh, SingleTriangleHasOneBorderLoopOfThree) {
    std::vector<Face> const faces{{0, 1, 2}};
    FaceMesh const mesh = FaceMesh::Make(faces);

    EXPECT_EQ(mesh.edges(), (std::vector<FaceEdge>{{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}}));
    for (FaceEdge const e : {FaceEdge{0, 1}, FaceEdge{1, 2}, FaceEdge{2, 0}}) {
        EXPECT_FALSE(mesh.edge_is_open(e));
        EXPECT_EQ(mesh.edge_face(faces, e), (Face{0, 1, 2}));
    }
    for (FaceEdge const e : {FaceEdge{1, 0}, FaceEdge{2, 1}, FaceEdge{0, 2}}) {
        EXPECT_TRUE(mesh.edge_is_open(e));
        EXPECT_EQ(mesh.edge_face(faces, e), std::nullopt);
    }
    EXPECT_EQ(next_of(mesh, {0, 1}), (FaceEdge{1, 2}));
    EXPECT_EQ(next_of(mesh, {1, 0}), (FaceEdge{0, 2}));
    EXPECT_EQ(next_of(mesh, {0, 2}), (FaceEdge{2, 1}));
    EXPECT_EQ(next_of(mesh, {2, 1}), (FaceEdge{1, 0}));
    // The single face appears twice in the row of vertex 0, where two of its sides meet, so a
    // caller wanting distinct faces has to drop repeats.
    EXPECT_EQ(mesh.faces_around_vertex(0), (FaceMesh::vertex_row_t{0, 0}));

    math::face_edge_set_t border = open_edges(mesh);
    std::vector<std::vector<FaceEdge>> const rings = mesh.GetBorderRings(border);
    // The call drains the set it is given; a second call with the same set would have no edges
    // left to follow.
    EXPECT_TRUE(border.empty());
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].size(), 3u);
}

TEST(FaceMesh, TrianglesSharingAnEdgeHaveOneLoopOfFour) {
    std::vector<Face> const faces{{0, 1, 2}, {2, 1, 3}};
    FaceMesh const mesh = FaceMesh::Make(faces);
    // Two faces bring 6 directed edges. The shared side already has both directions, 1->2 and
    // 2->1, so just the 4 outer sides need a twin: 6 + 4 = 10.
    EXPECT_EQ(mesh.edges().size(), 10u);
    EXPECT_FALSE(mesh.edge_is_open({1, 2}));
    EXPECT_FALSE(mesh.edge_is_open({2, 1}));
    EXPECT_EQ(mesh.edge_face(faces, {2, 1}), (Face{2, 1, 3}));

    math::face_edge_set_t border = open_edges(mesh);
    EXPECT_EQ(border.size(), 4u);
    std::vector<std::vector<FaceEdge>> const rings = mesh.GetBorderRings(border);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].size(), 4u);
}

TEST(FaceMesh, ClosedSolidHasNoBorder) {
    std::vector<Face> const faces = test::tetrahedron();
    FaceMesh const mesh = FaceMesh::Make(faces);
    EXPECT_EQ(mesh.edges().size(), 12u);
    for (FaceEdge const& e : mesh.edges()) {
        EXPECT_FALSE(mesh.edge_is_open(e));
        EXPECT_EQ(next_of(mesh, next_of(mesh, next_of(mesh, e))), e);  // around its face
    }
}

// Two triangles touching at one corner: their borders form one loop that passes vertex 0 twice,
// crossing over to the other triangle there.
TEST(FaceMesh, LoopThroughATouchingVertexFollowsTheFaceItCameFrom) {
    std::vector<Face> const faces{{0, 1, 2}, {0, 3, 4}};
    FaceMesh const mesh = FaceMesh::Make(faces);
    // Two border edges leave vertex 0: 0->2 and 0->4. Taking 0->4 after 1->0 gives the loop 1->0,
    // 0->4, 4->3, 3->0, 0->2, 2->1, which is six edges. Taking 0->2 there would instead close a
    // ring of three around the first triangle.
    EXPECT_EQ(next_of(mesh, {1, 0}), (FaceEdge{0, 4}));
    EXPECT_EQ(next_of(mesh, {3, 0}), (FaceEdge{0, 2}));

    math::face_edge_set_t border = open_edges(mesh);
    std::vector<std::vector<FaceEdge>> const rings = mesh.GetBorderRings(border);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].size(), 6u);
    EXPECT_EQ(std::count_if(rings[0].begin(), rings[0].end(), [](FaceEdge e) { return e.to == 0; }), 2);
}

TEST(FaceMesh, EmptyFaceListGivesOneEmptyVertexRow) {
    FaceMesh const mesh = FaceMesh::Make({});
    EXPECT_TRUE(mesh.edges().empty());
    // Row 0 exists even without faces, so asking for vertex 0 gives an empty result here, not an
    // exception.
    ASSERT_EQ(mesh.vertex_out_edges().size(), 1u);
    EXPECT_TRUE(mesh.vertex_out_edges()[0].empty());
    EXPECT_TRUE(mesh.faces_around_vertex(0).empty());
    math::face_edge_set_t border;
    EXPECT_TRUE(mesh.GetBorderRings(border).empty());
}

TEST(FaceMesh, QueriesOutsideTheMeshFailCleanly) {
    std::vector<Face> const faces{{0, 1, 5}};
    FaceMesh const mesh = FaceMesh::Make(faces);
    EXPECT_EQ(mesh.vertex_out_edges().size(), 6u);  // sparse: rows up to the largest index
    // No face uses vertex 3, but it lies below the largest index, so its row exists and is empty.
    // Index 6 is the first past the rows.
    EXPECT_TRUE(mesh.faces_around_vertex(3).empty());
    try {
        mesh.faces_around_vertex(6);
        ADD_FAILURE() << "no exception";
    } catch (std::out_of_range const& e) {
        EXPECT_STREQ(e.what(), "vector");
    }
    test::LogCapture log;
    EXPECT_THROW((void)mesh.edge_is_open({0, 2}), util::exception);  // not an edge of the mesh
    EXPECT_THROW((void)mesh.edge_is_open({9, 0}), util::exception);  // beyond the rows
}

// Faces glued with one directed edge in common: both copies of the edge report the lower face, the
// second copy stays unlinked, and the rest of the structure is still built.
TEST(FaceMesh, RepeatedDirectedEdgeLeavesAPartialStructure) {
    std::vector<Face> const faces{{0, 1, 2}, {0, 1, 3}};
    FaceMesh const mesh = FaceMesh::Make(faces);
    // Sorting puts both copies at the front. These are assertions because the checks below read
    // the arrays at positions 0 and 1.
    ASSERT_EQ(edge_at(mesh, 0), (FaceEdge{0, 1}));
    ASSERT_EQ(edge_at(mesh, 1), (FaceEdge{0, 1}));
    EXPECT_EQ(mesh.edge_index({0, 1}), 0u);
    EXPECT_EQ(mesh.owner_faces()[0], 0u);
    EXPECT_EQ(mesh.owner_faces()[1], 0u);
    EXPECT_EQ(mesh.next_edge()[1], FaceMesh::unlinked);
    EXPECT_EQ(next_of(mesh, {1, 3}), (FaceEdge{3, 0}));
    // 3->0 closes face 1 and would lead into 0->1, but both copies of that edge are credited to
    // face 0, so the walk around face 1 stops here.
    EXPECT_EQ(mesh.next_edge()[mesh.edge_index({3, 0}).value()], FaceMesh::unlinked);
}

// The invariants the water and OBJ code rely on, over terrain grids with holes (so border loops
// touch at vertices), under sparse shuffled vertex numbers and shuffled face order.
TEST(FaceMesh, InvariantsHoldOnGridsWithHoles) {
    std::mt19937 rng(1404);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        std::uint32_t const w = 3 + round % 5, h = 2 + round % 4;
        std::vector<Face> const faces = test::scramble(test::grid(w, h, rng, round == 0 ? 0.0 : 0.3), rng, 3 * w * h);
        FaceMesh const mesh = FaceMesh::Make(faces);
        std::vector<FaceEdge> const& edges = mesh.edges();
        ASSERT_TRUE(std::is_sorted(edges.begin(), edges.end()));
        EXPECT_EQ(std::adjacent_find(edges.begin(), edges.end()), edges.end());

        std::size_t open = 0;
        for (std::uint32_t e = 0; e < edges.size(); ++e) {
            FaceEdge const edge = edges[e];
            ASSERT_TRUE(mesh.edge_index(math::reversed(edge)).has_value());
            std::uint32_t const next = mesh.next_edge()[e];
            // Stops the test on an unlinked entry, because the value is used as an index right
            // below.
            ASSERT_NE(next, FaceMesh::unlinked);
            EXPECT_EQ(mesh.prev_edge()[next], e);
            EXPECT_EQ(edges[next].from, edge.to);
            if (std::optional<std::uint32_t> const f = mesh.owner_faces()[e]) {
                Face const face = faces[*f];
                // Rotates the face so that it begins where the edge starts. Face (4, 7, 2) with
                // edge 7->2 becomes (7, 2, 4), so the edge must end at 2 and be followed by 2->4.
                Face const want = face.a == edge.from ? face : (face.b == edge.from ? Face{face.b, face.c, face.a} : Face{face.c, face.a, face.b});
                EXPECT_EQ(want.b, edge.to);
                EXPECT_EQ(edges[next], (FaceEdge{want.b, want.c}));
            } else {
                ++open;
                EXPECT_FALSE(mesh.owner_faces()[next].has_value());  // a loop stays on the border
            }
        }
        // Each face has three edges of its own and the rest are border twins; one lone triangle
        // gives 3 + 1 * 3 = 6.
        EXPECT_EQ(open + faces.size() * 3, edges.size());

        // Every face at a vertex comes twice.
        std::map<std::uint32_t, std::vector<std::uint32_t>> want_around;
        for (std::uint32_t f = 0; f < faces.size(); ++f)
            for (std::uint32_t const v : {faces[f].a, faces[f].b, faces[f].c})
                want_around[v].insert(want_around[v].end(), {f, f});
        for (auto& [v, want] : want_around) {
            FaceMesh::vertex_row_t const got = mesh.faces_around_vertex(v);
            std::vector<std::uint32_t> sorted(got.begin(), got.end());
            std::sort(sorted.begin(), sorted.end());
            std::sort(want.begin(), want.end());
            EXPECT_EQ(sorted, want) << "vertex " << v;
        }

        // The rings take every border edge once and close.
        test::LogCapture log;
        math::face_edge_set_t border = open_edges(mesh);
        std::size_t ring_edges = 0;
        for (std::vector<FaceEdge> const& ring : mesh.GetBorderRings(border)) {
            ring_edges += ring.size();
            EXPECT_EQ(next_of(mesh, ring.back()), ring.front());
        }
        EXPECT_EQ(ring_edges, open);
        EXPECT_EQ(log.text(), "");
    }
}

// Faces with a repeated corner make two edges continue into one: the structure stays partial but is
// the same on every build, whatever the threads' timing.
TEST(FaceMesh, SoupsWithSingularFacesBuildRepeatably) {
    std::mt19937 rng(5);
    std::vector<Face> faces = test::soup(40, 9, rng);
    // Read as a->b, b->c, c->a, face {0, 0, 1} contains 0->0 and {3, 3, 3} contains 3->3 three
    // times, so self-loops and repeated edges occur whatever the soup holds.
    faces.insert(faces.end(), {{0, 0, 1}, {1, 2, 2}, {3, 3, 3}, {2, 1, 1}});
    FaceMesh const first = FaceMesh::Make(faces);
    for (int round = 0; round < 4; ++round) {
        FaceMesh const again = FaceMesh::Make(faces);
        EXPECT_EQ(again.edges(), first.edges());
        EXPECT_EQ(again.next_edge(), first.next_edge());
        EXPECT_EQ(again.prev_edge(), first.prev_edge());
    }
}

TEST(FaceMesh, BorderSetWithAForeignEdgeEndsItsRing) {
    FaceMesh const mesh = FaceMesh::Make({{0, 1, 2}});
    // The mesh has vertices 0 to 2, so 7->8 is not in it. Unlike edge_is_open, GetBorderRings does
    // not throw for such an edge: it returns a ring of one and logs one warning.
    math::face_edge_set_t border{{7, 8}};
    test::LogCapture log;
    std::vector<std::vector<FaceEdge>> const rings = mesh.GetBorderRings(border);
    EXPECT_EQ(rings, (std::vector<std::vector<FaceEdge>>{{{7, 8}}}));
    EXPECT_EQ(log.lines_with("(w) Weird ring").size(), 1u);
}

TEST(EdgeToIdxMap, FirstStoredValueWinsAndMissingEdgesReadZero) {
    std::vector<FaceEdge> const sorted{{0, 1}, {0, 9}, {1, 0}, {1, 0}, {3, 17}};
    math::edge_to_idx_map_t const map = math::edge_to_idx_map_t::make_from_sorted(sorted);
    EXPECT_EQ(map.row_count, 19u);
    EXPECT_EQ(map.at({0, 1}), 0u);
    EXPECT_EQ(map.at({0, 9}), 1u);
    EXPECT_EQ(map.at({1, 0}), 2u);
    EXPECT_EQ(map.at({3, 17}), 4u);
    EXPECT_EQ(map.find({0, 2}), std::nullopt);
    // A missing edge reads 0, which is also the stored index of 0->1. Where the difference
    // matters, find() has to be used, as it gives nullopt.
    EXPECT_EQ(map.at({0, 2}), 0u);
    EXPECT_EQ(map.at({100, 2}), 0u);  // beyond the rows
    // Rows are counted by the from vertex. The largest is 3, so four rows are enough although 17
    // appears as a to vertex, and three are too few.
    EXPECT_EQ(math::edge_to_idx_map_t::make_from_sorted(sorted, 4).row_count, 4u);
    EXPECT_THROW(math::edge_to_idx_map_t::make_from_sorted(sorted, 3), util::exception);
}

// ---- diagnostics

std::vector<math::Vec3<double>> const unit_vertices{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};

TEST(MeshDiagnostics, CountsWhatIsWrong) {
    struct case_t {
        char const* name;
        std::vector<math::Vec3<double>> vertices;
        std::vector<Face> faces;
        math::MeshError want;
    };
    // Vertices 5 to 9 copy 0 to 4. Face {6, 7, 5} therefore has the positions of {1, 2, 0}, a
    // rotation of {0, 1, 2}, while its indices and edges are new.
    std::vector<math::Vec3<double>> twice = unit_vertices;
    twice.insert(twice.end(), unit_vertices.begin(), unit_vertices.end());
    // The face fields compare indices and the triangle fields compare positions, so coincident
    // corners under different indices make a singular triangle but no singular face. A pair of
    // opposite faces counts 2, one for each member. A triangle with two equal corners is a
    // rotation of its own reverse, so it counts as double-sided too. Vertices that no face uses
    // are no error.
    case_t const cases[] = {
        {"clean solid", unit_vertices, test::tetrahedron(), {}},
        {"double-sided", unit_vertices, {{0, 1, 2}, {0, 2, 1}},
         {.num_doublesided_faces_ = 2, .num_doublesided_triangles_ = 2}},
        {"repeated face", unit_vertices, {{0, 1, 2}, {1, 2, 0}},
         {.num_duplicate_edges_ = 3, .has_duplicate_faces_ = true, .has_duplicate_triangles_ = true}},
        {"singular face", unit_vertices, {{0, 0, 1}},
         {.num_singular_faces_ = 1, .num_singular_triangles_ = 1, .num_doublesided_triangles_ = 1}},
        {"shared directed edge", unit_vertices, {{0, 1, 2}, {0, 1, 3}}, {.num_duplicate_edges_ = 1}},
        {"repeated vertex", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 1, 2}}, {.has_duplicate_vertices_ = true}},
        {"repeated triangle by position", twice, {{0, 1, 2}, {6, 7, 5}},
         {.has_duplicate_triangles_ = true, .has_duplicate_vertices_ = true}},
        {"coincident corners", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {{0, 1, 2}},
         {.num_singular_triangles_ = 1, .num_doublesided_triangles_ = 1, .has_duplicate_vertices_ = true}},
    };
    for (case_t const& c : cases) {
        math::MeshError const got = math::impl_get_mesh_error(c.vertices, c.faces);
        EXPECT_EQ(got, c.want) << c.name;
        EXPECT_EQ(got.is_error(), c.want != math::MeshError{}) << c.name;
    }
}

TEST(MeshDiagnostics, LogsEveryNonzeroItemUnderTheTitle) {
    math::MeshError const err{.num_doublesided_faces_ = 2, .num_duplicate_edges_ = 3, .has_duplicate_faces_ = true};
    test::LogCapture log;
    err.to_logger("dst-rock.obj");
    std::vector<std::string> const lines = log.lines();
    // One title, three findings and a closing rule make five lines; fields at zero or false get
    // none. The count is asserted because the lines are indexed below.
    ASSERT_EQ(lines.size(), 5u) << log.text();
    EXPECT_NE(lines[0].find("(w) Mesh has error: dst-rock.obj  [/face_mesh_alg.cpp:"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("(w) .. num_doublesided_faces_: 2  ["), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("(w) .. num_duplicate_edges_: 3  ["), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("(w) .. has_duplicate_faces_: 1  ["), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find("(w) ------------------  ["), std::string::npos) << lines[4];
}

TEST(MeshDiagnostics, CleanMeshLogsNothing) {
    test::LogCapture log;
    // Without findings even the title and closing rule are left out, so to_logger may be called
    // without asking is_error first.
    math::impl_get_mesh_error(unit_vertices, test::tetrahedron()).to_logger("dst-clean.obj");
    EXPECT_EQ(log.text(), "");
}

}  // namespace
