/*
 * Checks the functions that read terrain grids at world positions. A position is mapped from the
 * world rectangle to fractional grid coordinates and clamped to the edge; the nearest cell then
 * gives a material, and interpolation between cells gives a height. The ground height also takes a
 * depth from the material found, so a neighbouring cell's material can change it. Normals and fall
 * lines are compared with the exact values for planes.
 */
#include "game_src/scene/scene_sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "util_src/exception.h"

namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;
namespace s = game::ns_scene;

TEST(SceneSampling, WorldToGridMapsTheRectangleOntoTheCells) {
    struct case_t {
        float p;
        float lo;
        float hi;
        float want;
    };
    float const nan = std::numeric_limits<float>::quiet_NaN();
    // With 11 cells the range maps to 0..10, so 25 of 0..100 gives 2.5. Values outside are clamped
    // and NaN gives 0. Where lo equals hi, a value above it lands on the last cell, and an equal
    // or lower one on the first.
    case_t const cases[] = {
        {0.0f, 0.0f, 100.0f, 0.0f},  {100.0f, 0.0f, 100.0f, 10.0f}, {25.0f, 0.0f, 100.0f, 2.5f},
        {-5.0f, 0.0f, 100.0f, 0.0f}, {500.0f, 0.0f, 100.0f, 10.0f}, {nan, 0.0f, 100.0f, 0.0f},
        {3.0f, 3.0f, 3.0f, 0.0f},    {4.0f, 3.0f, 3.0f, 10.0f},     {2.0f, 3.0f, 3.0f, 0.0f},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p << " in " << c.lo << ".." << c.hi);
        EXPECT_EQ(s::WorldToGrid(c.p, c.lo, c.hi, 11), c.want);
    }
    EXPECT_EQ(s::NearestCell(2.49f), 2);
    EXPECT_EQ(s::NearestCell(2.5f), 3);
    EXPECT_EQ(s::NearestCell(0.0f), 0);
}

// A 5 x 5 grid over (0, 0)..(40, 40): cell (i, j) on world (10 i, 10 j).
struct grids {
    math::marray<float> heights{{5, 5}, std::vector<float>(25, 0.0f)};
    math::marray<unsigned char> materials{{5, 5}, std::vector<unsigned char>(25, 0)};
    V2 lo{0, 0};
    V2 hi{40, 40};

    unsigned char material(V2 p) const { return s::SampleMaterialIdx(materials, lo, hi, p); }
    float height(V2 p) const { return s::SampleHeight(heights, materials, lo, hi, p); }
};

// The nearest cell's material counts unless it is ordinary and a neighbour is special. In these
// cases 100, 101, 120 and 150 act as special, 0 and 205 as ordinary. Neighbours are tried row by
// row, so 150 at (1, 1) beats 120 at (3, 3).
TEST(SceneSampling, SpecialMaterialsWinOverTheirOrdinaryNeighbours) {
    struct case_t {
        char const* what;
        std::vector<std::pair<std::pair<int, int>, unsigned char>> cells;
        V2 at;
        unsigned char want;
    };
    case_t const cases[] = {
        {"the nearest cell", {{{2, 2}, 7}}, {20, 20}, 7},
        {"halves go up", {{{3, 2}, 7}}, {25, 20}, 7},
        {"the first special neighbour, row by row", {{{1, 1}, 150}, {{3, 3}, 120}}, {20, 20}, 150},
        {"a neighbour in the next row", {{{3, 3}, 120}}, {20, 20}, 120},
        {"a special cell keeps its own value", {{{2, 2}, 101}, {{1, 1}, 150}}, {20, 20}, 101},
        {"deep water next to snow reads as snow", {{{2, 2}, 205}, {{2, 1}, 100}}, {20, 20}, 100},
        {"no neighbour is asked on the outer ring", {{{0, 1}, 0}, {{1, 1}, 150}}, {0, 10}, 0},
        {"outside the rectangle: the nearest edge", {{{4, 4}, 9}}, {900, 90}, 9},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        grids g;
        for (auto const& [cell, value] : c.cells)
            g.materials(cell.first, cell.second) = value;
        EXPECT_EQ(g.material(c.at), c.want);
    }
}

