/*
 * Checks a Delaunay triangulation of plane points and the flat surfaces built from 3D outlines on
 * top of it. No triangle list is written down for the point sets; instead, the result is tested
 * for properties that a correct one must have: winding, total area, edge use and empty
 * circumcircles. The hull area comes from a separate algorithm, so that gaps and overlaps show up
 * as a difference. The winding turns round between the layers: the plane triangulation yields
 * clockwise triangles, the outline surface counter-clockwise ones seen from above.
 */
#include "math_src/triangulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

#include "math_src/delaunay.h"
#include "support/test_support.h"

namespace {

using V2 = math::Vec2<double>;
using V3f = math::Vec3<float>;

// Twice the signed area of o, a, b: positive when they run counter-clockwise, zero when they lie
// on one line.
double cross(V2 const& o, V2 const& a, V2 const& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Andrew's monotone chain: the area of the convex hull, as the oracle for coverage.
double hull_area(std::vector<V2> p) {
    // The chain needs points ordered by x, with ties broken by y, or vertical runs would be walked
    // in a random order.
    std::sort(p.begin(), p.end(), [](V2 const& a, V2 const& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<V2> hull(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Popping on zero as well drops repeated points and points in the middle of a hull side.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0)
            --k;
        hull[k++] = p[i];
    }
    // The way back builds the upper chain, and lower keeps it from popping the finished lower one.
    // It starts at the last point but one, as the last is already on the hull. p must not be
    // empty, since p.size() - 1 would wrap round.
    for (std::size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], p[i]) <= 0)
            --k;
        hull[k++] = p[i];
    }
    // A fan around hull[0]. The closing entry repeats hull[0], so its triangle adds nothing.
    double area = 0;
    for (std::size_t i = 1; i + 1 < k; ++i)
        area += cross(hull[0], hull[i], hull[i + 1]) * 0.5;
    return area;
}

// The triangulation takes its input as x, y, x, y and so on, while its result indexes whole
// points.
std::vector<double> flat(std::vector<V2> const& points) {
    std::vector<double> xy;
    for (V2 const& p : points)
        xy.insert(xy.end(), {p.x, p.y});
    return xy;
}

// A triangulation of the convex hull, Delaunay, with every triangle clockwise: checked through the
// areas (all negative, summing to the hull's), the edges (each inner edge once in each direction)
// and empty circumcircles (up to rounding, so four points on one circle pass either way).
void expect_delaunay(std::vector<V2> const& points, char const* name) {
    std::vector<std::uint32_t> const tris = math::delaunay_triangulate(flat(points));
    ASSERT_EQ(tris.size() % 3, 0u) << name;
    double area = 0, scale = 0;
    for (V2 const& p : points)
        scale = std::max({scale, std::abs(p.x), std::abs(p.y)});
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
    for (std::size_t t = 0; t < tris.size(); t += 3) {
        V2 const &a = points[tris[t]], &b = points[tris[t + 1]], &c = points[tris[t + 2]];
        double const signed_area = cross(a, b, c) * 0.5;
        // Strictly below zero, which rejects flat triangles too. An ASSERT leaves only this
        // helper, so the calling test goes on with its next point set.
        ASSERT_LT(signed_area, 0) << name << " triangle " << t / 3;
        area -= signed_area;
        for (int k = 0; k < 3; ++k)
            ++directed[{tris[t + k], tris[t + (k + 1) % 3]}];

        // Circumcircle of the counter-clockwise a, c, b.
        double const d = 2 * (a.x * (c.y - b.y) + c.x * (b.y - a.y) + b.x * (a.y - c.y));
        double const ux = ((a.x * a.x + a.y * a.y) * (c.y - b.y) + (c.x * c.x + c.y * c.y) * (b.y - a.y) +
                           (b.x * b.x + b.y * b.y) * (a.y - c.y)) / d;
        double const uy = ((a.x * a.x + a.y * a.y) * (b.x - c.x) + (c.x * c.x + c.y * c.y) * (a.x - b.x) +
                           (b.x * b.x + b.y * b.y) * (c.x - a.x)) / d;
        double const r2 = (a.x - ux) * (a.x - ux) + (a.y - uy) * (a.y - uy);
        for (V2 const& p : points) {
            double const d2 = (p.x - ux) * (p.x - ux) + (p.y - uy) * (p.y - uy);
            // The loop includes the triangle's own corners, whose distance equals the radius up to
            // rounding, so some slack is needed. It grows with the squared coordinates, as the
            // rounding error does.
            ASSERT_GE(d2, r2 - 1e-9 * (r2 + scale * scale)) << name << " point inside a circumcircle";
        }
    }
    for (auto const& [edge, count] : directed) {
        // Two triangles of the same winding that run along an edge in the same direction would lie
        // on the same side of it and overlap.
        EXPECT_EQ(count, 1) << name;
        EXPECT_LE(directed.count({edge.second, edge.first}), 1u) << name;
    }
    EXPECT_NEAR(area, hull_area(points), 1e-9 * scale * scale) << name;
}

