// The ground meshes (game_src/scene/ground_mesh.h), as the demo mountains' generator (tools/mountain)
// and the developer's loader make them: decoded as the ground renderer draws them, every block's
// strip is the terrain surface of exactly its cells of its material, facing up, with the terrain's
// normals, and consecutive blocks join into one strip; any grid of at least 2 x 2 finite heights is
// covered whole, and a grid no mesh can be made of is refused.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <tuple>

#include "game_src/scene/ground_block.h"
#include "game_src/scene/ground_mesh.h"
#include "mountain/mountain.h"
#include "util_src/exception.h"

namespace {

using V3 = math::Vec3<float>;

// 10 x 6 cells of 16 m (blocks of 4 x 4 cells) on the plane z = 0.5 x + 0.25 y, snow with (when
// mixed) a rectangle of ice and a single stone cell.
mountain::model_t plane_model(bool mixed = true) {
    // The grid has 11 x 7 points for 10 x 6 cells, since a row of n cells needs n + 1 points. A
    // cell takes the material stored at its lower corner point (i, j), so the materials written
    // for the last column and the last row belong to no cell.
    mountain::model_t m;
    m.world_min = {0, 0};
    m.world_max = {160, 96};
    std::vector<float> heights;
    std::vector<unsigned char> materials;
    for (int j = 0; j < 7; ++j) {
        for (int i = 0; i < 11; ++i) {
            // Point (i, j) lies at x = 16 i, y = 16 j, so its height is 8 i + 4 j: point (3, 2)
            // stands at 32 m. These values are exact in a float.
            heights.push_back(0.5f * 16.0f * static_cast<float>(i) + 0.25f * 16.0f * static_cast<float>(j));
            unsigned char mat = 100;
            // The ice covers 4 x 2 = 8 cells and the stone one, which leaves 51 of the 60 cells to
            // snow. The ice spans i = 3 and i = 4, so it crosses the border between two blocks at
            // x = 64.
            if (mixed && i >= 3 && i <= 6 && j >= 2 && j <= 3)
                mat = 204;
            if (mixed && i == 8 && j == 4)
                mat = 200;
            materials.push_back(mat);
        }
    }
    // The size is given as width, then height, and the values run along x first, which is why i is
    // the inner loop above.
    m.heights = math::marray<float>({11, 7}, std::move(heights));
    m.materials = math::marray<unsigned char>({11, 7}, std::move(materials));
    return m;
}

struct vertex_t {
    V3 position;
    V3 normal;
};

// Decodes vertex k by the offsets of the buffer's own layout: attribute 0 is read as three floats,
// attribute 1 as three signed 16-bit numbers where 32767 means 1. The bytes are copied out with
// memcpy because a byte buffer promises no alignment for floats. k must be below vertex_count(),
// as nothing here checks it.
vertex_t vertex_at(gl::GLVBOHolder const& vbo, std::size_t k) {
    std::uint8_t const* v = vbo.raw_data().data() + k * vbo.stride();
    vertex_t out;
    std::memcpy(&out.position, v + vbo.layout()[0].offset, 12);
    std::int16_t n[3];
    std::memcpy(n, v + vbo.layout()[1].offset, 6);
    out.normal = {n[0] / 32767.0f, n[1] / 32767.0f, n[2] / 32767.0f};
    return out;
}

// The triangles with area of a strip over vertices [first, first + count), corners as drawn (the odd
// triangles of a strip swap their first two corners).
std::vector<std::array<V3, 3>> strip_triangles(gl::GLVBOHolder const& vbo, std::size_t first,
                                               std::size_t count) {
    std::vector<std::array<V3, 3>> out;
    // Written as k + 2 < count because count is unsigned: count - 2 would wrap to a huge number
    // for a strip of fewer than two vertices, while this form yields no triangles.
    for (std::size_t k = 0; k + 2 < count; ++k) {
        V3 a = vertex_at(vbo, first + k).position;
        V3 b = vertex_at(vbo, first + k + 1).position;
        V3 const c = vertex_at(vbo, first + k + 2).position;
        // Odd and even are counted from `first`, not from the start of the buffer. Starting one
        // vertex too early or too late would therefore turn every triangle over, and the facing
        // checks would fail.
        if (k % 2 == 1)
            std::swap(a, b);
        // The length of the cross product is twice the triangle's area, so this drops triangles of
        // about 0.0005 square metres or less. Those are the joints of the strip, which repeat a
        // vertex; half a 16 m cell gives at least 256 here.
        if (math::length_sq(math::cross(b - a, c - a)) > 1e-6f)
            out.push_back({a, b, c});
    }
    return out;
}

// The draw range of a block (or of consecutive blocks merged) as the renderer shifts it.
std::pair<std::size_t, std::size_t> draw_range(game::ns_ground::GroundBlock const& first,
                                               std::uint32_t total_count) {
    // With value_c_ = 2 this leaves out one vertex at each end: a block of 40 vertices starting at
    // 100 is drawn as 38 vertices from 101 to 138. For merged blocks value_c_ is taken off only
    // once, so the vertices at the seams stay in and link the strips. A total_count below value_c_
    // would wrap to a huge count.
    return {first.value_a_ + 1, total_count - first.value_c_};
}

bool inside(math::BoundingBox const& b, V3 const& p) {
    // The faces count as inside and there is no tolerance, so a box has to bound the stored vertex
    // positions exactly, including those on its border.
    return p.x >= b.min.x && p.y >= b.min.y && p.z >= b.min.z && p.x <= b.max.x && p.y <= b.max.y &&
           p.z <= b.max.z;
}

// The cell (i, j) a triangle lies in, by its centroid.
std::pair<int, int> cell_of(std::array<V3, 3> const& t) {
    // The corners lie on cell borders, where rounding down could pick a neighbour, but the
    // centroid is well within the cell. Corners (16, 0), (32, 0) and (16, 16) average to about
    // (21.3, 5.3), which is cell (1, 0). This holds for cells of 16 m in a world that starts at 0.
    V3 const c = (t[0] + t[1] + t[2]) / 3.0f;
    return {static_cast<int>(std::floor(c.x / 16.0f)), static_cast<int>(std::floor(c.y / 16.0f))};
}

TEST(GroundMesh, EveryCellIsCoveredOnceByTheHandlerOfItsMaterialFacingUp) {
    mountain::model_t const m = plane_model();
    auto const handlers = mountain::MakeGroundHandlers(m, 1);
    ASSERT_EQ(handlers.size(), 3u);
    // Shared by all the handlers on purpose: a cell drawn by two materials would show up as four
    // triangles, and one drawn by none would be absent from the map.
    std::map<std::pair<int, int>, int> triangles_per_cell;
    for (auto const& [material, handler] : handlers) {
        SCOPED_TRACE(static_cast<int>(material));
        gl::GLVBOHolder const& vbo = handler.vbo_;
        std::uint32_t next = 0;  // the blocks' ranges follow one another through the whole buffer
        for (game::ns_ground::GroundBlock const& block : handler.blocks_) {
            // A gap or an overlap between blocks fails here. Merging neighbours into one draw
            // depends on each block starting where the one before it ended.
            EXPECT_EQ(block.value_a_, next);
            EXPECT_EQ(block.value_c_, 2u);
            EXPECT_EQ(block.byte_, static_cast<std::uint8_t>(material));
            next += block.value_b_;
            auto const [first, count] = draw_range(block, block.value_b_);
            for (auto const& t : strip_triangles(vbo, first, count)) {
                auto const [i, j] = cell_of(t);
                EXPECT_EQ(m.materials(i, j), static_cast<unsigned char>(material)) << i << "," << j;
                ++triangles_per_cell[{i, j}];
                EXPECT_GT(math::cross(t[1] - t[0], t[2] - t[0]).z, 0.0f);  // counter-clockwise from above
                for (V3 const& p : t) {
                    EXPECT_NEAR(p.z, 0.5f * p.x + 0.25f * p.y, 1e-3f);
                    EXPECT_TRUE(inside(block.box_, p));
                }
            }
        }
        // Together with the check on each block's start, this proves that no vertices are left
        // over after the last block.
        EXPECT_EQ(next, vbo.vertex_count());
    }
    // 10 x 6 cells, each split into two triangles.
    EXPECT_EQ(triangles_per_cell.size(), 60u);
    for (auto const& [cell, n] : triangles_per_cell)
        EXPECT_EQ(n, 2) << cell.first << "," << cell.second;
}

TEST(GroundMesh, ConsecutiveBlocksMergeIntoOneStripWithTheSameTriangles) {
    auto const handlers = mountain::MakeGroundHandlers(plane_model(), 1);
    game::ns_ground::BlockHandler const& snow = handlers.at(static_cast<game::EGroundMaterial>(100));
    ASSERT_GE(snow.blocks_.size(), 3u);
    auto const& b0 = snow.blocks_[0];
    auto const& b2 = snow.blocks_[2];
    // Runs from the start of the first block to the end of the third, whatever lies at the seams.
    std::uint32_t const merged_count = b2.value_a_ + b2.value_b_ - b0.value_a_;
    auto const [first, count] = draw_range(b0, merged_count);
    std::size_t separate = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        auto const [f, c] = draw_range(snow.blocks_[k], snow.blocks_[k].value_b_);
        separate += strip_triangles(snow.vbo_, f, c).size();
    }
    auto const merged = strip_triangles(snow.vbo_, first, count);
    // The seams may only add triangles without area, which strip_triangles drops, so the merged
    // strip must give the same number as the three blocks drawn one by one.
    EXPECT_EQ(merged.size(), separate);
    // This is what catches a wrong parity: if a block had an odd number of vertices, the next
    // one's triangles would swap their corners the other way in the merged strip and face down,
    // although they face up when drawn alone.
    for (auto const& t : merged)
        EXPECT_GT(math::cross(t[1] - t[0], t[2] - t[0]).z, 0.0f);
}

