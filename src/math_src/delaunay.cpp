#include "math_src/delaunay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include <tsl/hopscotch_map.h>

namespace math {
namespace {

// Incremental sweep: the points are inserted in lexicographic order (x, then y), so each new point
// lies outside the hull of the points before it. It is joined to every hull edge it sees, and the
// edges opposite it are then flipped until they are locally Delaunay (Lawson). The hull is a plain
// vector scanned per point: the lakes have a few hundred points, and a linked hull with a spatial
// hash would buy nothing there. Triangles are kept counter-clockwise inside and reversed on output.

struct point_t {
    double x = 0;
    double y = 0;
};

// Shewchuk's error bounds for the floating-point evaluation of the two determinants: beyond the
// bound the computed sign is the exact sign, within it the answer counts as zero.
constexpr double epsilon = 0x1p-53;
constexpr double orient_bound = (3.0 + 16.0 * epsilon) * epsilon;
constexpr double incircle_bound = (10.0 + 96.0 * epsilon) * epsilon;

// +1 when c lies left of a->b (a, b, c counter-clockwise), -1 right of it, 0 undecided.
int orient(point_t const& a, point_t const& b, point_t const& c) {
    double const left = (b.x - a.x) * (c.y - a.y);
    double const right = (b.y - a.y) * (c.x - a.x);
    double const det = left - right;
    double const bound = orient_bound * (std::abs(left) + std::abs(right));
    return det > bound ? 1 : (det < -bound ? -1 : 0);
}

// True only when d lies certainly inside the circumcircle of the counter-clockwise a, b, c.
bool in_circle(point_t const& a, point_t const& b, point_t const& c, point_t const& d) {
    double const adx = a.x - d.x, ady = a.y - d.y;
    double const bdx = b.x - d.x, bdy = b.y - d.y;
    double const cdx = c.x - d.x, cdy = c.y - d.y;
    double const alift = adx * adx + ady * ady;
    double const blift = bdx * bdx + bdy * bdy;
    double const clift = cdx * cdx + cdy * cdy;
    double const bc = bdx * cdy, cb = cdx * bdy;
    double const ca = cdx * ady, ac = adx * cdy;
    double const ab = adx * bdy, ba = bdx * ady;
    double const det = alift * (bc - cb) + blift * (ca - ac) + clift * (ab - ba);
    double const permanent = (std::abs(bc) + std::abs(cb)) * alift + (std::abs(ca) + std::abs(ac)) * blift +
                             (std::abs(ab) + std::abs(ba)) * clift;
    return det > incircle_bound * permanent;
}

class sweep_t {
public:
    explicit sweep_t(std::vector<point_t> points) : points_(std::move(points)), edges_(16) {}

    std::vector<std::uint32_t> run() {
        std::vector<std::uint32_t> order = sorted_unique_points();
        std::size_t const first_free = seed(order);
        for (std::size_t i = first_free; i < order.size(); ++i)
            insert(order[i]);
        std::vector<std::uint32_t> out;
        out.reserve(triangles_.size() * 3);
        for (triangle_t const& t : triangles_)
            out.insert(out.end(), {t[0], t[2], t[1]});  // clockwise, as the callers expect
        return out;
    }

private:
    using triangle_t = std::array<std::uint32_t, 3>;  // counter-clockwise

    static std::uint64_t key(std::uint32_t from, std::uint32_t to) {
        return (static_cast<std::uint64_t>(from) << 32) | to;
    }

    std::vector<std::uint32_t> sorted_unique_points() const {
        std::vector<std::uint32_t> order(points_.size());
        std::iota(order.begin(), order.end(), 0u);
        auto const less = [this](std::uint32_t i, std::uint32_t j) {
            point_t const &a = points_[i], &b = points_[j];
            return a.x < b.x || (a.x == b.x && (a.y < b.y || (a.y == b.y && i < j)));
        };
        std::sort(order.begin(), order.end(), less);
        auto const same = [this](std::uint32_t i, std::uint32_t j) {
            return points_[i].x == points_[j].x && points_[i].y == points_[j].y;
        };
        order.erase(std::unique(order.begin(), order.end(), same), order.end());
        return order;
    }

    // The first triangles: the leading run of points on one line (in order along it) fanned to the
    // first point off that line. Returns the position of the next point to insert.
    std::size_t seed(std::vector<std::uint32_t> const& order) {
        if (order.size() < 3)
            throw std::runtime_error("not triangulation");
        std::size_t k = 2;
        while (k < order.size() && orient(points_[order[0]], points_[order[k - 1]], points_[order[k]]) == 0)
            ++k;
        if (k == order.size())
            throw std::runtime_error("not triangulation");
        std::uint32_t const apex = order[k];
        bool const apex_left = orient(points_[order[0]], points_[order[k - 1]], points_[apex]) > 0;
        for (std::size_t i = 0; i + 1 < k; ++i) {
            if (apex_left)
                add_triangle({order[i], order[i + 1], apex});
            else
                add_triangle({order[i + 1], order[i], apex});
        }
        // Counter-clockwise hull: along the line then to the apex, or the other way round.
        hull_.assign(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k));
        if (!apex_left)
            std::reverse(hull_.begin(), hull_.end());
        hull_.push_back(apex);
        return k + 1;
    }

