/*
 * Turns an outline into a flat mesh in three stages: the outline is flattened and doubled into a
 * 2D point set, that set is triangulated in doubles, and the triangles are lifted back to float at
 * one height. Points and triangles are each sorted and stripped of repeats, so a closing point
 * equal to the first adds nothing. Exceptions from the triangulation stage end here as a log line
 * and an empty list.
 */
#include "math_src/triangulator.h"

#include <algorithm>
#include <array>
#include <exception>

#include "math_src/delaunay.h"
#include "util_src/log.h"

namespace math {
namespace {

using point_t = Vec2<double>;
using flat_triangle_t = std::array<point_t, 3>;

// y decides only when neither x is less than the other: (1, 5) sorts before (2, 0), and (1, 2)
// before (1, 5).
bool point_less(point_t const& a, point_t const& b) {
    if (coord_less(a.x, b.x) || coord_less(b.x, a.x))
        return coord_less(a.x, b.x);
    return coord_less(a.y, b.y);
}

bool triangle_less(flat_triangle_t const& a, flat_triangle_t const& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), point_less);
}

// The outline's (x, y), then the same points pulled 20 % of the way towards the centre of their
// bounding box, so that a lake always has inner points to triangulate against; sorted and unique.
std::vector<point_t> outline_and_inner_ring(std::vector<Vec3<float>> const& outline) {
    std::vector<point_t> points;
    points.reserve(outline.size() * 2);
    for (Vec3<float> const& p : outline)
        points.push_back({p.x, p.y});
    // The outline must not be empty, since these iterators are dereferenced. They are used up in
    // the centre before the points grow.
    auto const [min_x, max_x] = std::minmax_element(points.begin(), points.end(),
                                                    [](point_t const& a, point_t const& b) { return a.x < b.x; });
    auto const [min_y, max_y] = std::minmax_element(points.begin(), points.end(),
                                                    [](point_t const& a, point_t const& b) { return a.y < b.y; });
    point_t const centre{(min_x->x + max_x->x) * 0.5, (min_y->y + max_y->y) * 0.5};
    std::size_t const n = points.size();
    // The count is fixed beforehand, so only original points are pulled. In a square from (0, 0)
    // to (10, 10) the centre is (5, 5), and (0, 0) gives (1, 1) while (10, 10) gives (9, 9).
    for (std::size_t i = 0; i < n; ++i)
        points.push_back(points[i] + (centre - points[i]) * 0.2);
    std::sort(points.begin(), points.end(), point_less);
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

// The Delaunay triangles with their corners reversed (upward-facing), sorted, repeats removed.
std::vector<flat_triangle_t> triangulate(std::vector<point_t> const& points) {
    std::vector<double> coords;
    coords.reserve(points.size() * 2);
    for (point_t const& p : points)
        coords.insert(coords.end(), {p.x, p.y});
    std::vector<std::uint32_t> const indices = delaunay_triangulate(coords);
    std::vector<flat_triangle_t> triangles;
    triangles.reserve(indices.size() / 3);
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
        triangles.push_back({points[indices[i + 2]], points[indices[i + 1]], points[indices[i]]});
    // Sorting puts equal triangles side by side for the unique step. Two triangles are equal only
    // when their corners match in the same order.
    std::sort(triangles.begin(), triangles.end(), triangle_less);
    triangles.erase(std::unique(triangles.begin(), triangles.end()), triangles.end());
    return triangles;
}

}  // namespace

std::vector<Triangle3<float>> triangulate_delau(std::vector<Vec3<float>> const& outline) {
    if (outline.empty())
        return {};
    float const z0 = std::min_element(outline.begin(), outline.end(), [](Vec3<float> const& a, Vec3<float> const& b) {
                         return a.z < b.z;
                     })->z;
    std::vector<point_t> const points = outline_and_inner_ring(outline);
    // Two distinct outline points pass this check: (0, 0) and (10, 0) add (1, 0) and (9, 0), four
    // points on one line.
    if (points.size() < 3)
        return {};

    std::vector<flat_triangle_t> triangles;
    try {
        triangles = triangulate(points);
    } catch (std::exception const& e) {
        LOG_E << e.what();
        return {};
    } catch (...) {
        LOG_E << "Unknown exception";
        return {};
    }

    std::vector<Triangle3<float>> out;
    out.reserve(triangles.size());
    // Outline coordinates began as floats and convert back exactly; only the pulled points are
    // rounded here.
    auto const corner = [z0](point_t const& p) { return Vec3<float>{static_cast<float>(p.x), static_cast<float>(p.y), z0}; };
    for (flat_triangle_t const& t : triangles)
        out.push_back({corner(t[0]), corner(t[1]), corner(t[2])});
    return out;
}

}  // namespace math