TEST(GroundMesh, VerticesCarryTheTerrainNormalAndTheLayoutOfTheirKind) {
    auto const handlers = mountain::MakeGroundHandlers(plane_model(), 1);
    // A surface z = a x + b y has the upward normal (-a, -b, 1) before scaling to length 1.
    // Storing it in 16 bits shifts a component by far less than the 1e-3 allowed below.
    V3 const up = math::Vec3<float>{-0.5f, -0.25f, 1.0f} / math::length(V3{-0.5f, -0.25f, 1.0f});
    for (auto const& [material, handler] : handlers) {
        SCOPED_TRACE(static_cast<int>(material));
        gl::GLVBOHolder const& vbo = handler.vbo_;
        // Kind 200 is the one here with a fourth attribute, which takes 8 more bytes per vertex.
        bool const normal_mapped = static_cast<int>(material) == 200;
        EXPECT_EQ(vbo.layout().size(), normal_mapped ? 4u : 3u);
        EXPECT_EQ(vbo.stride(), normal_mapped ? 32u : 24u);
        EXPECT_EQ(vbo.raw_data().size(), std::size_t{vbo.vertex_count()} * vbo.stride());
        for (std::size_t k = 0; k < vbo.vertex_count(); ++k)
            EXPECT_NEAR(math::length(vertex_at(vbo, k).normal - up), 0.0f, 1e-3f) << k;
    }
}

