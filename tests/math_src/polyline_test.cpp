/*
 * Exercises operations on point lists: measuring and sampling by fraction of length, smoothing and
 * subdividing, finding closest points, and ordering or grouping scattered points. Sampling comes
 * in two forms: one takes only the points and clamps to the ends, the other takes a measure
 * computed beforehand and continues past them. A measure belongs to the points it was made from
 * and must be rebuilt when their number changes. Degenerate input is covered throughout, because
 * coincident points give segments with no direction and a careless division there would produce
 * NaN.
 */
#include "math_src/polyline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "util_src/exception.h"

namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;

void expect_near(V3 const& got, V3 const& want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

void expect_near(std::vector<V3> const& got, std::vector<V3> const& want, float tolerance = 1e-5f) {
    // A size mismatch leaves this helper before the loop can index past the shorter list; the
    // calling test still continues.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        expect_near(got[i], want[i], tolerance);
    }
}

// A train moving along a bent railway, as the renderers do it: measure once, then sample each frame.
TEST(Polyline, CarMovesAlongAMeasuredRailway) {
    std::vector<V3> const rail{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    // For three points the measure holds two segment lengths and three running distances, starting
    // at 0 and ending at the total.
    math::PolylineMeasure const measure = math::measure_polyline(rail);

    EXPECT_FLOAT_EQ(measure.total_length, 20.0f);
    EXPECT_EQ(measure.segment_lengths, (std::vector<float>{10, 10}));
    EXPECT_EQ(measure.distances, (std::vector<float>{0, 10, 20}));
    EXPECT_FLOAT_EQ(math::polyline_length(rail), 20.0f);

    expect_near(math::polyline_point_at_fraction(rail, measure, 0.25f), {5, 0, 0});
    // 0.75 of 20 is 15, which is 5 past the corner at distance 10.
    expect_near(math::polyline_point_at_fraction(rail, measure, 0.75f), {10, 5, 0});
}

TEST(Polyline, LengthOfFewerThanTwoPointsIsZero) {
    EXPECT_EQ(math::polyline_length(std::vector<V3>{}), 0.0f);
    EXPECT_EQ(math::polyline_length(std::vector<V3>{{4, 5, 6}}), 0.0f);
    // The segments measure 5 and 4; the path is left open, so the way back to the start is not
    // counted.
    EXPECT_FLOAT_EQ(math::polyline_length2d(std::vector<V2>{{0, 0}, {3, 4}, {3, 0}}), 9.0f);
}

TEST(Polyline, PointAtFractionClampsToTheEnds) {
    std::vector<V3> const line{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    struct case_t {
        float f;
        V3 want;
    };
    // A fraction of 0.5 lands exactly on the corner, where either adjoining segment must give the
    // same point.
    case_t const cases[] = {
        {-1.0f, {0, 0, 0}}, {0.0f, {0, 0, 0}},    {0.25f, {5, 0, 0}}, {0.5f, {10, 0, 0}},
        {0.75f, {10, 5, 0}}, {1.0f, {10, 10, 0}}, {3.0f, {10, 10, 0}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.f);
        expect_near(math::polyline_point_at_fraction3(line, c.f), c.want);
    }

    std::vector<V2> const flat{{0, 0}, {0, 4}, {3, 4}};
    // The lengths are 4 and 3, so the target distance of 5.5 lies 1.5 into the second segment.
    V2 const p = math::polyline_point_at_fraction2d(flat, 5.5f / 7.0f);
    EXPECT_NEAR(p.x, 1.5f, 1e-5f);
    EXPECT_NEAR(p.y, 4.0f, 1e-5f);
}

TEST(Polyline, PointAtFractionSkipsZeroLengthSegmentsAndKeepsSinglePoints) {
    std::vector<V3> const doubled{{0, 0, 0}, {0, 0, 0}, {4, 0, 0}};
    // The target distance is 2 of 4. Interpolating inside the first segment would divide by its
    // zero length.
    expect_near(math::polyline_point_at_fraction3(doubled, 0.5f), {2, 0, 0});
    std::vector<V3> const single{{7, 8, 9}};
    expect_near(math::polyline_point_at_fraction3(single, 0.5f), {7, 8, 9});
    EXPECT_THROW(math::polyline_point_at_fraction3(std::vector<V3>{}, 0.5f), util::exception);
}

TEST(Polyline, MeasuredPointContinuesStraightBeyondTheEnds) {
    std::vector<V3> const unit{{0, 0, 0}, {1, 0, 0}};
    math::PolylineMeasure const m = math::measure_polyline(unit);
    // Unlike the clamping form, a fraction outside 0 to 1 extends the end segment in its own
    // direction.
    expect_near(math::polyline_point_at_fraction(unit, m, -0.5f), {-0.5f, 0, 0});
    expect_near(math::polyline_point_at_fraction(unit, m, 1.5f), {1.5f, 0, 0});

    // Beyond the end the step is the whole length per unit of f, along the end segment.
    std::vector<V3> const bent{{0, 0, 0}, {10, 0, 0}, {10, 2, 0}};
    math::PolylineMeasure const mb = math::measure_polyline(bent);
    // The total is 12, so the half beyond 1 moves 6 further along the last segment, from y = 2 to
    // y = 8. At -0.25 the point moves 3 back from the start.
    expect_near(math::polyline_point_at_fraction(bent, mb, 1.5f), {10, 8, 0});
    expect_near(math::polyline_point_at_fraction(bent, mb, -0.25f), {-3, 0, 0});
}

TEST(Polyline, MeasuredPointWithZeroLengthEndSegmentStaysFinite) {
    std::vector<V3> const stub{{2, 0, 0}, {2, 0, 0}, {5, 0, 0}};
    math::PolylineMeasure const m = math::measure_polyline(stub);
    // The doubled start gives no direction to continue in, so the point stays put; at the other
    // end, one extra length of 3 leads from 5 to 8.
    expect_near(math::polyline_point_at_fraction(stub, m, -1.0f), {2, 0, 0});
    expect_near(math::polyline_point_at_fraction(stub, m, 2.0f), {8, 0, 0});
}

TEST(Polyline, MeasuredPointRejectsAMeasureOfOtherPoints) {
    std::vector<V3> const line{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    math::PolylineMeasure const other = math::measure_polyline(std::vector<V3>{{0, 0, 0}, {1, 0, 0}});
    // This measure has one segment where the line has two, and using it would pair distances with
    // the wrong points.
    EXPECT_THROW(math::polyline_point_at_fraction(line, other, 0.5f), util::exception);
    // A single point has no segment to extend, so the measured form refuses it even with its own
    // measure, whereas the clamping form returns the point.
    EXPECT_THROW(math::polyline_point_at_fraction(std::vector<V3>{{1, 1, 1}},
                                                  math::measure_polyline(std::vector<V3>{{1, 1, 1}}), 0.5f),
                 util::exception);
}

TEST(Polyline, CornerOffsetIsAUnitCrossSegmentCentredOnTheVertex) {
    std::vector<V2> const line{{0, 0}, {1, 0}, {2, 0}};
    // The direction comes from the chord between the two neighbours, here +x. The start lies half
    // a unit to its right and the end half a unit to its left, so the order tells the sides apart.
    math::Line2<float> const mid = math::polyline_corner_offset(line, 1);
    EXPECT_EQ(mid.start, (V2{1, -0.5f}));
    EXPECT_EQ(mid.end, (V2{1, 0.5f}));

    // At the ends the vertex stands in for its missing neighbour.
    std::vector<V2> const up{{0, 0}, {0, 2}};
    // The chord runs from the vertex itself to its successor, along +y, which puts the right side
    // at +x.
    math::Line2<float> const first = math::polyline_corner_offset(up, 0);
    EXPECT_EQ(first.start, (V2{0.5f, 0}));
    EXPECT_EQ(first.end, (V2{-0.5f, 0}));
    math::Line2<float> const last = math::polyline_corner_offset(up, 1);
    EXPECT_EQ(last.start, (V2{0.5f, 2}));
    EXPECT_EQ(last.end, (V2{-0.5f, 2}));

    // A corner folded back on itself follows the chord, not the segments.
    std::vector<V2> const bend{{0, 0}, {1, 1}, {2, 0}};
    // The neighbours (0, 0) and (2, 0) give a chord along +x, so the cross segment is vertical
    // although both segments slope.
    math::Line2<float> const b = math::polyline_corner_offset(bend, 1);
    EXPECT_EQ(b.start, (V2{1, 0.5f}));
    EXPECT_EQ(b.end, (V2{1, 1.5f}));
}

TEST(Polyline, CornerOffsetWithoutAChordCollapsesOntoTheVertex) {
    std::vector<V2> const single{{3, 4}};
    math::Line2<float> const s = math::polyline_corner_offset(single, 0);
    EXPECT_EQ(s.start, (V2{3, 4}));
    EXPECT_EQ(s.end, (V2{3, 4}));
    // Both neighbours of the middle vertex coincide, so the chord has zero length and cannot be
    // normalized; the offset becomes zero instead of NaN.
    std::vector<V2> const back_and_forth{{0, 0}, {5, 0}, {0, 0}};
    math::Line2<float> const t = math::polyline_corner_offset(back_and_forth, 1);
    EXPECT_EQ(t.start, (V2{5, 0}));
    EXPECT_EQ(t.end, (V2{5, 0}));
    // An index equal to the number of points is refused rather than clamped.
    EXPECT_THROW(math::polyline_corner_offset(single, 1), util::exception);
}

TEST(Polyline, Smooth3AveragesInnerPointsFromTheInput) {
    // The second point averages y to (0 + 3 + 0) / 3 = 1 and the third to (3 + 0 + 3) / 3 = 2.
    // Smoothing in place would feed that 1 into the third point and give 4 / 3.
    std::vector<V3> const zigzag{{0, 0, 0}, {3, 3, 0}, {6, 0, 0}, {9, 3, 0}};
    // Each average reads the original neighbours, not the already smoothed ones.
    expect_near(math::polyline_smooth3(zigzag), {{0, 0, 0}, {3, 1, 0}, {6, 2, 0}, {9, 3, 0}});
    std::vector<V3> const two{{0, 0, 0}, {1, 1, 1}};
    // With two points there is no inner point to average, and the ends stay where they are.
    EXPECT_EQ(math::polyline_smooth3(two), two);
}

TEST(Polyline, SubdivideInsertsEvenlySpacedPoints) {
    std::vector<V3> const seg{{0, 0, 0}, {2, 0, 0}};
    // The count is the number of points inserted in each segment, not the number of pieces: one
    // insertion makes two pieces.
    EXPECT_EQ(math::polyline_subdivide(seg, 1), (std::vector<V3>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));

    std::vector<V3> const bent{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}};
    // Three insertions step by a quarter of a segment. The shared corner appears once, giving 2 *
    // 4 + 1 = 9 points.
    expect_near(math::polyline_subdivide(bent, 3),
                {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}});

    EXPECT_EQ(math::polyline_subdivide(bent, 0), bent);
    EXPECT_EQ(math::polyline_subdivide(std::vector<V3>{{1, 2, 3}}, 2), (std::vector<V3>{{1, 2, 3}}));
    EXPECT_TRUE(math::polyline_subdivide(std::vector<V3>{}, 2).empty());
}

TEST(Polyline, CatmullRomRunsFromTheSecondToTheThirdPoint) {
    V3 const p0{0, 0, 0}, p1{1, 2, 0}, p2{3, 2, 1}, p3{4, 0, 5};
    // The first and last control points shape the tangents only; the curve passes exactly through
    // the middle two.
    EXPECT_EQ(math::catmull_rom_point(p0, p1, p2, p3, 0.0f), p1);
    EXPECT_EQ(math::catmull_rom_point(p0, p1, p2, p3, 1.0f), p2);
    // Evenly spaced points on a line give evenly spaced samples: the curve is the line itself.
    expect_near(math::catmull_rom_point({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, 0.25f), {1.25f, 1.25f, 1.25f});
    // The tangent at p1 is half the chord from p0 to p2: the curve leaves p1 heading that way.
    V3 const just_after = math::catmull_rom_point(p0, p1, p2, p3, 1e-3f);
    // A finite difference approximates the tangent. Its small step leaves an error of about 1.5e-3
    // from the curvature, hence the looser tolerance of 1e-2.
    V3 const heading = (just_after - p1) / 1e-3f;
    expect_near(heading, (p2 - p0) * 0.5f, 1e-2f);
}

TEST(Polyline, ExtendEndsAddsMirroredPhantomPoints) {
    // Each phantom point is the end reflected from its neighbour: 2 * (1, 0) - (2, 1) = (0, -1) at
    // the front and 2 * (4, 1) - (2, 1) = (6, 1) at the back. Reflection needs a neighbour, so one
    // point is an error.
    EXPECT_EQ(math::extend_polyline_ends({{1, 0, 0}, {2, 1, 0}, {4, 1, 0}}),
              (std::vector<V3>{{0, -1, 0}, {1, 0, 0}, {2, 1, 0}, {4, 1, 0}, {6, 1, 0}}));
    EXPECT_THROW(math::extend_polyline_ends({{1, 0, 0}}), util::exception);
}

TEST(Polyline, SmoothResamplesAtTheSpacingAndKeepsTheInputPoints) {
    std::vector<V3> const seg{{0, 0, 0}, {10, 0, 0}};
    // ceil(10 / 4) = 3 samples on the segment (t = 0, 1/3, 2/3) plus the end point.
    expect_near(math::polyline_smooth(seg, 4.0f), {{0, 0, 0}, {10.0f / 3, 0, 0}, {20.0f / 3, 0, 0}, {10, 0, 0}});

    // A segment shorter than three spacings still gets two samples.
    std::vector<V3> const short_seg{{0, 0, 0}, {1, 0, 0}};
    expect_near(math::polyline_smooth(short_seg, 4.0f), {{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}});

    std::vector<V3> const corner{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    std::vector<V3> const smooth = math::polyline_smooth(corner, 2.0f);
    EXPECT_EQ(smooth.size(), 11u);  // five samples per segment, the shared corner once, the end
    EXPECT_EQ(smooth.front(), corner[0]);
    EXPECT_EQ(smooth[5], corner[1]);
    EXPECT_EQ(smooth.back(), corner[2]);
    // No two consecutive points may coincide, which would happen if both segments emitted the
    // shared corner.
    for (std::size_t i = 1; i < smooth.size(); ++i)
        EXPECT_NE(smooth[i], smooth[i - 1]);
}

TEST(Polyline, SmoothOfFewPointsOrNoSpacing) {
    EXPECT_EQ(math::polyline_smooth(std::vector<V3>{{1, 2, 3}}, 1.0f), (std::vector<V3>{{1, 2, 3}}));
    EXPECT_TRUE(math::polyline_smooth(std::vector<V3>{}, 1.0f).empty());
    std::vector<V3> const seg{{0, 0, 0}, {10, 0, 0}};
    // The sample count is length divided by spacing, so zero spacing has no finite count and a
    // tiny one is refused before it can exhaust memory.
    EXPECT_THROW(math::polyline_smooth(seg, 0.0f), util::exception);
    EXPECT_THROW(math::polyline_smooth(seg, 1e-9f), util::exception);  // ten billion samples
}

TEST(Polyline, HermiteSubdivisionKeepsOrMergesTheDoubledInputPoints) {
    std::vector<V3> const seg{{0, 0, 0}, {3, 0, 0}};
    // With the flag set, the start point appears twice before the samples at thirds of the
    // segment; without it the repeat is dropped.
    std::vector<V3> const kept = math::polyline_subdivide_hermite(seg, 3, true);
    expect_near(kept, {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    expect_near(math::polyline_subdivide_hermite(seg, 3, false), {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    // Fewer than two samples per segment still take two.
    expect_near(math::polyline_subdivide_hermite(seg, 0, false), {{0, 0, 0}, {1.5f, 0, 0}, {3, 0, 0}});
    EXPECT_EQ(math::polyline_subdivide_hermite(std::vector<V3>{{5, 5, 5}}, 4, true), (std::vector<V3>{{5, 5, 5}}));
}

TEST(Polyline, ClosestPointOnPolylineTakesTheNearestSegment) {
    std::vector<V3> const line{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    expect_near(math::closest_point_on_polyline({4, -3, 0}, line), {4, 0, 0});
    // The projection works in all three dimensions, so the offset of 2 in z disappears along with
    // the excess in x.
    expect_near(math::closest_point_on_polyline({13, 6, 2}, line), {10, 6, 0});
    // Both projections fall outside their segments and are clamped to the same corner.
    expect_near(math::closest_point_on_polyline({20, -5, 0}, line), {10, 0, 0});
    // Equally far from both ends of a U: the earlier segment wins.
    std::vector<V3> const u{{0, 0, 0}, {0, 10, 0}, {2, 10, 0}, {2, 0, 0}};
    expect_near(math::closest_point_on_polyline({1, 2, 0}, u), {0, 2, 0});
    // One point forms no segment, and the result is then the origin, not that point; callers must
    // handle this case themselves.
    EXPECT_EQ(math::closest_point_on_polyline({1, 2, 3}, std::vector<V3>{{5, 5, 5}}), (V3{0, 0, 0}));
}

TEST(Polyline, ChainJoinsTheLastPointToItsNearestNeighbourFirst) {
    std::vector<V3> const pts{{0, 0, 0}, {5, 0, 0}, {1, 0, 0}};
    // Growth starts at (1, 0, 0), takes the origin at distance 1 first, and then attaches (5, 0,
    // 0) at the other end. The chain can therefore grow at both ends, and its starting point may
    // finish in the middle.
    EXPECT_EQ(math::chain_points(pts), (std::vector<V3>{{5, 0, 0}, {1, 0, 0}, {0, 0, 0}}));
    EXPECT_TRUE(math::chain_points(std::vector<V3>{}).empty());
    EXPECT_EQ(math::chain_points(std::vector<V3>{{1, 2, 3}}), (std::vector<V3>{{1, 2, 3}}));
}

TEST(Polyline, ChainOrdersTheScatteredPolesOfAFence) {
    // Poles 2 m apart along a gentle curve, listed in no particular order.
    std::vector<V3> const poles{{6, 0.9f, 0}, {0, 0, 0}, {10, 2.5f, 0}, {2, 0.1f, 0}, {8, 1.6f, 0}, {4, 0.4f, 0}};
    std::vector<V3> chain = math::chain_points(poles);
    ASSERT_EQ(chain.size(), poles.size());
    // The direction of a chain depends on how it grew, so it is normalized before the order is
    // checked.
    if (chain.front().x > chain.back().x)
        std::reverse(chain.begin(), chain.end());
    for (std::size_t i = 0; i < chain.size(); ++i)
        EXPECT_FLOAT_EQ(chain[i].x, 2.0f * static_cast<float>(i));
}

TEST(Polyline, ClusterLinksPointsCloserThanTheRadius) {
    // The points at 0 and 1.8 are farther apart than the radius but share a group through the
    // point at 0.9: membership is transitive.
    std::vector<std::vector<V3>> const groups =
        math::cluster_points({{0, 0, 0}, {0.9f, 0, 0}, {1.8f, 0, 0}, {5, 0, 0}}, 1.0f);
    // The seed is the last remaining point; the rest follow in the order they joined.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (std::vector<V3>{{5, 0, 0}}));
    EXPECT_EQ(groups[1], (std::vector<V3>{{1.8f, 0, 0}, {0.9f, 0, 0}, {0, 0, 0}}));
}

TEST(Polyline, ClusterDoesNotLinkPointsExactlyTheRadiusApart) {
    // The distance comparison is strict, so a gap equal to the radius separates points.
    EXPECT_EQ(math::cluster_points({{0, 0, 0}, {1, 0, 0}}, 1.0f).size(), 2u);
    EXPECT_EQ(math::cluster_points({{0, 0, 0}, {0, 0, 0.999f}}, 1.0f).size(), 1u);
    EXPECT_TRUE(math::cluster_points({}, 1.0f).empty());
}

TEST(Polyline, ClusterGrowsFromEachMemberBeforeTheNext) {
    // The seed reaches a and b, and only a reaches c: c joins last, through a. With c, b, a left
    // after the seed, the seed finds b first, then a (moved into b's place).
    V3 const a{0.8f, 0, 0}, b{-0.8f, 0, 0}, c{1.6f, 0, 0}, seed{0, 0, 0};
    std::vector<std::vector<std::size_t>> const groups =
        math::cluster_point_indices(std::vector<V3>{c, b, a, seed}, 1.0f);
    ASSERT_EQ(groups.size(), 1u);
    // The results are positions in the caller's input, even though the working list is rearranged
    // as members are removed. From the seed, c is 1.6 away and from b it is 2.4, so it can join
    // only once a is expanded.
    EXPECT_EQ(groups[0], (std::vector<std::size_t>{3, 1, 2, 0}));
}

}  // namespace
