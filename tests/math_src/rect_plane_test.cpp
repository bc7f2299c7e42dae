// Rectangle-edge distances, plane projection and grid-region copies.

#include "math_src/rect_plane.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

TEST(RectPlane, PointToRectangleEdge) {
    math::Rect<float> const r{0.0f, 0.0f, 2.0f, 2.0f};
    struct case_t {
        math::Vec2<float> p;
        float d2;
        bool inside;
    };
    std::vector<case_t> const cases = {
        {{1.0f, 3.0f}, 1.0f, false}, {{1.0f, 1.0f}, 1.0f, true},   {{2.0f, 2.0f}, 0.0f, true},
        {{1.0f, 0.5f}, 0.25f, true}, {{-3.0f, -4.0f}, 25.0f, false}, {{1.9f, 1.0f}, 0.01f, true},
    };
    for (case_t const& c : cases) {
        auto const [d2, inside] = math::point_rect_edge_dist2(r, c.p);
        EXPECT_NEAR(d2, c.d2, 1e-5f) << c.p.x << ", " << c.p.y;
        EXPECT_EQ(inside, c.inside) << c.p.x << ", " << c.p.y;
    }
    // A NaN coordinate has to come out as outside.
    EXPECT_FALSE(math::point_rect_edge_dist2(r, {std::nanf(""), 1.0f}).second);
}

TEST(RectPlane, ProjectsOntoAPlane) {
    // Only the part along the normal is removed: 7 - 2 = 5 comes off z, while x and y stay.
    math::Vec3<float> const p = math::ProjectPointOnPlane({0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 1.0f}, {5.0f, 5.0f, 7.0f});
    EXPECT_EQ(p, (math::Vec3<float>{5.0f, 5.0f, 2.0f}));
}

TEST(RectPlane, CopiesARegionIntoTheSpareGrid) {
    std::vector<unsigned char> cells(100);
    std::iota(cells.begin(), cells.end(), 0);
    // Each cell holds 10 * y + x, so a value tells where it came from: 12 is x = 2, y = 1.
    math::marray<unsigned char> const source({10, 10}, std::move(cells));
    // A spare larger than the region, full of old bytes.
    math::marray<unsigned char> spare({6, 6}, std::vector<unsigned char>(36, 99));
    // The upper bounds are exclusive, x 2 to 4 and y 1 to 2, and none of the spare's 99s may
    // survive.
    math::marray<unsigned char> const region = math::CopyGridRegion(source, {2, 1, 5, 3}, std::move(spare));
    EXPECT_EQ(region.size(), (math::marray_size_t{3, 2}));
    EXPECT_EQ(region.data(), (std::vector<unsigned char>{12, 13, 14, 22, 23, 24}));

    // An empty axis leaves the other extent as it is.
    EXPECT_EQ(math::CopyGridRegion(source, {4, 2, 4, 5}, {}).size(), (math::marray_size_t{0, 3}));
    EXPECT_EQ(math::CopyGridRegion(source, {4, 2, 6, 2}, {}).size(), (math::marray_size_t{2, 0}));
    // A rectangle reaching outside the source is cut to it.
    math::marray<unsigned char> const cut = math::CopyGridRegion(source, {8, 8, 14, 20}, {});
    EXPECT_EQ(cut.size(), (math::marray_size_t{2, 2}));
    EXPECT_EQ(cut.data(), (std::vector<unsigned char>{88, 89, 98, 99}));
}

}  // namespace