// A coarser mesh keeps every other grid point (and the last), still covering the whole rectangle.
TEST(GroundMesh, ACoarserStepSkipsGridPointsButNotTheEdges) {
    auto const handlers = mountain::MakeGroundHandlers(plane_model(false), 2);
    ASSERT_EQ(handlers.size(), 1u);
    game::ns_ground::BlockHandler const& snow = handlers.begin()->second;
    float area = 0.0f;
    std::set<std::tuple<float, float>> corners;
    for (auto const& block : snow.blocks_) {
        auto const [first, count] = draw_range(block, block.value_b_);
        for (auto const& t : strip_triangles(snow.vbo_, first, count)) {
            // Half the z of the cross product is the area seen from above, so the slope doesn't
            // matter and the sum must be the plain rectangle of 160 m x 96 m. It is signed, so a
            // triangle facing down would lower it.
            area += 0.5f * math::cross(t[1] - t[0], t[2] - t[0]).z;
            for (V3 const& p : t)
                corners.insert({p.x, p.y});
        }
    }
    EXPECT_NEAR(area, 160.0f * 96.0f, 1e-2f);
    for (auto const& [x, y] : corners) {
        // Step 2 makes cells of 32 m. Here 160 and 96 are both multiples of 32, so the last points
        // fall on the step anyway; the 6 x 5 grid further down has a last column that doesn't.
        bool const on_step = std::fmod(x, 32.0f) == 0.0f || x == 160.0f;
        EXPECT_TRUE(on_step && (std::fmod(y, 32.0f) == 0.0f || y == 96.0f)) << x << "," << y;
    }
}