TEST(SceneSampling, HeightIsBilinearPlusTheMaterialsDepth) {
    grids g;
    for (std::int32_t j = 0; j < 5; ++j) {
        for (std::int32_t i = 0; i < 5; ++i)
            g.heights(i, j) = 100.0f + 2.0f * i + 10.0f * j;
    }
    // (15, 25) lies at grid (1.5, 2.5), halfway between cells both ways: 2 * 1.5 = 3 and 10 * 2.5
    // = 25 on top of 100.
    EXPECT_FLOAT_EQ(g.height({15, 25}), 100.0f + 3.0f + 25.0f);
    EXPECT_FLOAT_EQ(g.height({-50, 90}), 100.0f + 40.0f);  // clamped to the edge

    struct case_t {
        unsigned char material;
        float offset;
    };
    // Cell (2, 2) is 100 + 4 + 20 = 124 high before any depth. Materials 200 to 206 lower it; 199
    // and 207, just outside that range, must not.
    case_t const cases[] = {{200, -1.5f}, {201, -0.025f}, {202, -0.05f}, {203, -0.05f}, {204, -0.025f},
                            {205, -1.5f}, {206, -0.025f}, {207, 0.0f},   {199, 0.0f},   {0, 0.0f}};
    for (case_t const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.material));
        g.materials(2, 2) = c.material;
        EXPECT_FLOAT_EQ(g.height({20, 20}), 124.0f + c.offset);
    }
    // A special neighbour decides the material, so no depth applies.
    g.materials(2, 2) = 205;
    g.materials(3, 3) = 150;
    EXPECT_FLOAT_EQ(g.height({20, 20}), 124.0f);
}

TEST(SceneSampling, NormalsAndFallLinesOfPlanes) {
    struct case_t {
        char const* what;
        float kx;
        float ky;
    };
    case_t const cases[] = {
        {"flat", 0, 0}, {"rising to +x", 0.5f, 0}, {"rising to -y", 0, -1.0f}, {"diagonal", 0.3f, 0.4f}};
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        grids g;
        for (std::int32_t j = 0; j < 5; ++j) {
            // Cells are 10 m apart, so these heights form the plane z = kx * x + ky * y, whose
            // upward normal is (-kx, -ky, 1) scaled to length 1.
            for (std::int32_t i = 0; i < 5; ++i)
                g.heights(i, j) = 10.0f * (c.kx * i + c.ky * j);
        }
        V3 const n = s::SampleGroundNormal(g.heights, g.materials, g.lo, g.hi, 20, 20, 10, 10);
        V3 const want_n = V3{-c.kx, -c.ky, 1} / std::sqrt(1 + c.kx * c.kx + c.ky * c.ky);
        EXPECT_NEAR(n.x, want_n.x, 1e-5f);
        EXPECT_NEAR(n.y, want_n.y, 1e-5f);
        EXPECT_NEAR(n.z, want_n.z, 1e-5f);
        std::optional<V3> const fall = s::SampleFallLine(g.heights, g.materials, g.lo, g.hi, 20, 20, 10, 10);
        // Level ground has no downhill direction, and the expected value below would divide by a
        // k2 of 0, so the flat case ends here.
        if (c.kx == 0 && c.ky == 0) {
            EXPECT_FALSE(fall.has_value());
            EXPECT_EQ(n, (V3{0, 0, 1}));
            continue;
        }
        ASSERT_TRUE(fall.has_value());
        float const k2 = c.kx * c.kx + c.ky * c.ky;
        // A step of (-kx, -ky) changes the height by -k2. For the diagonal plane k2 is 0.25, which
        // gives about (-0.54, -0.72, -0.45).
        V3 const want =
            V3{-c.kx, -c.ky, -k2} / std::sqrt(k2 * (1 + k2));  // (-1, 0, -k) / sqrt(1 + k^2) for x
        EXPECT_NEAR(fall->x, want.x, 1e-5f);
        EXPECT_NEAR(fall->y, want.y, 1e-5f);
        EXPECT_NEAR(fall->z, want.z, 1e-5f);
    }
}

TEST(SceneSampling, PlainGridSamplers) {
    grids g;
    g.heights(1, 2) = 8;
    g.heights(2, 2) = 16;
    g.materials(1, 2) = 200;  // ignored by the plain samplers
    // x 12.5 is grid 1.25, a quarter of the way from 8 to 16, hence 10.
    EXPECT_FLOAT_EQ(s::SampleGridBilinear(g.heights, g.lo, g.hi, {12.5f, 20}), 10.0f);
    EXPECT_EQ(s::SampleGridNearest(g.heights, g.lo, g.hi, {14.9f, 20}), 8.0f);
    EXPECT_EQ(s::SampleGridNearest(g.heights, g.lo, g.hi, {15.0f, 20}), 16.0f);
    // (11, 19) is nearest to cell (1, 2), which supplies the height; x and y come back as given,
    // not moved to the cell.
    EXPECT_EQ(s::SampleGroundPointNearest(g.heights, g.lo, g.hi, {11, 19}), (V3{11, 19, 8}));
}

// A default array has no cells, so clamping finds no edge cell to read, and both samplers throw
// instead of returning a value.
TEST(SceneSampling, EmptyGridsAreAnError) {
    math::marray<float> const no_heights;
    math::marray<unsigned char> const no_materials;
    EXPECT_THROW(s::SampleMaterialIdx(no_materials, {0, 0}, {1, 1}, {0, 0}), util::exception);
    EXPECT_THROW(s::SampleGridBilinear(no_heights, {0, 0}, {1, 1}, {0, 0}), util::exception);
}

}  // namespace
