#include "gfx_src/point_cell_grid.h"

#include <bit>
#include <cmath>
#include <limits>

namespace gfx {
namespace {

using math::Vec3;

constexpr double snap_radius = 0.005;
// Every point of a cell's neighbourhood counts for the distance diagnostic.
constexpr double any_distance = 1e8;

std::int32_t cell_coordinate(double c) {
    double const s = std::round(c * 10.0);  // half away from zero
    if (!(s > std::numeric_limits<std::int32_t>::min()))  // also NaN
        return std::isnan(s) ? 0 : std::numeric_limits<std::int32_t>::min();
    if (s >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(s);
}

// One step towards a neighbouring cell, saturating at the range ends.
std::int32_t step(std::int32_t c, int d) {
    std::int64_t const n = static_cast<std::int64_t>(c) + d;
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
        return c;
    return static_cast<std::int32_t>(n);
}

template <typename F>
void for_each_near(PointCellGrid const& grid, Vec3<double> const& p, double radius, F&& f) {
    PointCell const centre = cell_of(p);
    double const radius_sq = radius * radius;
    // At a saturated range end two steps may name the same cell; visit each cell once.
    PointCell visited[27];
    int visited_count = 0;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dz = -1; dz <= 1; ++dz) {
                PointCell const cell{step(centre.x, dx), step(centre.y, dy), step(centre.z, dz)};
                if (std::find(visited, visited + visited_count, cell) != visited + visited_count)
                    continue;
                visited[visited_count++] = cell;
                if (auto const* points = grid.points_in(cell))
                    for (Vec3<double> const& q : *points)
                        if (q != p && length_sq(q - p) <= radius_sq)
                            f(q);
            }
        }
    }
}

}  // namespace

std::size_t Vec3dHash::operator()(Vec3<double> const& v) const noexcept {
    std::size_t h = 0;
    for (double const c : {v.x, v.y, v.z})
        h = math::hash_combine(h, c == 0.0 ? 0 : static_cast<std::size_t>(std::bit_cast<std::uint64_t>(c)));
    return h;
}

PointCell cell_of(Vec3<double> const& p) { return {cell_coordinate(p.x), cell_coordinate(p.y), cell_coordinate(p.z)}; }

PointCellGrid::PointCellGrid(std::vector<Vec3<double>> const& points) {
    // At most one cell per point: the table is sized once instead of rehashing as it fills. Cells are
    // only looked up, never walked, so the bucket count changes no result.
    cells_.reserve(points.size());
    for (Vec3<double> const& p : points)
        cells_[cell_of(p)].push_back(p);
}

std::vector<Vec3<double>> const* PointCellGrid::points_in(PointCell const& cell) const {
    auto const it = cells_.find(cell);
    return it == cells_.end() ? nullptr : &it->second;
}

std::vector<Vec3<double>> NearPointsInGrid(PointCellGrid const& grid, Vec3<double> const& p, double radius) {
    std::vector<Vec3<double>> near;
    for_each_near(grid, p, radius, [&near](Vec3<double> const& q) { near.push_back(q); });
    return near;
}

vertex_snap_map_t SnapNearVertices(std::vector<Vec3<double>> const& points) {
    PointCellGrid const grid(points);
    vertex_snap_map_t snap(16);
    snap.max_load_factor(0.9f);
    for (Vec3<double> const& p : points) {
        if (snap.find(p) != snap.end())
            continue;
        snap.emplace(p, p);
        for_each_near(grid, p, snap_radius, [&](Vec3<double> const& q) { snap.emplace(q, p); });  // keeps entries
    }
    return snap;
}

Vec3<double> SnappedVertex(vertex_snap_map_t const& snap, Vec3<double> const& p) {
    auto const it = snap.find(p);
    return it == snap.end() ? p : it->second;
}

std::optional<double> MinVertexDistance(std::vector<Vec3<double>> const& points) {
    PointCellGrid const grid(points);
    std::optional<double> smallest;
    for (Vec3<double> const& p : points)
        for_each_near(grid, p, any_distance, [&](Vec3<double> const& q) {
            double const d = length(q - p);
            if (!smallest || d < *smallest)
                smallest = d;
        });
    return smallest;
}

}  // namespace gfx
