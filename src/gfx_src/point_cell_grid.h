#pragma once
// Near-vertex queries of the model loader: a hash grid of 0.1-wide cells over a point list, the points
// near a point, the snapping of nearly coincident vertices onto one representative, and the smallest
// distance between vertices (a diagnostic).
//
//   gfx::vertex_snap_map_t const snap = gfx::SnapNearVertices(vertices);   // radius 0.005
//   for (auto& v : vertices) v = gfx::SnappedVertex(snap, v);
//
// A query looks only at the 27 cells around a point, so the operations stay near linear as long as
// points are spread out; the cell size (0.1) is far larger than the snapping radius (0.005), so two
// points within the radius are always in neighbouring cells. Units are the model's (metres).

#include <cstdint>
#include <optional>
#include <vector>

#include <tsl/hopscotch_map.h>

#include "math_src/face.h"
#include "math_src/vec.h"

namespace gfx {

// Hash of an exact position: both zeros hash alike (they compare equal); NaN keys never match.
struct Vec3dHash {
    std::size_t operator()(math::Vec3<double> const& v) const noexcept;
};

// A cell: each coordinate times 10, rounded half away from zero (cells are centred on multiples of
// 0.1). Coordinates beyond the 32-bit range saturate, and NaN lands in cell 0, so any input is safe.
struct PointCell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    friend bool operator==(PointCell const&, PointCell const&) = default;
};

struct PointCellHash {
    std::size_t operator()(PointCell const& c) const noexcept {
        return math::hash_combine(math::hash_combine(math::hash_combine(0, static_cast<std::uint32_t>(c.x)), static_cast<std::uint32_t>(c.y)),
                            static_cast<std::uint32_t>(c.z));
    }
};

PointCell cell_of(math::Vec3<double> const& p);

// The points of a list by cell; each point as often as the list holds it.
class PointCellGrid {
public:
    explicit PointCellGrid(std::vector<math::Vec3<double>> const& points);
    std::vector<math::Vec3<double>> const* points_in(PointCell const& cell) const;

private:
    tsl::hopscotch_map<PointCell, std::vector<math::Vec3<double>>, PointCellHash> cells_;
};

// The points of the 27 cells around `p` within `radius` of it, exact copies of `p` left out. The order
// is unspecified.
std::vector<math::Vec3<double>> NearPointsInGrid(PointCellGrid const& grid, math::Vec3<double> const& p, double radius);

// Point -> its representative. Every point of the snapped list has an entry.
using vertex_snap_map_t = tsl::hopscotch_map<math::Vec3<double>, math::Vec3<double>, Vec3dHash>;

// In list order, each point without an entry becomes its own representative, and every point within
// 0.005 of it that has no entry yet moves onto it. A point moves only onto an earlier point that is
// its own representative; chains are not followed: (0, 0, 0), (0.004, 0, 0), (0.008, 0, 0) maps the
// second point onto the first and leaves the third where it is.
vertex_snap_map_t SnapNearVertices(std::vector<math::Vec3<double>> const& points);

// The representative of `p`; `p` itself when the map has no entry for it.
math::Vec3<double> SnappedVertex(vertex_snap_map_t const& snap, math::Vec3<double> const& p);

// The smallest distance between a point and a different point of its 27 cells; none when no point has
// such a neighbour.
std::optional<double> MinVertexDistance(std::vector<math::Vec3<double>> const& points);

}  // namespace gfx