// The mesh draws snow kinds as snow and open water's bed as ice; the material grid is not touched.
TEST(GroundMesh, SnowKindsJoinTheSnowMeshAndOpenWaterIsDrawnAsIce) {
    mountain::model_t m = plane_model(false);
    m.materials(1, 1) = 101;  // powder
    m.materials(2, 1) = 102;  // groomed piste
    m.materials(3, 4) = 150;  // out of bounds snow
    m.materials(5, 2) = 200;  // the lake bed
    m.materials(7, 3) = 202;  // grass stays grass
    m.water_material = 200;
    auto const handlers = mountain::MakeGroundHandlers(m, 1);
    std::set<int> kinds;
    for (auto const& [kind, handler] : handlers)
        kinds.insert(static_cast<int>(kind));
    // There is no 200 although a cell holds it: that cell equals water_material and goes to the
    // 204 mesh, while 101, 102 and 150 go to 100.
    EXPECT_EQ(kinds, (std::set<int>{100, 202, 204}));
    EXPECT_EQ(m.materials(1, 1), 101);

    struct Case {
        unsigned char water;
        unsigned char material;
        unsigned char kind;
    };
    // The pairs mark the limits: 199 still becomes 100 but 200 doesn't, and 200 becomes 204 only
    // when it is the water material. With water 0 it keeps its own kind.
    for (Case const c : {Case{200, 100, 100}, Case{200, 108, 100}, Case{200, 199, 100}, Case{200, 200, 204},
                         Case{0, 200, 200}, Case{200, 201, 201}, Case{200, 204, 204}, Case{200, 206, 206}}) {
        m.water_material = c.water;
        EXPECT_EQ(mountain::GroundMeshKind(m, c.material), c.kind) << int(c.water) << " " << int(c.material);
    }
}

// A terrain of `size` grid points over lo..hi, snow everywhere, heights h(i, j).
struct snow_terrain_t {
    math::Vec2<float> lo;
    math::Vec2<float> hi;
    math::marray<float> heights;
    math::marray<unsigned char> kinds;

    // Calls h with i running fastest, the order the grids are stored in. A size with a zero side
    // calls it not at all and leaves both grids empty, which the refusal test uses.
    snow_terrain_t(math::marray_size_t size, math::Vec2<float> lo_, math::Vec2<float> hi_,
                   std::function<float(int, int)> const& h)
        : lo(lo_), hi(hi_) {
        std::vector<float> cells;
        for (int j = 0; j < size.height; ++j)
            for (int i = 0; i < size.width; ++i)
                cells.push_back(h(i, j));
        heights = math::marray<float>(size, std::move(cells));
        kinds = math::marray<unsigned char>(size, std::vector<unsigned char>(static_cast<std::size_t>(size.product()), 100));
    }
    // Built on each call from the current members, so a test can replace `kinds` first and then
    // ask for the view.
    game::ns_ground::ground_terrain_t view() const {
        return {.world_min = lo, .world_max = hi, .heights = heights, .kinds = kinds};
    }
};