    // Joins point q to the run of hull edges it sees (q on their outer, right-hand side). A point that
    // sees no edge for certain lies on the hull within rounding and is left out.
    void insert(std::uint32_t q) {
        std::size_t const h = hull_.size();
        auto const sees = [&](std::size_t e) {
            return orient(points_[hull_[e]], points_[hull_[(e + 1) % h]], points_[q]) < 0;
        };
        std::size_t seen = 0;
        while (seen < h && !sees(seen))
            ++seen;
        if (seen == h)
            return;
        std::size_t first = seen;  // first edge of the run, walking backwards
        std::size_t count = 1;
        while (count < h && sees((first + h - 1) % h)) {
            first = (first + h - 1) % h;
            ++count;
        }
        while (count < h && sees((first + count) % h))
            ++count;

        std::vector<std::uint32_t> to_legalize;
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t const e = (first + i) % h;
            std::uint32_t const u = hull_[e], v = hull_[(e + 1) % h];
            to_legalize.push_back(add_triangle({v, u, q}));
        }
        // The run's inner vertices leave the hull; q takes their place.
        std::vector<std::uint32_t> hull;
        hull.reserve(h + 1);
        std::size_t const last_vertex = (first + count) % h;
        for (std::size_t i = 0; i < h; ++i) {
            std::size_t const at = (last_vertex + i) % h;  // from the run's end round to its start
            hull.push_back(hull_[at]);
            if (at == first)
                break;
        }
        hull.push_back(q);
        hull_ = std::move(hull);

        for (std::uint32_t const t : to_legalize)
            legalize(t);
    }

    // Stores the triangle and its edges; returns its number. Edge k runs t[k] -> t[k + 1].
    std::uint32_t add_triangle(triangle_t const& t) {
        auto const index = static_cast<std::uint32_t>(triangles_.size());
        triangles_.push_back(t);
        register_edges(index);
        return index;
    }

    void register_edges(std::uint32_t index) {
        triangle_t const& t = triangles_[index];
        for (int k = 0; k < 3; ++k)
            edges_[key(t[k], t[(k + 1) % 3])] = index;
    }

    void unregister_edges(std::uint32_t index) {
        triangle_t const& t = triangles_[index];
        for (int k = 0; k < 3; ++k)
            edges_.erase(key(t[k], t[(k + 1) % 3]));
    }

    // Triangle `first` = (a, b, p) with p the newly inserted point: while the triangle (b, a, d)
    // across a->b has d inside the circumcircle, the diagonal a-b becomes p-d, and the two edges
    // opposite p in the new triangles are checked in turn. Every flip is certain in exact arithmetic,
    // so the flips end as they do for exact predicates.
    void legalize(std::uint32_t first) {
        std::vector<std::uint32_t> stack{first};
        while (!stack.empty()) {
            std::uint32_t const t = stack.back();
            stack.pop_back();
            auto const [a, b, p] = triangles_[t];
            auto const across = edges_.find(key(b, a));
            if (across == edges_.end())
                continue;  // a hull edge
            std::uint32_t const t2 = across->second;
            triangle_t const& other = triangles_[t2];
            std::uint32_t const d = other[0] != a && other[0] != b ? other[0] : (other[1] != a && other[1] != b ? other[1] : other[2]);
            point_t const &pa = points_[a], &pb = points_[b], &pp = points_[p], &pd = points_[d];
            if (!in_circle(pa, pb, pp, pd) || orient(pa, pd, pp) <= 0 || orient(pd, pb, pp) <= 0)
                continue;
            unregister_edges(t);
            unregister_edges(t2);
            triangles_[t] = {a, d, p};
            triangles_[t2] = {d, b, p};
            register_edges(t);
            register_edges(t2);
            stack.push_back(t);
            stack.push_back(t2);
        }
    }

    std::vector<point_t> points_;
    std::vector<triangle_t> triangles_;
    tsl::hopscotch_map<std::uint64_t, std::uint32_t> edges_;  // directed edge -> its triangle
    std::vector<std::uint32_t> hull_;                         // counter-clockwise
};

}  // namespace

std::vector<std::uint32_t> delaunay_triangulate(std::span<double const> coords) {
    if (coords.size() % 2 != 0)
        throw std::invalid_argument("odd coordinate count");
    std::vector<point_t> points(coords.size() / 2);
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i] = {coords[2 * i], coords[2 * i + 1]};
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            throw std::invalid_argument("coordinate not finite");
    }
    return sweep_t(std::move(points)).run();
}

}  // namespace math
