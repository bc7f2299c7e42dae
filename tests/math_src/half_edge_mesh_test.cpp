/*
 * Feeds vertex and face lists to HalfEdgeMesh::Initialize and compares the tables it fills.
 * Initialize welds vertices at one position, rotates faces to start at their lowest index, drops
 * degenerate and repeated faces, keeps one of a double-sided pair and sorts what is left.
 * Half-edges are numbered three to a face in that final order, so expected indices refer to the
 * cleaned faces, not to the input. Random grids are checked against a brute-force search over the
 * faces.
 */
#include "math_src/half_edge_mesh.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "math_src/mesh_test_meshes.h"
#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

using math::Face;
using math::Halfedge;
using math::HalfEdgeMesh;
using V3d = math::Vec3<double>;
using faces_t = std::vector<Face>;

TEST(HalfEdgeMesh, SingleTriangleIsAllBorder) {
    HalfEdgeMesh mesh;
    // The face goes in as {1, 2, 0} and comes out as {0, 1, 2}: rotation keeps the winding, so the
    // half-edges still run 0->1, 1->2, 2->0.
    mesh.Initialize({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 0}});
    EXPECT_EQ(mesh.faces(), (faces_t{{0, 1, 2}}));
    EXPECT_EQ(mesh.halfedges(), (std::vector<Halfedge>{{.vertex = 0, .face = 0, .next = 1},
                                                       {.vertex = 1, .face = 0, .next = 2},
                                                       {.vertex = 2, .face = 0, .next = 0}}));
    EXPECT_EQ(mesh.border_halfedges(), (std::vector<std::uint32_t>{0, 1, 2}));
    // The entry for a face is the last of its three half-edges, here 2, not the first.
    EXPECT_EQ(mesh.fidx_to_eidx(), (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(mesh.vidx_to_faceidxs(), (std::vector<std::vector<std::uint32_t>>{{0}, {0}, {0}}));
    EXPECT_EQ(mesh.vidx_to_adjvidxs(), (std::vector<std::vector<std::uint32_t>>{{1, 2}, {0, 2}, {0, 1}}));
}

TEST(HalfEdgeMesh, CopiesOfOnePositionAreWelded) {
    HalfEdgeMesh mesh;
    // Vertex 3 repeats vertex 1: the two faces share an edge only after welding.
    mesh.Initialize({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}, {3, 4, 2}});
    // Welding leaves the vertices sorted by position, so old indices 0, 1, 2, 3, 4 become 0, 2, 1,
    // 2, 3. Face {3, 4, 2} turns into {2, 3, 1} and is then rotated to {1, 2, 3}. Callers must not
    // use their old vertex indices after a weld.
    EXPECT_EQ(mesh.vertices(), (std::vector<V3d>{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}));
    EXPECT_EQ(mesh.faces(), (faces_t{{0, 2, 1}, {1, 2, 3}}));
    EXPECT_EQ(mesh.halfedges()[1].opposite, 3u);  // 2->1 of the first face, 1->2 of the second
    EXPECT_EQ(mesh.halfedges()[3].opposite, 1u);
    EXPECT_EQ(mesh.border_halfedges().size(), 4u);
}

TEST(HalfEdgeMesh, VertexOrderStaysWithoutDuplicates) {
    std::vector<V3d> const vertices{{1, 0, 0}, {0, 0, 0}, {0, 1, 0}};
    HalfEdgeMesh mesh;
    mesh.Initialize(vertices, {{1, 0, 2}});
    // With nothing to weld the vertices are not sorted, although (1, 0, 0) comes before (0, 0, 0),
    // so the caller's indices stay valid.
    EXPECT_EQ(mesh.vertices(), vertices);
    EXPECT_EQ(mesh.faces(), (faces_t{{0, 2, 1}}));
}

// Of a face and its reverse, the one facing up stays; a flat pair keeps the reversed face, and a
// degenerate pair keeps the first.
TEST(HalfEdgeMesh, DoubleSidedPairKeepsTheUpwardFace) {
    struct case_t {
        char const* name;
        std::vector<V3d> vertices;
        Face kept;
    };
    // The z part of the normal of {0, 1, 2} decides. It is +1 in the first case and -1 in the
    // second, where the reverse faces up. The vertical triangle has the normal (0, -1, 0), so z is
    // 0 and the reverse is kept. Collinear points give a zero normal and the first face stays.
    case_t const cases[] = {
        {"normal +z", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}},
        {"normal -z", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 2, 1}},
        {"vertical", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 1}},
        {"collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2}},
    };
    for (case_t const& c : cases) {
        HalfEdgeMesh mesh;
        mesh.Initialize(c.vertices, {{0, 1, 2}, {0, 2, 1}});
        EXPECT_EQ(mesh.faces(), (faces_t{c.kept})) << c.name;
    }
}