TEST(Delaunay, TriangulatesTheConvexHullClockwise) {
    // The fixed seed makes a failure repeatable.
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> coord(-50, 50);
    std::vector<V2> random;
    for (int i = 0; i < 150; ++i)
        random.push_back({coord(rng), coord(rng)});
    expect_delaunay(random, "random");

    std::vector<V2> grid;  // many points on one circle, collinear hull sides
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x)
            grid.push_back({double(x), double(y)});
    // Shuffling removes the row order in which the grid was generated.
    std::shuffle(grid.begin(), grid.end(), rng);
    expect_delaunay(grid, "grid");

    // The first points of the sweep lie on one vertical line, and points repeat.
    std::vector<V2> const leading_line{{0, 3}, {0, 0}, {0, 1}, {0, 2}, {2, 1}, {0, 1}, {3, -1}, {1, 5}, {2, 1}};
    // The repeated (0, 1) and (2, 1) must not lead to triangles of zero area.
    expect_delaunay(leading_line, "leading line");
    expect_delaunay({{0, 0}, {1, 0}, {0, 1}}, "one triangle");
    expect_delaunay({{5, 0}, {1, 0}, {3, 0}, {2, 0}, {3, 4}}, "fan to one apex");
    expect_delaunay({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {1.5, -2}, {4, 0}, {5, 0}}, "apex below, line continues");
}

TEST(Delaunay, PointsThatAdmitNoTriangleFail) {
    struct case_t {
        char const* name;
        std::vector<V2> points;
    };
    // With fewer than three distinct points, or all of them on one line, the input is well formed
    // but has no answer, hence a runtime_error.
    case_t const cases[] = {
        {"none", {}},
        {"one", {{1, 2}}},
        {"two", {{1, 2}, {3, 4}}},
        {"one point thrice", {{1, 2}, {1, 2}, {1, 2}}},
        {"on one line", {{0, 0}, {4, 2}, {0.4, 0.2}, {3.6, 1.8}, {2, 1}}},
        {"vertical line", {{3, 0}, {3, 9}, {3, -2}}},
    };
    for (case_t const& c : cases) {
        try {
            math::delaunay_triangulate(flat(c.points));
            ADD_FAILURE() << c.name;
        } catch (std::runtime_error const& e) {
            EXPECT_STREQ(e.what(), "not triangulation") << c.name;
        }
    }
    std::vector<double> const nan{0, 0, 1, 0, std::nan(""), 1};
    // Malformed input is told apart by its type: invalid_argument is not a runtime_error, so a
    // handler for the case above does not catch it.
    EXPECT_THROW(math::delaunay_triangulate(nan), std::invalid_argument);
    // Five numbers leave the last point without its y.
    std::vector<double> const odd{0, 0, 1, 0, 1};
    EXPECT_THROW(math::delaunay_triangulate(odd), std::invalid_argument);
}

// The areas are signed and seen from above, so a triangle facing down would reduce the sum.
double total_area(std::vector<math::Triangle3<float>> const& tris) {
    double area = 0;
    for (auto const& t : tris)
        area += 0.5 * (double(t.p1.x - t.p0.x) * (t.p2.y - t.p0.y) - double(t.p1.y - t.p0.y) * (t.p2.x - t.p0.x));
    return area;
}

bool faces_up(math::Triangle3<float> const& t) {
    return (t.p1.x - t.p0.x) * (t.p2.y - t.p0.y) - (t.p1.y - t.p0.y) * (t.p2.x - t.p0.x) > 0;
}

