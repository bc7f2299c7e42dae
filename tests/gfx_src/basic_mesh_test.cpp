/*
 * Feeds hand-written vertex and face lists to the mesh functions and compares the results with
 * lists worked out by hand, so both the content and the order of each output are pinned. The tests
 * start with welding equal positions into shared vertices, go on to the clean-up of collapsed,
 * repeated and back-to-back faces, and end with counting repeated edges. Every test builds its own
 * input. Where a table of cases runs in double precision, the same cases are narrowed to float and
 * must give the same faces.
 */
#include "gfx_src/basic_mesh.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

using math::Face;
using v3 = math::Vec3<double>;
using faces_t = std::vector<Face>;

// The first use: a triangle soup becomes an indexed mesh in which shared corners are one vertex.
TEST(BasicMesh, TrianglesShareTheirCornersAfterConversion) {
    gfx::BasicMesh const mesh = gfx::TrianglesToBasicMesh({
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},  // the first again
    });
    // Welded vertices come out sorted by x, then y, then z, so (0, 1, 0) gets index 1 and (1, 0,
    // 0) index 2, and the first triangle becomes (0, 2, 1). The repeated third triangle leaves no
    // second face, whereas welding alone keeps repeats.
    EXPECT_EQ(mesh.vertices, (std::vector<v3>{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}));
    EXPECT_EQ(mesh.faces, (faces_t{{0, 2, 1}, {1, 2, 3}}));
}

TEST(BasicMesh, WeldingMergesExactlyEqualVertices) {
    struct case_t {
        char const* name;
        std::vector<v3> vertices;
        faces_t faces;
        std::vector<v3> welded_vertices;
        faces_t welded_faces;
    };
    // Merging renumbers the corners and then rotates each face to start at its smallest index: (3,
    // 4, 5) in the first case maps to (2, 3, 1) and is stored as (1, 2, 3), with its winding kept.
    // Without a repeated vertex, neither sorting nor rotation takes place.
    case_t const cases[] = {
        {"shared edge listed twice",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
         {{0, 1, 2}, {3, 4, 5}},
         {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}},
         {{0, 2, 1}, {1, 2, 3}}},
        {"nothing repeated: unchanged, unsorted faces kept",
         {{1, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
         {{2, 0, 3}, {1, 2, 3}},
         {{1, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
         {{2, 0, 3}, {1, 2, 3}}},
        {"face collapsing onto a merged vertex dropped",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}},
         {{0, 1, 2}, {0, 1, 3}},
         {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
         {{0, 2, 1}}},
        {"repeated faces stay",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
         {{0, 1, 2}, {3, 4, 5}},
         {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
         {{0, 2, 1}, {0, 2, 1}}},
        {"both zeros are one position",
         {{0, 0, 0}, {-0.0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
         {{1, 2, 3}},
         {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
         {{0, 2, 1}}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        gfx::BasicMesh const d = gfx::WeldVerticesDouble(c.vertices, c.faces);
        EXPECT_EQ(d.vertices, c.welded_vertices);
        EXPECT_EQ(d.faces, c.welded_faces);

        std::vector<math::Vec3<float>> fv;
        for (v3 const& p : c.vertices) fv.push_back({float(p.x), float(p.y), float(p.z)});
        gfx::BasicMeshF const f = gfx::WeldVerticesFloat(fv, c.faces);
        EXPECT_EQ(f.faces, c.welded_faces);
        EXPECT_EQ(f.vertices.size(), c.welded_vertices.size());
    }
}

TEST(BasicMesh, FaceIndexPastTheVerticesIsRejected) {
    test::LogCapture log;
    // Index 2 is the first one past two vertices. The two are equal, so this input also has
    // something to merge.
    EXPECT_THROW(gfx::WeldVerticesDouble({{0, 0, 0}, {0, 0, 0}}, {{0, 1, 2}}), util::exception);
    EXPECT_THROW(gfx::RemoveCollapsedFaces({{0, 1, 5}}, {{0, 0, 0}, {1, 0, 0}}), util::exception);
}

// Survivors keep their input order and rotation, hence (2, 1, 0) is expected as given.
TEST(BasicMesh, CollapsedFacesGoInOrder) {
    std::vector<v3> const v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {2, 0, 0}};
    // (0, 1, 3) has two corners at one point; (0, 1, 4) is flat but has three distinct points.
    EXPECT_EQ(gfx::RemoveCollapsedFaces({{2, 1, 0}, {0, 1, 3}, {0, 1, 4}, {1, 1, 2}}, v), (faces_t{{2, 1, 0}, {0, 1, 4}}));
}

TEST(BasicMesh, CanonicalOrderRotatesSortsAndDropsRepeats) {
    // The first, second and last faces all rotate to (0, 1, 2), so one of them remains. Rotation
    // cannot turn a face over, so opposite windings would stay distinct.
    EXPECT_EQ(gfx::CanonicalSortUnique({{2, 0, 1}, {1, 2, 0}, {3, 1, 2}, {0, 1, 2}}), (faces_t{{0, 1, 2}, {1, 2, 3}}));
}

// Faces (0, 1, 2) and (0, 2, 1) over different corners.
TEST(BasicMesh, FacesOfOppositeWindingKeepOne) {
    struct case_t {
        char const* name;
        std::vector<v3> vertices;
        faces_t kept;
    };
    // Up means a positive z in the normal. In the vertical case both normals have z = 0, and (0,
    // 2, 1) wins as the larger index triple.
    case_t const cases[] = {
        {"(0, 1, 2) looks up", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}},
        {"(0, 2, 1) looks up", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 2, 1}}},
        {"vertical: neither looks up, the larger stays", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 2, 1}}},
        {"both flat: the smaller stays", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}}},
        {"two corners at one point: both go", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        // The second face, (1, 2, 0), is (0, 1, 2) before rotation, so the pair is recognised only
        // once both are in canonical form.
        EXPECT_EQ(gfx::ResolveDoubleSidedFaces(c.vertices, {{0, 2, 1}, {1, 2, 0}}), c.kept);
        std::vector<math::Vec3<float>> fv;
        for (v3 const& p : c.vertices) fv.push_back({float(p.x), float(p.y), float(p.z)});
        EXPECT_EQ(gfx::ResolveDoubleSidedFaces(fv, {{0, 2, 1}, {1, 2, 0}}), c.kept) << "single precision";
    }
}

TEST(BasicMesh, ResolvingLeavesTheOtherFacesCanonicalAndSorted) {
    std::vector<v3> const v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    // Only (0, 1, 2) and (0, 2, 1) oppose each other here; (3, 2, 1) has no partner and is merely
    // rotated to (1, 3, 2).
    EXPECT_EQ(gfx::ResolveDoubleSidedFaces(v, {{3, 2, 1}, {2, 0, 1}, {1, 0, 2}}), (faces_t{{0, 1, 2}, {1, 3, 2}}));
}

TEST(BasicMesh, DuplicateDirectedEdgesAreCountedOncePerEdge) {
    EXPECT_EQ(gfx::CountDuplicateDirectedEdges({{0, 1, 2}, {0, 1, 3}}), 1u);
    EXPECT_EQ(gfx::CountDuplicateDirectedEdges({{0, 1, 2}, {1, 0, 3}}), 0u);
    // Three directed edges occur three times each, and the result is 3 rather than the 6 surplus
    // occurrences.
    EXPECT_EQ(gfx::CountDuplicateDirectedEdges({{0, 1, 2}, {0, 1, 2}, {0, 1, 2}}), 3u);
}

}  // namespace