TEST(GroundMesh, AnyGridOfTwoPointsASideIsCoveredOnceWithinItsWorldAndHeights) {
    struct Case {
        char const* name;
        math::marray_size_t size;
        math::Vec2<float> lo;
        math::Vec2<float> hi;
        std::int32_t step;
        std::function<float(int, int)> h;
        // A block covers about 64 m of ground, not a fixed number of cells. 128 cells of 4 m are
        // 512 m, or 8 blocks a side; at every 4th point there are 32 cells of 16 m and still 8
        // blocks. Where a cell is larger than that, each cell is its own block.
        std::size_t blocks;
        float z_min;
        float z_max;
    };
    Case const cases[] = {
        {"the smallest grid", {2, 2}, {0, 0}, {1, 1}, 1, [](int i, int j) { return float(i + j); }, 1, 0, 2},
        {"a raw height map of 8 x 4 over 4 m x 2 m", {8, 4}, {-2, -1}, {2, 1}, 1,
         [](int i, int) { return 10.0f * float(i); }, 1, 0, 70},
        {"flat ground at 0", {4, 4}, {-1, -1}, {1, 1}, 1, [](int, int) { return 0.0f; }, 1, 0, 0},
        {"4 m cells: 8 x 8 blocks of 16 x 16 cells", {129, 129}, {-256, -256}, {256, 256}, 1,
         [](int, int j) { return 0.5f * float(j); }, 64, 0, 64},
        {"the same at every 4th point", {129, 129}, {-256, -256}, {256, 256}, 4,
         [](int, int j) { return 0.5f * float(j); }, 64, 0, 64},
        {"cells of 1/64 m: one block, never more cells than the grid", {65, 3}, {0, 0}, {1, 1}, 1,
         [](int i, int) { return 0.01f * float(i); }, 1, 0, 0.64f},
        {"cells of 500 km: a block per cell", {3, 3}, {0, 0}, {1e6f, 1e6f}, 1,
         [](int i, int j) { return float(i * j); }, 4, 0, 4},
        {"an odd grid at step 2 keeps its last row and column", {6, 5}, {0, 0}, {10, 8}, 2,
         [](int i, int j) { return float(i) - float(j); }, 1, -4, 5},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        snow_terrain_t const t(c.size, c.lo, c.hi, c.h);
        auto const handlers = game::ns_ground::MakeGroundHandlers(t.view(), c.step);
        ASSERT_EQ(handlers.size(), 1u);
        game::ns_ground::BlockHandler const& snow = handlers.at(static_cast<game::EGroundMaterial>(100));
        EXPECT_EQ(snow.blocks_.size(), c.blocks);
        // The union starts from a default box, so the checks on `all` rely on that box adding
        // nothing of its own.
        math::BoundingBox all;
        double area = 0.0;  // square metres seen from above, every triangle counted
        for (auto const& block : snow.blocks_) {
            all = math::box_union(all, block.box_);
            auto const [first, count] = draw_range(block, block.value_b_);
            // Walks the strip itself instead of using strip_triangles, whose fixed area limit
            // would hide small triangles. Here the joints count too, and have to come out as zero.
            for (std::size_t k = 0; k + 2 < count; ++k) {
                V3 a = vertex_at(snow.vbo_, first + k).position;
                V3 b = vertex_at(snow.vbo_, first + k + 1).position;
                V3 const d = vertex_at(snow.vbo_, first + k + 2).position;
                if (k % 2 == 1)
                    std::swap(a, b);
                // The products are taken in double, where two float factors multiply without
                // rounding. A triangle that repeats a vertex thus gives exactly 0, and the check
                // below can do without a tolerance.
                double const z = 0.5 * (double(b.x - a.x) * (d.y - a.y) - double(b.y - a.y) * (d.x - a.x));
                EXPECT_GE(z, 0.0) << "a triangle facing down";
                area += z;
            }
        }
        double const world = double(c.hi.x - c.lo.x) * (c.hi.y - c.lo.y);
        // Relative to the world's size, because the cases range from 1 square metre to 10^12.
        EXPECT_NEAR(area, world, world * 1e-4);
        EXPECT_EQ(all.min.x, c.lo.x);
        EXPECT_EQ(all.min.y, c.lo.y);
        // The far corner may be off by a millionth of its coordinate, 1 m at 1000 km, while the
        // near corner must match exactly. The tolerance is scaled by hi, so a case needs hi above
        // 0.
        EXPECT_NEAR(all.max.x, c.hi.x, c.hi.x * 1e-6f);
        EXPECT_NEAR(all.max.y, c.hi.y, c.hi.y * 1e-6f);
        EXPECT_EQ(all.min.z, c.z_min);
        // In the 6 x 5 grid at step 2 the top height 5 is at i = 5, j = 0. The columns taken are
        // 0, 2, 4 and the last, 5; without that last one the top would be 4.
        EXPECT_NEAR(all.max.z, c.z_max, 1e-4f);
    }
}