TEST(HalfEdgeMesh, DegenerateAndRepeatedFacesAreDropped) {
    struct case_t {
        char const* name;
        std::vector<V3d> vertices;
        faces_t faces;
        faces_t want;
    };
    std::vector<V3d> const square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Rotating to the lowest index makes {1, 2, 0} equal to {0, 1, 2}, which exposes the repeat.
    // In the clean square {2, 3, 0} becomes {0, 2, 3} and sorts after {0, 1, 2}, so the faces
    // change places.
    case_t const cases[] = {
        {"corners 1 and 2 at one position", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {{0, 1, 2}}, {}},
        {"one face in two rotations", square, {{0, 1, 2}, {1, 2, 0}}, {{0, 1, 2}}},
        {"repeated index", square, {{0, 0, 1}, {0, 1, 2}}, {{0, 1, 2}}},
        {"clean square", square, {{2, 3, 0}, {0, 1, 2}}, {{0, 1, 2}, {0, 2, 3}}},
    };
    for (case_t const& c : cases) {
        HalfEdgeMesh mesh;
        mesh.Initialize(c.vertices, c.faces);
        EXPECT_EQ(mesh.faces(), c.want) << c.name;
        EXPECT_EQ(mesh.halfedges().size(), c.want.size() * 3) << c.name;
    }
}

TEST(HalfEdgeMesh, EdgeOfThreeFacesLinksItsFirstTwoAndWarns) {
    test::LogCapture log;
    HalfEdgeMesh mesh;
    mesh.Initialize({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}}, {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}});
    // Input face {1, 0, 3} is rotated to {0, 3, 1} and sorts last, so its edge 1->0 is half-edge
    // 8. Half-edges 0 and 3 are paired by order although both run 0->1, so on such an edge an
    // opposite need not run the other way.
    ASSERT_EQ(mesh.faces(), (faces_t{{0, 1, 2}, {0, 1, 4}, {0, 3, 1}}));
    // On the edge 0-1: half-edges 0 (0->1), 3 (0->1) and 8 (1->0), in that order.
    EXPECT_EQ(mesh.halfedges()[0].opposite, 3u);
    EXPECT_EQ(mesh.halfedges()[3].opposite, 0u);
    EXPECT_EQ(mesh.halfedges()[8].opposite, Halfedge::none);

    EXPECT_EQ(log.lines_with("(w) [ insane_count == 0 ] Num weird edges 1  [/half_edge_mesh_init.cpp:").size(), 1u)
        << log.text();
    EXPECT_EQ(log.lines_with("(w) Weird faces before clean 1  [/half_edge_mesh.cpp:").size(), 1u) << log.text();
    // The count is still 1 after cleaning: the edge is reported, but none of its three faces is
    // removed.
    EXPECT_EQ(log.lines_with("(w) Weird faces after clean 1  [").size(), 1u) << log.text();
}

// Over clean terrain grids with holes: links are symmetric and run along one edge the other way,
// the tables agree with the faces, and nothing is logged.
TEST(HalfEdgeMesh, GridsLinkEveryInnerEdgeSilently) {
    std::mt19937 rng(99);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::uint32_t const w = 3 + round, h = 4;
        std::vector<V3d> vertices;
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                vertices.push_back({double(x), double(y), 0.1 * x * y});
        faces_t const faces = test::grid(w, h, rng, 0.2);
        test::LogCapture log;
        HalfEdgeMesh mesh;
        mesh.Initialize(vertices, faces);
        EXPECT_EQ(log.text(), "");
        ASSERT_EQ(mesh.faces().size(), faces.size());

        std::vector<Halfedge> const& he = mesh.halfedges();
        std::size_t border = 0;
        for (std::uint32_t i = 0; i < he.size(); ++i) {
            EXPECT_EQ(he[i].face, i / 3);
            EXPECT_EQ(he[he[he[i].next].next].next, i);
            // Must come before the lookup below, because none is a marker and not an index into
            // the half-edges.
            if (he[i].opposite == Halfedge::none) {
                ++border;
                continue;
            }
            Halfedge const& o = he[he[i].opposite];
            EXPECT_EQ(o.opposite, i);
            // The opposite starts where this half-edge ends, and the check after it shows that it
            // ends where this one starts.
            EXPECT_EQ(o.vertex, he[he[i].next].vertex);
            EXPECT_EQ(he[o.next].vertex, he[i].vertex);
        }
        EXPECT_EQ(border, mesh.border_halfedges().size());

        for (std::uint32_t v = 0; v < vertices.size(); ++v) {
            std::set<std::uint32_t> want_faces, want_adjacent;
            for (std::uint32_t f = 0; f < mesh.faces().size(); ++f) {
                Face const& face = mesh.faces()[f];
                if (face.a == v || face.b == v || face.c == v) {
                    want_faces.insert(f);
                    for (std::uint32_t const u : {face.a, face.b, face.c})
                        if (u != v)
                            want_adjacent.insert(u);
                }
            }
            // The sets are ascending without repeats, so the table rows must be too. A vertex that
            // lost its faces to holes still needs a row, which has to be empty.
            EXPECT_EQ(mesh.vidx_to_faceidxs()[v], std::vector<std::uint32_t>(want_faces.begin(), want_faces.end()));
            EXPECT_EQ(mesh.vidx_to_adjvidxs()[v], std::vector<std::uint32_t>(want_adjacent.begin(), want_adjacent.end()));
        }
    }
}

TEST(HalfEdgeMesh, FaceIndexBeyondTheVerticesIsAnAssertion) {
    test::LogCapture log;
    HalfEdgeMesh mesh;
    // Three vertices allow indices 0 to 2, so 3 is the first one out of range.
    EXPECT_THROW(mesh.Initialize({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 3}}), util::exception);
}

}  // namespace