// A square lake: its four corners and the four points of the inner ring (80 % size, same centre).
TEST(OutlineTriangulation, SquareLakeIsAFlatUpwardSurface) {
    std::vector<V3f> const outline{{0, 0, 5}, {10, 0, 5}, {10, 10, 5}, {0, 10, 5}};
    test::LogCapture log;
    std::vector<math::Triangle3<float>> const tris = math::triangulate_delau(outline);
    EXPECT_EQ(log.text(), "");
    // That is 2 * 8 - 2 - 4 = 10.
    EXPECT_EQ(tris.size(), 10u);  // 2n - 2 - h for 8 points, 4 of them on the hull
    std::vector<V3f> corners;
    for (auto const& t : tris) {
        EXPECT_TRUE(faces_up(t));
        for (V3f const& p : {t.p0, t.p1, t.p2}) {
            EXPECT_EQ(p.z, 5.0f);
            corners.push_back(p);
        }
    }
    // The inner ring adds points but cuts no hole: the whole 10 by 10 square is covered.
    EXPECT_NEAR(total_area(tris), 100.0, 1e-4);
    std::sort(corners.begin(), corners.end(), math::LexLess{});
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    // The ring is shrunk about the centre (5, 5), so a corner at 0 moves to 5 - 0.8 * 5 = 1 and
    // one at 10 to 9.
    EXPECT_EQ(corners, (std::vector<V3f>{{0, 0, 5}, {0, 10, 5}, {1, 1, 5}, {1, 9, 5}, {9, 1, 5}, {9, 9, 5}, {10, 0, 5}, {10, 10, 5}}));
    EXPECT_TRUE(std::is_sorted(tris.begin(), tris.end(), [](auto const& a, auto const& b) {
        auto const key = [](math::Triangle3<float> const& t) {
            // z is left out of the key because the surface is flat.
            return std::array<float, 6>{t.p0.x, t.p0.y, t.p1.x, t.p1.y, t.p2.x, t.p2.y};
        };
        return key(a) < key(b);
    }));

    // Repeated outline points change nothing.
    std::vector<V3f> repeated = outline;
    // One copy sits next to its twin and the other closes the outline on its first point. The
    // whole lists are compared, so the order of the triangles must not change either.
    repeated.insert(repeated.begin() + 2, outline[1]);
    repeated.push_back(outline[0]);
    EXPECT_EQ(math::triangulate_delau(repeated), tris);
}

TEST(OutlineTriangulation, SurfaceLiesAtTheLowestOutlineHeight) {
    std::vector<V3f> outline;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> wobble(0.8f, 1.2f), height(2.0f, 4.0f);
    for (int i = 0; i < 40; ++i) {
        // The radius varies between 24 and 36, so the outline may have dents.
        float const angle = 6.2831853f * i / 40, r = 30 * wobble(rng);
        outline.push_back({100 + r * std::cos(angle), -20 + r * std::sin(angle), height(rng)});
    }
    // Lower than the random heights, which start at 2, so the expected level is known.
    outline[17].z = 1.5f;
    std::vector<math::Triangle3<float>> const tris = math::triangulate_delau(outline);
    ASSERT_FALSE(tris.empty());
    std::vector<V2> points;
    for (auto const& t : tris) {
        EXPECT_TRUE(faces_up(t));
        for (V3f const& p : {t.p0, t.p1, t.p2}) {
            EXPECT_EQ(p.z, 1.5f);
            points.push_back({p.x, p.y});
        }
    }
    // The points come from the result itself, so this shows that the triangles fill the convex
    // hull of their own corners. The tolerance is wider than for the doubles above because the
    // corners are floats.
    EXPECT_NEAR(total_area(tris), hull_area(points), 1e-2);
}

TEST(OutlineTriangulation, OutlinesWithoutAreaGiveNothing) {
    struct case_t {
        char const* name;
        std::vector<V3f> outline;
        bool logs;
    };
    // Distinct points without area are logged as an error, but a single repeated point or an empty
    // outline returns nothing without a word.
    case_t const cases[] = {
        {"on one line", {{0, 0, 0}, {1, 1, 0}, {3, 3, 1}}, true},
        {"two points", {{0, 0, 0}, {4, 2, 0}}, true},
        {"one point thrice", {{2, 2, 1}, {2, 2, 1}, {2, 2, 1}}, false},
        {"empty", {}, false},
    };
    for (case_t const& c : cases) {
        test::LogCapture log;
        EXPECT_TRUE(math::triangulate_delau(c.outline).empty()) << c.name;
        // The search text stops before the source line number, so edits to the logging file do not
        // break the test.
        std::vector<std::string> const errors = log.lines_with("(E) not triangulation  [/triangulator.cpp:");
        EXPECT_EQ(errors.size(), c.logs ? 1u : 0u) << c.name << ": " << log.text();
        if (!c.logs) {
            EXPECT_EQ(log.text(), "") << c.name;
        }
    }
}

}  // namespace
