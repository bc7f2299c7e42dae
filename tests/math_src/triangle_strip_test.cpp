#include "math_src/triangle_strip_generator.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "math_src/detail/triangle_strip_detail.h"
#include "math_src/mesh_test_meshes.h"
#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

using math::Face;
using faces_t = std::vector<Face>;
using strip_t = std::vector<std::uint32_t>;

// What GL draws from a strip, decoded independently of the code under test: triangle i is
// (s[i], s[i+1], s[i+2]), reversed on odd i; a triple with a repeated index draws nothing. Faces are
// compared as rotations, so each is brought to start with its smallest index.
faces_t drawn_faces(strip_t const& s) {
    faces_t out;
    for (std::size_t i = 0; i + 2 < s.size(); ++i) {
        std::uint32_t a = s[i], b = s[i + 1], c = s[i + 2];
        if (a == b || b == c || c == a)
            continue;
        if (i % 2 == 1)
            std::swap(a, c);
        Face f{a, b, c};
        while (!(f.a < f.b && f.a < f.c))
            f = {f.b, f.c, f.a};
        out.push_back(f);
    }
    std::sort(out.begin(), out.end());
    return out;
}

faces_t as_rotations(faces_t faces) {
    for (Face& f : faces)
        while (!(f.a < f.b && f.a < f.c))
            f = {f.b, f.c, f.a};
    std::sort(faces.begin(), faces.end());
    return faces;
}

// The strip of a drawable face list draws exactly those faces, from the stripifier, silently.
void expect_exact_strip(faces_t const& faces, char const* name) {
    test::LogCapture log;
    int builder = -1;
    strip_t const strip = math::FacesToTriangleStrip(faces, &builder);
    EXPECT_EQ(drawn_faces(strip), as_rotations(faces)) << name;
    EXPECT_EQ(builder, 0) << name;
    EXPECT_EQ(log.text(), "") << name;

    strip_t const own = math::detail::build_homebrewn_strip(faces);
    EXPECT_EQ(drawn_faces(own), as_rotations(faces)) << name << " (fallback builder)";
}

TEST(TriangleStrip, TwoTrianglesOverOneEdgeMakeOneStrip) {
    int builder = -1;
    strip_t const strip = math::FacesToTriangleStrip({{0, 1, 2}, {2, 1, 3}}, &builder);
    EXPECT_EQ(builder, 0);
    EXPECT_EQ(strip.size(), 4u);  // 0, 1, 2, 3 or an equivalent run
    EXPECT_EQ(drawn_faces(strip), as_rotations({{0, 1, 2}, {2, 1, 3}}));
}

TEST(TriangleStrip, SmallCasesDecodeExactly) {
    struct case_t {
        char const* name;
        faces_t faces;
    };
    case_t const cases[] = {
        {"empty", {}},
        {"one triangle", {{0, 1, 2}}},
        {"high indices", {{70000, 4000000000u, 12}}},
        {"shared edge", {{0, 1, 2}, {2, 1, 3}}},
        {"disjoint", {{0, 1, 2}, {3, 4, 5}}},
        {"touching at a vertex", {{0, 1, 2}, {0, 3, 4}}},
        {"repeated face", {{0, 1, 2}, {0, 1, 2}}},
        {"repeated face rotated", {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}}},
        {"double-sided", {{0, 1, 2}, {0, 2, 1}}},
        {"opposite windings glued", {{0, 1, 2}, {1, 0, 3}, {0, 1, 3}}},
        {"three faces on one edge", {{0, 1, 2}, {1, 0, 3}, {1, 0, 4}}},
        {"same directed edge twice", {{0, 1, 2}, {0, 1, 3}}},
        {"fan", {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 1}}},
        {"closed solid", test::tetrahedron()},
    };
    for (case_t const& c : cases)
        expect_exact_strip(c.faces, c.name);
}

// The property the mesh buffers rely on, over terrain grids with holes under sparse shuffled vertex
// numbers, and over random soups full of non-manifold, repeated and reversed faces.
TEST(TriangleStrip, RandomMeshesDecodeExactly) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::uint32_t const w = 2 + round % 9, h = 2 + (round * 7) % 11;
        expect_exact_strip(test::scramble(test::grid(w, h, rng, 0.05 * (round % 5)), rng, 100000), "grid");
        expect_exact_strip(test::soup(5 + 7 * round, 4 + round, rng), "soup");
    }
}

// A strip is worth building only when it is much shorter than the triangle list (3 indices per
// face). On a regular terrain grid, runs follow the rows, so little more than one index per face.
TEST(TriangleStrip, TerrainGridStripNeedsLittleMoreThanOneIndexPerFace) {
    std::mt19937 rng(7);
    faces_t const faces = test::scramble(test::grid(30, 30, rng, 0.0, false), rng, 900);
    int builder = -1;
    strip_t const strip = math::FacesToTriangleStrip(faces, &builder);
    EXPECT_EQ(builder, 0);
    EXPECT_LT(strip.size(), faces.size() * 23 / 20) << faces.size() << " faces";
}

