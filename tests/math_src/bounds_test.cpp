/*
 * Checks the axis-aligned box that carries its own centre and bounding sphere radius: building it
 * from points, corners, quads or a size, merging, transforming, and fitting it to a reference box.
 * Most results go through one helper that also recomputes centre and radius from the corners, so
 * an operation that moves a corner but forgets the derived fields fails. An empty box is one whose
 * minimum exceeds its maximum, and merges and unions must ignore it.
 */
#include "math_src/bounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "util_src/exception.h"

namespace {

using V3 = math::Vec3<float>;
using math::BoundingBox;

// The centre is compared exactly, the radius, half the diagonal, within float rounding.
void expect_box(BoundingBox const& got, V3 const& min, V3 const& max) {
    EXPECT_EQ(got.min, min);
    EXPECT_EQ(got.max, max);
    EXPECT_EQ(got.centre, (min + max) * 0.5f);
    EXPECT_FLOAT_EQ(got.radius, 0.5f * math::length(max - min));
}

TEST(BoundingBox, OfPointsHoldsTheirExtentsAndSphere) {
    std::vector<V3> const pts{{1, 5, -2}, {-3, 2, 0}, {0, 0, 4}};
    BoundingBox const b = math::make_bounds_sphere(pts);
    expect_box(b, {-3, 0, -2}, {1, 5, 4});
    // The extents are 4, 5 and 6, hence the squares 16, 25 and 36 under the root.
    EXPECT_FLOAT_EQ(b.radius, std::sqrt(16.0f + 25.0f + 36.0f) / 2.0f);

    BoundingBox const one = math::make_bounds_sphere(std::vector<V3>{{1, 2, 3}});
    expect_box(one, {1, 2, 3}, {1, 2, 3});
    EXPECT_EQ(one.radius, 0.0f);

    // No points means no extents to report, so this is an error and not an empty box.
    EXPECT_THROW(math::make_bounds_sphere(std::vector<V3>{}), util::exception);
}

TEST(BoundingBox, DefaultIsEmptyAndMergingStartsFromThePoint) {
    BoundingBox b;
    // The default box is inside out. Merging recognises this and takes the point alone, where a
    // plain minimum and maximum with a zeroed box would have pulled in the origin.
    EXPECT_LT(b.max.x, b.min.x);
    b = math::merge_bounds(b, {1, 2, 3});
    expect_box(b, {1, 2, 3}, {1, 2, 3});
    EXPECT_EQ(b.radius, 0.0f);
    b = math::merge_bounds(b, {-1, 4, 3});
    expect_box(b, {-1, 2, 3}, {1, 4, 3});
    b = math::merge_bounds(b, {0, 3, 3});  // inside: nothing grows
    expect_box(b, {-1, 2, 3}, {1, 4, 3});

    // A box whose x cannot be compared holds nothing either.
    BoundingBox broken;
    // Comparisons with NaN are false, so an emptiness test written as "min is greater than max"
    // would take this box for a filled one.
    broken.min.x = std::numeric_limits<float>::quiet_NaN();
    broken.max.x = 5.0f;
    expect_box(math::merge_bounds(broken, {7, 8, 9}), {7, 8, 9}, {7, 8, 9});
}

TEST(BoundingBox, CornersFollowTheBitOrder) {
    BoundingBox const b = math::box_from_centre_size({0, 0, 0}, {2, 4, 6});
    // The index is read as three bits, x highest and z lowest: corner 6, binary 110, has maximum
    // x, maximum y and minimum z.
    std::array<V3, 8> const c = math::box_corners(b);
    EXPECT_EQ(c[0], (V3{-1, -2, -3}));
    EXPECT_EQ(c[1], (V3{-1, -2, 3}));   // bit 0: max z
    EXPECT_EQ(c[2], (V3{-1, 2, -3}));   // bit 1: max y
    EXPECT_EQ(c[4], (V3{1, -2, -3}));   // bit 2: max x
    EXPECT_EQ(c[7], (V3{1, 2, 3}));
    expect_box(math::bounds_of_corners(c), {-1, -2, -3}, {1, 2, 3});
}

TEST(BoundingBox, OfAQuad) {
    expect_box(math::quad_bounds({V3{0, 0, 1}, V3{2, 0, 1}, V3{2, 3, 0}, V3{0, 3, 0}}), {0, 0, 0}, {2, 3, 1});
}

TEST(BoundingBox, FromCentreAndSize) {
    // The size is the full edge length, not the half extent. The diagonal is the root of 4 + 16 +
    // 16, which is 6, so the radius is 3.
    BoundingBox const b = math::box_from_centre_size({10, 20, 30}, {2, 4, 4});
    expect_box(b, {9, 18, 28}, {11, 22, 32});
    EXPECT_FLOAT_EQ(b.radius, 3.0f);
}

TEST(BoundingBox, TransformedBoxIsDoubledUpwardsInY) {
    BoundingBox const model = math::box_from_centre_size({0, 1, 0}, {2, 2, 2});  // y from 0 to 2
    // Even the identity changes the box: y from 0 to 2 becomes 0 to 4, the height added once more
    // on top.
    expect_box(math::box_sphere_transformed(model, math::mat4_identity()), {-1, 0, -1}, {1, 4, 1});

    // A quarter turn about z maps y onto -x, then the translation moves it.
    math::Mat4 m;
    // Rows of the matrix, with the move in the last column: x' = 100 - y, y' = x, z' = z + 5. The
    // height is doubled before the turn, so y from 0 to 4 gives x' from 96 to 100; doubling
    // afterwards would have stretched y' instead.
    m.m = {0, -1, 0, 100, 1, 0, 0, 0, 0, 0, 1, 5, 0, 0, 0, 1};
    BoundingBox const placed = math::box_sphere_transformed(model, m);
    expect_box(placed, {96, -1, 4}, {100, 1, 6});
}

TEST(BoundingBox, ScaledExtentsKeepTheCentre) {
    BoundingBox const b = math::box_from_centre_size({1, 1, 1}, {2, 2, 2});
    // Factors 2 and 0.5 apply to x and y, 3 to z. The half extents of 1 become 2, 0.5 and 3 around
    // the unchanged centre (1, 1, 1).
    expect_box(math::scaled_box_bounds(b, {2, 0.5f}, 3), {-1, 0.5f, -2}, {3, 1.5f, 4});
}

TEST(BoundingBox, FitInBoxKeepsABoxWithinTheStretchedReference) {
    BoundingBox const house = math::box_from_centre_size({0, 0, 5}, {10, 10, 10});  // z from 0 to 10
    math::bounds_limit_t const off{};
    // Only x can hit this limit: 4 is below the reference's 10, while 100 is out of reach for the
    // boxes used here.
    math::bounds_limit_t const limit{.size = {4, 100, 100}, .active = 1};

    // Reaching 10 m above the reference's top is still inside.
    BoundingBox const tower = math::box_from_centre_size({0, 0, 12}, {2, 2, 16});  // z from 4 to 20
    expect_box(math::fit_bounds_in_box(house, tower, off), tower.min, tower.max);

    // Inside and reaching the limit on x: capped about its own centre.
    BoundingBox const wide = math::box_from_centre_size({0, 0, 5}, {8, 2, 2});
    // The width of 8 is cut to 4, giving x from -2 to 2; y and z are under their limits and stay.
    expect_box(math::fit_bounds_in_box(house, wide, limit), {-2, -1, 4}, {2, 1, 6});
    // The same without an active limit, or below the limit: unchanged.
    expect_box(math::fit_bounds_in_box(house, wide, off), wide.min, wide.max);
    BoundingBox const small = math::box_from_centre_size({0, 0, 5}, {2, 2, 2});
    expect_box(math::fit_bounds_in_box(house, small, limit), small.min, small.max);
}

TEST(BoundingBox, FitInBoxReplacesABoxOutsideByACubeOnTheReference) {
    BoundingBox const house = math::box_from_centre_size({0, 0, 5}, {10, 10, 10});
    BoundingBox const stray = math::box_from_centre_size({50, 0, 5}, {2, 2, 2});
    // The replacement has edges of 5, half the reference's 10, and keeps nothing of the stray
    // box's place or size. Its radius is 2.5 times the root of 3, about 4.33.
    BoundingBox const cube = math::fit_bounds_in_box(house, stray, {});
    // The stretched reference runs from z = -10 to 20, so its centre is at z = 5.
    expect_box(cube, {-2.5f, -2.5f, 2.5f}, {2.5f, 2.5f, 7.5f});
    EXPECT_NEAR(cube.radius, 4.33f, 0.01f);
    // Half in, half out is outside.
    BoundingBox const straddling = math::box_from_centre_size({5, 0, 5}, {2, 2, 2});
    expect_box(math::fit_bounds_in_box(house, straddling, {}), cube.min, cube.max);
}

TEST(BoundingBox, UnionSkipsEmptyBoxes) {
    math::BoundingBox const a = math::box_from_min_max({0, 0, 0}, {1, 1, 1});
    math::BoundingBox const b = math::box_from_min_max({-1, 2, 0.5f}, {0.5f, 3, 4});
    math::BoundingBox empty_a;
    math::BoundingBox empty_b;
    // Inverted on x alone, with ordinary extents on y and z: one such axis is enough to make a box
    // empty.
    empty_b.min = {5, 5, 5};
    empty_b.max = {4, 9, 9};
    EXPECT_TRUE(math::same_corners(math::box_union(a, empty_b), a));
    EXPECT_TRUE(math::same_corners(math::box_union(empty_b, a), a));
    // With two empty boxes there is nothing to join, and the first is returned.
    EXPECT_TRUE(math::same_corners(math::box_union(empty_a, empty_b), empty_a));
    math::BoundingBox const u = math::box_union(a, b);
    EXPECT_EQ(u.min, (V3{-1, 0, 0}));
    EXPECT_EQ(u.max, (V3{1, 3, 4}));
    EXPECT_EQ(u.centre, (V3{0, 1.5f, 2}));
}

}  // namespace
