/*
 * Checks vertex snapping, near-point lookup and minimum distance on small hand-placed lists whose
 * answers can be worked out on paper. Snapping takes two steps: SnapNearVertices builds a map from
 * the whole list, then SnappedVertex looks up one point at a time in it. The lookups see only the
 * cells around a point, so a point may lie within the radius and still be left out.
 */
#include "gfx_src/point_cell_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using v3 = math::Vec3<double>;

// The first use: nearly coincident vertices move onto the one listed first.
TEST(PointCellGrid, SnappingMovesNearVerticesOntoTheFirst) {
    std::vector<v3> vertices = {{0, 0, 0}, {1, 1, 1}, {0.003, 0, 0}};
    gfx::vertex_snap_map_t const snap = gfx::SnapNearVertices(vertices);
    for (v3& v : vertices) v = gfx::SnappedVertex(snap, v);
    EXPECT_EQ(vertices, (std::vector<v3>{{0, 0, 0}, {1, 1, 1}, {0, 0, 0}}));
}

TEST(PointCellGrid, SnappingFollowsListOrderWithoutChains) {
    struct case_t {
        char const* name;
        std::vector<v3> points;
        std::vector<v3> snapped;  // the representative of each point
    };
    // Doubles near 1e12 are about 0.00012 apart, so huge + 0.001 is still a value of its own and
    // has to be snapped.
    double const huge = 1e12;
    // In the chain, 0.004 moves onto 0; 0.008 is within 0.005 of that moved point but 0.008 away
    // from its representative, so it stays.
    case_t const cases[] = {
        {"chain of two steps", {{0, 0, 0}, {0.004, 0, 0}, {0.008, 0, 0}}, {{0, 0, 0}, {0, 0, 0}, {0.008, 0, 0}}},
        {"later point of the list wins nothing", {{0.004, 0, 0}, {0, 0, 0}}, {{0.004, 0, 0}, {0.004, 0, 0}}},
        {"across a cell boundary", {{0.049, 0, 0}, {0.053, 0, 0}}, {{0.049, 0, 0}, {0.049, 0, 0}}},
        {"across zero", {{-0.002, 0.1, -0.3}, {0.002, 0.1, -0.3}}, {{-0.002, 0.1, -0.3}, {-0.002, 0.1, -0.3}}},
        {"0.006 apart stay apart", {{0, 0, 0}, {0, 0.006, 0}}, {{0, 0, 0}, {0, 0.006, 0}}},
        {"exactly the radius", {{0, 0, 0}, {0, 0, 0.005}}, {{0, 0, 0}, {0, 0, 0}}},
        {"repeated point", {{1, 2, 3}, {1, 2, 3}}, {{1, 2, 3}, {1, 2, 3}}},
        {"beyond the cell range", {{huge, 0, 0}, {huge + 0.001, 0, 0}}, {{huge, 0, 0}, {huge, 0, 0}}},
        {"far below the cell range", {{-huge, 0, 0}, {0, 0, 0}}, {{-huge, 0, 0}, {0, 0, 0}}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        gfx::vertex_snap_map_t const snap = gfx::SnapNearVertices(c.points);
        std::vector<v3> got;
        for (v3 const& p : c.points) got.push_back(gfx::SnappedVertex(snap, p));
        EXPECT_EQ(got, c.snapped);
    }
}

TEST(PointCellGrid, NaNCoordinatesDoNotBreakTheGrid) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // The NaN point is listed first, so the finite points must still find each other after it. Its
    // own result is not compared, as NaN equals nothing.
    std::vector<v3> const points = {{nan, 0, 0}, {0, 0, 0}, {0.001, 0, 0}};
    gfx::vertex_snap_map_t const snap = gfx::SnapNearVertices(points);
    EXPECT_EQ(gfx::SnappedVertex(snap, points[2]), (v3{0, 0, 0}));
}

TEST(PointCellGrid, NearPointsLeaveOutCopiesOfTheQuery) {
    std::vector<v3> const points = {{0, 0, 0}, {0, 0, 0}, {0.05, 0, 0}, {0.12, 0, 0}, {0.3, 0, 0}};
    gfx::PointCellGrid const grid(points);
    std::vector<v3> near = gfx::NearPointsInGrid(grid, {0, 0, 0}, 1.0);
    std::sort(near.begin(), near.end(), [](v3 const& a, v3 const& b) { return a.x < b.x; });
    // The point at 0.3 is within the radius but three cells away: only the 27 cells count.
    EXPECT_EQ(near, (std::vector<v3>{{0.05, 0, 0}, {0.12, 0, 0}}));
    // The point at 0.12 was found above, so its cell is searched; here the radius alone excludes
    // it.
    EXPECT_EQ(gfx::NearPointsInGrid(grid, {0, 0, 0}, 0.1), (std::vector<v3>{{0.05, 0, 0}}));
}

TEST(PointCellGrid, MinimumDistanceLooksAtNeighbouringCells) {
    EXPECT_EQ(gfx::MinVertexDistance({}), std::nullopt);
    EXPECT_EQ(gfx::MinVertexDistance({{1, 1, 1}, {1, 1, 1}}), std::nullopt);  // copies do not count
    EXPECT_EQ(gfx::MinVertexDistance({{0, 0, 0}, {5, 0, 0}}), std::nullopt);  // too far apart to be seen
    // The closest pair is the last two points: sqrt(0.03² + 0.04²) = 0.05, against 0.1 and about
    // 0.112 for the others.
    std::optional<double> const d = gfx::MinVertexDistance({{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.03, 0.04}});
    ASSERT_TRUE(d.has_value());
    EXPECT_DOUBLE_EQ(*d, 0.05);
}

}  // namespace