TEST(TriangleStrip, FallbackJoinsDisjointRunsWithDegenerateTriangles) {
    // Both faces score 3; the lower-scoring end of the list, face 1, starts, and face 0 follows at an
    // odd position, reversed so that it is drawn in its own winding.
    EXPECT_EQ(math::detail::build_homebrewn_strip({{0, 1, 2}, {3, 4, 5}}), (strip_t{3, 4, 5, 5, 0, 0, 2, 1}));
}

// Scores 4, 5, 4: face 2 starts; no face continues it, so face 0 starts the next run at an odd
// position (reversed), and face 1 continues across 2->1.
TEST(TriangleStrip, FallbackRestartsAndThenGrowsAcrossASharedEdge) {
    EXPECT_EQ(math::detail::build_homebrewn_strip({{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}),
              (strip_t{2, 3, 4, 4, 0, 0, 2, 1, 3}));
}

TEST(TriangleStrip, DecodingSkipsJoinsAndReversesOddTriangles) {
    EXPECT_EQ(math::detail::decode_triangle_strip({3, 4, 5, 5, 0, 0, 2, 1}), (faces_t{{0, 1, 2}, {3, 4, 5}}));
    EXPECT_EQ(math::detail::decode_triangle_strip({0, 1, 2, 3}), (faces_t{{0, 1, 2}, {1, 3, 2}}));
    EXPECT_TRUE(math::detail::decode_triangle_strip({0, 1}).empty());
}

// A face with a repeated index cannot be drawn by any strip: both builders leave it out, the
// statistics are logged, and the shorter strip is used.
TEST(TriangleStrip, SingularFacesLogStatisticsAndKeepTheShorterStrip) {
    struct case_t {
        faces_t faces;
        char const* topology;
    };
    case_t const cases[] = {
        {{{0, 1, 2}, {3, 3, 4}}, "is_valid_topology 1 "},
        {{{0, 1, 2}, {0, 1, 3}, {4, 4, 5}}, "is_valid_topology 0 "},  // 0->1 twice
    };
    for (case_t const& c : cases) {
        test::LogCapture log;
        int builder = -1;
        strip_t const strip = math::FacesToTriangleStrip(c.faces, &builder);
        EXPECT_EQ(builder, -1);
        faces_t drawable;
        std::copy_if(c.faces.begin(), c.faces.end(), std::back_inserter(drawable),
                     [](Face f) { return f.a != f.b && f.b != f.c && f.c != f.a; });
        EXPECT_EQ(drawn_faces(strip), as_rotations(drawable));
        EXPECT_LE(strip.size(), math::detail::build_homebrewn_strip(c.faces).size());

        std::vector<std::string> const lines = log.lines_with("Invalid trianglestrip");
        ASSERT_EQ(lines.size(), 1u) << log.text();
        std::string const& line = lines[0];
        EXPECT_NE(line.find("(w) Invalid trianglestrip "), std::string::npos) << line;
        EXPECT_NE(line.find(c.topology), std::string::npos) << line;
        std::string const faces_n = std::to_string(c.faces.size());
        std::string const drawn_n = std::to_string(drawable.size());
        for (std::string const& piece : std::vector<std::string>{"is_nvidia_and_homebrewn_result_similar 1 ", "num_faces_src " + faces_n + " ",
              "num_faces_nvidia " + drawn_n + " ", "num_faces_homebrewn " + drawn_n + " ", "num_verts nvidia ",
              "num_verts homebrewn ", "num_src_faces_missing_in_nvidia 1 ", "num_nvidia_faces_missing_in_src 0 "})
            EXPECT_NE(line.find(piece), std::string::npos) << piece << " in " << line;
    }
}

TEST(TriangleStrip, AtMost65535DistinctVerticesFitTheStripifier) {
    faces_t faces;
    for (std::uint32_t i = 0; i < 21845; ++i)  // 65535 distinct indices
        faces.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    int builder = -1;
    EXPECT_EQ(drawn_faces(math::FacesToTriangleStrip(faces, &builder)), as_rotations(faces));
    EXPECT_EQ(builder, 0);

    faces.push_back({65535, 0, 1});
    test::LogCapture log;
    try {
        math::FacesToTriangleStrip(faces, &builder);
        ADD_FAILURE() << "no assertion";
    } catch (util::exception const& e) {
        EXPECT_NE(std::string(e.what()).find("unique_indices.size() < 65536"), std::string::npos);
    }
}

}  // namespace