TEST(GroundMesh, ATerrainNoMeshCanBeMadeOfIsRefused) {
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    // Finite heights, so that a case using them can only be refused for its sizes or its world.
    auto const slope = [](int i, int) { return float(i); };
    struct Case {
        char const* name;
        math::marray_size_t size;
        math::Vec2<float> lo;
        math::Vec2<float> hi;
        std::function<float(int, int)> h;
        std::int32_t step = 1;
        math::marray_size_t kinds_size{-1, -1};  // the heights' size when negative
    };
    Case const cases[] = {
        {"no points", {0, 0}, {0, 0}, {1, 1}, slope},
        {"one row", {8, 1}, {0, 0}, {1, 1}, slope},
        {"one column", {1, 8}, {0, 0}, {1, 1}, slope},
        {"kinds of another size", {4, 4}, {0, 0}, {1, 1}, slope, 1, {4, 3}},
        {"a height that is not a number", {4, 4}, {0, 0}, {1, 1}, [&](int i, int j) { return i == 2 && j == 1 ? nan : 0.0f; }},
        {"an infinite height", {4, 4}, {0, 0}, {1, 1}, [&](int i, int) { return i == 3 ? -inf : 0.0f; }},
        {"a world of no extent", {4, 4}, {5, 5}, {5, 9}, slope},
        {"a world upside down", {4, 4}, {1, 1}, {0, 0}, slope},
        {"a world that is not a number", {4, 4}, {0, nan}, {1, 1}, slope},
        {"an infinite world", {4, 4}, {0, 0}, {inf, 1}, slope},
        {"more than 4 x 2^20 points at its step", {2049, 2049}, {0, 0}, {4096, 4096}, [](int, int) { return 0.0f; }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Not const, as the case with kinds of another size swaps that grid before the view is
        // taken.
        snow_terrain_t t(c.size, c.lo, c.hi, c.h);
        if (c.kinds_size.width >= 0)
            t.kinds = math::marray<unsigned char>(
                c.kinds_size, std::vector<unsigned char>(static_cast<std::size_t>(c.kinds_size.product()), 100));
        EXPECT_THROW((void)game::ns_ground::MakeGroundHandlers(t.view(), c.step), util::exception);
    }
    // The largest grid is taken at a coarser step.
    snow_terrain_t const big({2049, 2049}, {0, 0}, {4096, 4096}, [](int, int) { return 0.0f; });
    // 2049 x 2049 is 4,198,401 points, just above the limit of 4,194,304. Step 2 takes 1025 x 1025
    // = 1,050,625 of them, which is accepted.
    EXPECT_EQ(game::ns_ground::MakeGroundHandlers(big.view(), 2).size(), 1u);
}

TEST(GroundMesh, TheStepKeepsAMeshWithinItsPoints) {
    struct Case {
        math::marray_size_t size;
        std::int64_t max_points;
        std::int32_t step;
    };
    // A side of n points at step s keeps (n - 1) / s, rounded up, plus 1. For 9 x 9 within 9
    // points, step 3 keeps 4 x 4 = 16, too many, and step 4 keeps 3 x 3 = 9, which fits, as the
    // limit itself is allowed. 16384 a side needs 17, because 16 still keeps 1025. Within 1 point
    // the answer is 8: only the four corners are left, and a larger step could not drop them.
    for (Case const c : {Case{{2, 2}, 1 << 20, 1}, Case{{1024, 1024}, 1 << 20, 1}, Case{{1025, 1025}, 1 << 20, 2},
                         Case{{2049, 2049}, 1 << 20, 3}, Case{{16384, 4}, 1 << 20, 1}, Case{{16384, 16384}, 1 << 20, 17},
                         Case{{9, 9}, 9, 4}, Case{{9, 9}, 1, 8}}) {
        std::int32_t const step = game::ns_ground::GroundMeshStep(c.size, c.max_points);
        EXPECT_EQ(step, c.step) << c.size.width << " x " << c.size.height << " within " << c.max_points;
    }
}

}  // namespace
