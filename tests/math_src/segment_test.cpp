/*
 * Pins down resizing, closest points, squared distances and crossing tests for 2D and 3D segments,
 * with inputs whose answers can be worked out by hand. Segments of zero length run through several
 * tests, since they have no direction to project on or scale along. Results are mostly compared
 * exactly, which works because the expected coordinates are small numbers that a float holds
 * without rounding.
 */
#include "math_src/segment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;
using L2 = math::Line2<float>;
using L3 = math::Line3<float>;

// The midpoint stays and half the new length goes to each side: for 0 to 2 with length 4, the
// midpoint 1 gives -1 and 3.
TEST(Segment, SetLengthScalesAboutTheMidpoint) {
    L3 const s = math::segment_set_length3({{0, 0, 0}, {2, 0, 0}}, 4.0f);
    EXPECT_EQ(s.start, (V3{-1, 0, 0}));
    EXPECT_EQ(s.end, (V3{3, 0, 0}));
    L2 const t = math::segment_set_length2d({{1, 1}, {1, 5}}, 1.0f);
    EXPECT_EQ(t.start, (V2{1, 2.5f}));
    EXPECT_EQ(t.end, (V2{1, 3.5f}));
    // A negative length turns the segment round.
    L2 const r = math::segment_set_length2d({{0, 0}, {2, 0}}, -2.0f);
    EXPECT_EQ(r.start, (V2{2, 0}));
    EXPECT_EQ(r.end, (V2{0, 0}));
}

TEST(Segment, SetLengthOfAZeroLengthSegmentReturnsItUnchanged) {
    // With both ends equal there is no direction to stretch along, so the requested 5 is ignored
    // and no NaN may appear.
    L3 const s = math::segment_set_length3({{1, 2, 3}, {1, 2, 3}}, 5.0f);
    EXPECT_EQ(s.start, (V3{1, 2, 3}));
    EXPECT_EQ(s.end, (V3{1, 2, 3}));
    L2 const t = math::segment_set_length2d({{4, 5}, {4, 5}}, 0.5f);
    EXPECT_EQ(t.start, (V2{4, 5}));
    EXPECT_EQ(t.end, (V2{4, 5}));
}

TEST(Segment, ClosestPointClampsToTheEnds) {
    L3 const seg{{0, 0, 0}, {10, 0, 0}};
    struct case_t {
        V3 q;
        V3 want;
    };
    // The projection is limited to the segment, so a query past an end yields that end itself and
    // not a point on the infinite line.
    case_t const cases[] = {
        {{-5, 3, 0}, {0, 0, 0}},   // beyond the first end
        {{15, -3, 1}, {10, 0, 0}},  // beyond the second end
        {{4, 7, -2}, {4, 0, 0}},
        {{0, 1, 0}, {0, 0, 0}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.q.x);
        EXPECT_EQ(math::closest_point_on_segment3(c.q, seg), c.want);
    }
    EXPECT_EQ(math::closest_point_on_segment3({5, 5, 5}, {{1, 1, 1}, {1, 1, 1}}), (V3{1, 1, 1}));
    // The 2D function takes the segment first and the point second, the reverse of the 3D one
    // above.
    EXPECT_EQ(math::closest_point_on_segment2({{0, 0}, {0, 4}}, {3, 1}), (V2{0, 1}));
    EXPECT_EQ(math::closest_point_on_segment2({{0, 0}, {0, 4}}, {3, -1}), (V2{0, 0}));
}

TEST(Segment, SquaredDistanceToASegment) {
    L2 const seg{{-1, 0}, {1, 0}};
    struct case_t {
        V2 q;
        float want;
    };
    // Distances stay squared: (2, 1) is nearest to the end (1, 0), which gives 1 + 1 = 2.
    case_t const cases[] = {
        {{0, 2}, 4.0f},   // above the middle
        {{3, 0}, 4.0f},   // clamped to the end (1, 0)
        {{-3, 0}, 4.0f},  // clamped to the end (-1, 0)
        {{2, 1}, 2.0f},
        {{0.5f, 0}, 0.0f},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.q.x);
        EXPECT_FLOAT_EQ(math::point_segment_dist2_2d(seg, c.q), c.want);
    }
    // A segment that is a single point falls back to the point distance, 9 + 16 = 25.
    EXPECT_FLOAT_EQ(math::point_segment_dist2_2d({{1, 1}, {1, 1}}, {4, 5}), 25.0f);
    EXPECT_FLOAT_EQ(math::PointSegmentDistanceSq({0, 3, 4}, {{0, 0, 0}, {0, 0, 10}}), 9.0f);
    EXPECT_FLOAT_EQ(math::PointSegmentDistanceSq({0, 0, -2}, {{0, 0, 0}, {0, 0, 10}}), 4.0f);
}

TEST(Segment, IntersectionOfTwoSegments) {
    struct case_t {
        char const* what;
        L2 p;
        L2 q;
        bool want;
    };
    // Touching counts as an intersection, but parallel segments give false even where they
    // overlap, so a caller cannot use this to detect shared stretches.
    case_t const cases[] = {
        {"crossing diagonals", {{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}, true},
        {"apart", {{0, 0}, {1, 0}}, {{2, -1}, {2, 1}}, false},
        {"would cross beyond q's end", {{0, 0}, {4, 0}}, {{2, 1}, {2, 0.5f}}, false},
        {"parallel overlapping", {{0, 0}, {4, 0}}, {{1, 0}, {3, 0}}, false},
        {"end on the other's middle", {{0, 0}, {2, 0}}, {{1, 0}, {1, 3}}, true},
        {"ends touching", {{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, true},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(math::segments_intersect2d(c.p, c.q), c.want);
        // The order of the two segments and their directions never change the answer.
        EXPECT_EQ(math::segments_intersect2d(c.q, c.p), c.want);
        EXPECT_EQ(math::segments_intersect2d({c.p.end, c.p.start}, c.q), c.want);
        EXPECT_EQ(math::segments_intersect2d(c.p, {c.q.end, c.q.start}), c.want);
    }
}

}  // namespace
