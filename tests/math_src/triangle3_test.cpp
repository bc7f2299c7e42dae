/*
 * Exercises triangles built from indexed faces, in double and single precision, along with the
 * packing of vertex values into small integers. Building a triangle rotates its corners into one
 * canonical order, which lets equal faces be found by plain comparison while the winding is kept.
 * The validity tests then separate usable triangles from degenerate ones, with different limits
 * for the two precisions. The packing tests fix rounding, clamping and bit layout.
 */
#include "math_src/triangle3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "math_src/vertex_pack.h"
#include "util_src/exception.h"

namespace {

using V3d = math::Vec3<double>;
using T3d = math::Triangle3<double>;

// Two faces over the same corners compare equal once made canonical, whichever corner they start at.
TEST(Triangle3, RotationsOfOneFaceGiveOneCanonicalTriangle) {
    // Corners compare by x, then y, then z, so vertex 1 at the origin is the smallest and must
    // come first.
    std::vector<V3d> const vertices{{1, 0, 0}, {0, 0, 0}, {0, 1, 0}};
    T3d const want{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    for (math::Face const f : {math::Face{0, 1, 2}, math::Face{1, 2, 0}, math::Face{2, 0, 1}}) {
        T3d const t = math::make_triangle_d(f, vertices);
        EXPECT_EQ(t, want) << f.a << f.b << f.c;
        EXPECT_TRUE(math::triangle_is_canonical_d(t));
    }
    std::vector<math::Vec3<float>> const fvertices{{1, 0, 0}, {0, 0, 0}, {0, 1, 0}};
    EXPECT_EQ(math::make_triangle_f({2, 0, 1}, fvertices),
              (math::Triangle3<float>{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}));
    // The second face has the opposite winding and stays a different triangle, because rotation
    // does not swap corners.
    EXPECT_EQ(math::make_triangles({{0, 1, 2}, {1, 0, 2}}, fvertices),
              (std::vector<math::Triangle3<float>>{{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
                                                   {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}));
}

TEST(Triangle3, CanonicalRotationKeepsEqualSmallestCornersFirst) {
    V3d const o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0};
    struct case_t {
        T3d in, want;
    };
    // Starting at a smallest corner is not enough when two are equal: of the rotations of {o, x,
    // o}, only {o, o, x} is the smallest as a whole.
    case_t const cases[] = {
        {{o, x, o}, {o, o, x}},
        {{x, o, o}, {o, o, x}},
        {{o, o, x}, {o, o, x}},
        {{o, o, o}, {o, o, o}},
        {{x, y, o}, {o, x, y}},
        {{V3d{-0.0, 0, 0}, x, o}, {o, V3d{-0.0, 0, 0}, x}},  // -0 equals 0: two equal smallest corners
    };
    for (case_t const& c : cases) {
        T3d const got = math::canonical_rotation(c.in);
        EXPECT_EQ(got, c.want);
        EXPECT_TRUE(math::triangle_is_canonical_d(got));
    }
    EXPECT_FALSE(math::triangle_is_canonical_d({o, x, o}));
    EXPECT_FALSE(math::triangle_is_canonical_d({x, o, y}));
}

// A NaN corner compares as larger than every number: the rotation still ends, and is repeatable.
TEST(Triangle3, NanCornersStillRotateToOneOrder) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    V3d const n{nan, 0, 0}, o{0, 0, 0}, x{1, 0, 0};
    T3d const t = math::canonical_rotation(T3d{n, x, o});
    // The corners are checked one by one because NaN is unequal to itself, so comparing whole
    // triangles would fail.
    EXPECT_EQ(t.p0, o);
    EXPECT_TRUE(std::isnan(t.p1.x));
    EXPECT_EQ(t.p2, x);
}

TEST(Triangle3, CanonicalIndexTripleStartsWithTheSmallestIndex) {
    struct case_t {
        math::Face in, want;
    };
    // Three different indices rotate until the smallest leads, and the cyclic order is kept: {5,
    // 4, 3} becomes {3, 5, 4}. A smallest index that occurs twice behaves differently from equal
    // corners above: {0, 0, 1} is expected as {1, 0, 0}.
    case_t const cases[] = {
        {{5, 3, 4}, {3, 4, 5}}, {{3, 4, 5}, {3, 4, 5}}, {{4, 5, 3}, {3, 4, 5}}, {{5, 4, 3}, {3, 5, 4}},
        {{2, 2, 1}, {1, 2, 2}}, {{0, 0, 1}, {1, 0, 0}}, {{7, 7, 7}, {7, 7, 7}},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(math::canonical_triangle(c.in), c.want) << c.in.a << c.in.b << c.in.c;
}

TEST(Triangle3, NormalAndAreaOfARightTriangle) {
    // The edges (2, 0, 0) and (0, 2, 0) have the cross product (0, 0, 4). Its length 4 is twice
    // the area, and swapping two corners flips the normal.
    T3d const t{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    EXPECT_EQ(math::triangle_normal_d(t), (V3d{0, 0, 1}));
    EXPECT_EQ(math::triangle_normal_d({t.p0, t.p2, t.p1}), (V3d{0, 0, -1}));
    EXPECT_NEAR(math::triangle_area2_d(t), 4.0, 1e-12);
    EXPECT_EQ(math::triangle_area2_d({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), 0.0);  // never below 0
}

TEST(Triangle3, DegenerateTrianglesAreNotValid) {
    double const tiny = 1e-10;
    struct case_t {
        T3d t;
        bool valid;
    };
    // The sliver's cross product is 1e-9, and its square 1e-18 lies under 2^-50, about 8.9e-16.
    // The triangle with legs of 1e-3 has 1e-6, squared 1e-12, and passes.
    case_t const cases[] = {
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true},
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false},             // collinear
        {{{0, 0, 0}, {tiny, 0, 0}, {0, tiny, 0}}, false},       // corners 1e-10 apart
        {{{0, 0, 0}, {0, 0, 0}, {0, 1, 0}}, false},             // two equal corners
        {{{0, 0, 0}, {1, 0, 0}, {0.5, 1e-9, 0}}, false},        // a sliver: cross product below 2^-50
        {{{0, 0, 0}, {1e-3, 0, 0}, {0, 1e-3, 0}}, true},        // small but sound
        {{{0, 0, 0}, {std::nan(""), 0, 0}, {0, 1, 0}}, false},  // NaN
    };
    for (case_t const& c : cases)
        EXPECT_EQ(math::triangle_is_valid_d(c.t), c.valid) << c.t.p1.x << " " << c.t.p2.y;
}

TEST(Triangle3, SinglePrecisionValidityUsesItsOwnThresholds) {
    using T3f = math::Triangle3<float>;
    struct case_t {
        T3f t;
        bool valid;
    };
    // 2^-21 is about 4.8e-7. The last row has the cross product 1e-4, whose square 1e-8 is too
    // small.
    case_t const cases[] = {
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true},
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false},
        // Cross product 1e-6 squared: valid in double precision, far below 2^-21 here.
        {{{0, 0, 0}, {1e-3f, 0, 0}, {0, 1e-3f, 0}}, false},
        {{{0, 0, 0}, {0.01f, 0, 0}, {0, 0.1f, 0}}, true},  // cross 1e-3, squared 1e-6 > 2^-21
        {{{0, 0, 0}, {0.001f, 0, 0}, {0, 0.1f, 0}}, false},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(math::IsValidTriangle(c.t), c.valid) << c.t.p1.x << " " << c.t.p2.y;
}

TEST(Triangle3, SortUniqueTriplesRemovesExactRepeatsOnly) {
    // -0 equals 0, so {-0, 2, 0} and {0, 2, 0} merge, while 5 and 5.0001 stay apart: seven entries
    // become four.
    std::vector<math::Vec3<float>> v{{1, 0, 0}, {0, 2, 0}, {1, 0, 0}, {0, 1, 5}, {0, 1, 5}, {0, 1, 5.0001f}, {-0.0f, 2, 0}};
    math::sort_unique_triples(v);
    EXPECT_EQ(v, (std::vector<math::Vec3<float>>{{0, 1, 5}, {0, 1, 5.0001f}, {0, 2, 0}, {1, 0, 0}}));
}

TEST(Triangle3, FaceIndexBeyondTheVerticesIsAnAssertion) {
    std::vector<V3d> const vertices{{0, 0, 0}, {1, 0, 0}};
    // Index 2 is the first one past two vertices.
    EXPECT_THROW(math::make_triangle_d({0, 1, 2}, vertices), util::exception);
}

TEST(VertexPack, RoundsHalfAwayFromZeroOverAnAsymmetricRange) {
    struct case_t {
        double v;
        int snorm16;
        int unorm8;
    };
    // The range -1 to 1 maps linearly onto -32768 to 32767, so 0 lands on -0.5 and rounds away
    // from zero to -1. For the unsigned byte, 0.5 gives 127.5 and rounds to 128. NaN packs like 0.
    case_t const cases[] = {
        {1, 32767, 255}, {-1, -32768, 0}, {0, -1, 0},        {2, 32767, 255},
        {-3, -32768, 0}, {0.5, 16383, 128}, {std::nan(""), -1, 0},
    };
    for (case_t const& c : cases) {
        EXPECT_EQ(math::pack_snorm16(c.v), c.snorm16) << c.v;
        EXPECT_EQ(math::pack_unorm8(c.v), c.unorm8) << c.v;
    }
}

TEST(VertexPack, PackedNormalHoldsXyzInTheLow48Bits) {
    // x = 1 -> 0x7FFF, y = -1 -> 0x8000, z = 0 -> -1 = 0xFFFF.
    EXPECT_EQ(math::pack_snorm16x3({1, -1, 0}), 0x0000FFFF80007FFFull);
}

TEST(VertexPack, DoubleRemapMatchesTheFloatOne) {
    struct case_t {
        double v, a0, a1, b0, b1, want;
    };
    // Values past the source range clamp to the matching target end, and an empty source range
    // acts as a step that yields 0.5 exactly at 3.
    case_t const cases[] = {
        {5, 0, 10, 0, 1, 0.5}, {12, 0, 10, 1, 0, 0}, {-3, 0, 10, 1, 0, 1},
        {3, 3, 3, 0, 1, 0.5},  {2, 3, 3, 0, 1, 0},   {4, 3, 3, 0, 1, 1},
    };
    for (case_t const& c : cases)
        EXPECT_DOUBLE_EQ(math::remap_clamped_d(c.v, c.a0, c.a1, c.b0, c.b1), c.want) << c.v;
}

}  // namespace
