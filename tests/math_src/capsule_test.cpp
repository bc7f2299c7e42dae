/*
 * Checks capsules, segments with a radius: wrapping one around a box, shortening it and moving it
 * through a matrix. The radius has no direction of its own, so under a transform it takes its
 * scale from the segment, or from the volume when the segment has no length. Zero-length segments
 * therefore get cases of their own.
 */
#include "math_src/capsule.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using V3 = math::Vec3<float>;
using math::Capsule;

void expect_near(V3 const& got, V3 const& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

TEST(Capsule, AroundABoxRunsAlongTheAxisOfLeastVolume) {
    struct case_t {
        char const* what;
        V3 size;
        V3 a;
        V3 b;
        float radius;
    };
    // The segment spans the whole box along the chosen axis, and the radius is half the wider
    // remaining side. For the slab, volumes with the round ends are about 34.7 pi along x, 72 pi
    // along y and 37.8 pi along z. Without the ends the short z axis would win.
    case_t const cases[] = {
        {"cube: all equal, x first", {2, 2, 2}, {-1, 0, 0}, {1, 0, 0}, 1.0f},
        {"long in x", {4, 1, 1}, {-2, 0, 0}, {2, 0, 0}, 0.5f},
        {"long in y", {1, 4, 1}, {0, -2, 0}, {0, 2, 0}, 0.5f},
        {"tall pole", {0.5f, 1, 6}, {0, 0, -3}, {0, 0, 3}, 0.5f},
        {"flat slab picks its longer side", {6, 4, 0.2f}, {-3, 0, 0}, {3, 0, 0}, 2.0f},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        Capsule const cap = math::BoxToBoundingCapsule(math::box_from_centre_size({0, 0, 0}, c.size));
        expect_near(cap.a, c.a);
        expect_near(cap.b, c.b);
        EXPECT_FLOAT_EQ(cap.radius, c.radius);
    }
    // Away from the origin the segment must follow the box's centre: z is 30 plus and minus half
    // of 4.
    Capsule const moved = math::BoxToBoundingCapsule(math::box_from_centre_size({10, 20, 30}, {1, 1, 4}));
    expect_near(moved.a, {10, 20, 28});
    expect_near(moved.b, {10, 20, 32});
}

TEST(Capsule, ShrinkShortensAboutTheMiddleButNotBelowATenthOfTheRadius) {
    Capsule const c{{0, 0, 0}, {0, 0, 10}, 1.0f};
    // The amount is the total taken off, half at each end: 10 - 2 leaves 8, from 1 to 9.
    Capsule const shorter = math::CapsuleShrinkLength(c, 2.0f);
    expect_near(shorter.a, {0, 0, 1});
    expect_near(shorter.b, {0, 0, 9});
    EXPECT_EQ(shorter.radius, 1.0f);

    // The length stops at a tenth of the radius, here 0.1, so the ends stay 0.05 from the middle
    // and never cross over.
    Capsule const floor = math::CapsuleShrinkLength(c, 100.0f);
    expect_near(floor.a, {0, 0, 4.95f});
    expect_near(floor.b, {0, 0, 5.05f});

    Capsule const point{{1, 2, 3}, {1, 2, 3}, 0.5f};
    // A segment without length has no direction to shorten along and comes back exactly as it was.
    Capsule const same = math::CapsuleShrinkLength(point, 2.0f);
    EXPECT_EQ(same.a, point.a);
    EXPECT_EQ(same.b, point.b);
}

TEST(Capsule, TransformScalesTheRadiusWithTheSegment) {
    math::Mat4 m = math::mat4_identity();
    m.m[0] = m.m[5] = m.m[10] = 2.0f;  // uniform scale 2, then a move
    m.m[3] = 5.0f;
    // The segment grows from length 1 to 2, so the radius doubles as well. The move in element 3
    // shifts both ends and does not affect that ratio.
    Capsule const c = math::TransformCapsule(m, {{0, 0, 0}, {0, 0, 1}, 0.25f});
    expect_near(c.a, {5, 0, 0});
    expect_near(c.b, {5, 0, 2});
    EXPECT_FLOAT_EQ(c.radius, 0.5f);

    // Stretched along the segment only: the radius follows the segment.
    math::Mat4 s = math::mat4_identity();
    // The scale is not uniform, yet the whole factor 3 goes to the radius: 0.25 becomes 0.75,
    // although x and y are not stretched.
    s.m[10] = 3.0f;
    EXPECT_FLOAT_EQ(math::TransformCapsule(s, {{0, 0, 0}, {0, 0, 1}, 0.25f}).radius, 0.75f);
}

TEST(Capsule, TransformOfASphereCapsuleScalesByTheVolumeFactor) {
    math::Mat4 m = math::mat4_identity();
    m.m[0] = m.m[5] = m.m[10] = 3.0f;
    m.m[7] = 1.0f;
    // There is no segment length to compare, so the scale is the cube root of the volume factor:
    // 27 gives 3, and the radius goes from 0.5 to 1.5.
    Capsule const c = math::TransformCapsule(m, {{1, 1, 1}, {1, 1, 1}, 0.5f});
    expect_near(c.a, {3, 4, 3});
    expect_near(c.b, {3, 4, 3});
    EXPECT_FLOAT_EQ(c.radius, 1.5f);
    // A pure move leaves the radius as it is.
    math::Mat4 t = math::mat4_identity();
    t.m[3] = 7.0f;
    EXPECT_FLOAT_EQ(math::TransformCapsule(t, {{0, 0, 0}, {0, 0, 0}, 0.5f}).radius, 0.5f);
}

}  // namespace
