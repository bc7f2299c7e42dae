/*
 * Checks functions that turn vectors into directions, lengths and angles. Some work on a Vec4 that
 * holds a unit direction in xyz and a length in w, so direction and length can be added or blended
 * without being multiplied together. The recurring concern is input without a usable direction:
 * depending on the function it gives the up vector, the caller's default, the first operand's
 * direction, zeros or NaN, and each of these outcomes is fixed here.
 */
#include "math_src/direction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using V3 = math::Vec3<float>;
using V4 = math::Vec4<float>;

constexpr float pi = std::numbers::pi_v<float>;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
// 2^-11, whose square is 2^-22. Two such components make a squared length of exactly 2^-21, a
// value that floats hold without rounding.
constexpr float two_pow_m11 = 1.0f / 2048.0f;

void expect_near(V3 const& got, V3 const& want, float tolerance = 1e-6f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(TriangleNormal, IsTheUnitNormalOfCounterClockwiseCorners) {
    expect_near(math::triangle_normal(V3{0, 0, 0}, V3{2, 0, 0}, V3{0, 3, 0}), V3{0, 0, 1});
    // The same corners in the opposite order flip the normal.
    expect_near(math::triangle_normal(V3{0, 0, 0}, V3{0, 3, 0}, V3{2, 0, 0}), V3{0, 0, -1});
    // Corners on one line span no area, so the normal is not finite. This function has no
    // fallback; callers must rule such triangles out.
    V3 const degenerate = math::triangle_normal(V3{1, 1, 1}, V3{2, 2, 2}, V3{3, 3, 3});
    EXPECT_FALSE(std::isfinite(degenerate.x));
}

TEST(NormalizeWithLength, ZeroBelowTwoToTheMinus21GivesUpAndTheTinyLength) {
    struct case_t {
        V3 v;
        V3 dir;
        float len;
    };
    // The length is reported truthfully even when the direction is replaced: 1e-4 has a square of
    // 1e-8, below the limit, and gives up together with 1e-4, not 0.
    case_t const cases[] = {
        {{3, 0, -4}, {0.6f, 0, -0.8f}, 5.0f},
        {{0, 0, 0}, {0, 1, 0}, 0.0f},
        {{1e-4f, 0, 0}, {0, 1, 0}, 1e-4f},
        // Squared length exactly 2^-21 still counts as zero; a little more does not.
        {{two_pow_m11, two_pow_m11, 0}, {0, 1, 0}, std::sqrt(2.0f) * two_pow_m11},
        {{0, 0, -0.01f}, {0, 0, -1}, 0.01f},
    };
    for (case_t const& c : cases) {
        auto const [dir, len] = math::NormalizeWithLength(c.v);
        expect_near(dir, c.dir);
        EXPECT_FLOAT_EQ(len, c.len);
    }
    // The extra half component raises the squared length from 2 to 2.25 times 2^-22, just past the
    // limit. The true direction has y of about 0.67, so y below 0.9 shows that the fallback (0, 1,
    // 0) was not used.
    auto const [just_above, len] = math::NormalizeWithLength(V3{two_pow_m11, two_pow_m11, two_pow_m11 / 2});
    EXPECT_NEAR(math::length(just_above), 1.0f, 1e-6f);
    EXPECT_LT(just_above.y, 0.9f);
}

TEST(UnitDirection, FallsBackForZeroLengthSegments) {
    math::Line3<float> const down{{1, 5, 1}, {1, 2, 1}};
    math::Line3<float> const point{{1, 5, 1}, {1, 5, 1}};
    expect_near(math::unit_direction(down), V3{0, -1, 0});
    expect_near(math::unit_direction(point), V3{0, 1, 0});
    expect_near(math::direction_or_default(down, V3{7, 7, 7}), V3{0, -1, 0});
    // The default is not normalised, so a caller may pass a marker value that is no unit vector.
    EXPECT_EQ(math::direction_or_default(point, V3{7, 7, 7}), (V3{7, 7, 7}));  // returned as given
}

TEST(AddDirLen, SumsAsVectors) {
    // Three along x and four along y give the vector (3, 4, 0): length 5, direction (0.6, 0.8, 0).
    V4 const r = math::add_dir_len(V4{1, 0, 0, 3}, V4{0, 1, 0, 4});
    expect_near(math::xyz(r), V3{0.6f, 0.8f, 0});
    EXPECT_FLOAT_EQ(r.w, 5.0f);
}

TEST(AddDirLen, CancellingValuesKeepTheFirstDirection) {
    // Equal lengths in opposite directions cancel. Normalising the sum would divide by zero, so
    // the first direction is kept and only the length drops to about 0.
    V4 const r = math::add_dir_len(V4{0, 0, 1, 2.5f}, V4{0, 0, -1, 2.5f});
    EXPECT_EQ(math::xyz(r), (V3{0, 0, 1}));
    EXPECT_LT(r.w, 0.001f);
    // Two lengths of zero also sum to nothing, whatever the directions say.
    V4 const still = math::add_dir_len(V4{1, 0, 0, 0}, V4{0, 1, 0, 0});
    EXPECT_EQ(still, (V4{1, 0, 0, 0}));
}

TEST(LerpDirLen, InterpolatesDirectionAndLengthSeparately) {
    V4 const r = math::lerp_dir_len(V4{1, 0, 0, 2}, V4{0, 1, 0, 4}, 0.5f);
    float const h = std::sqrt(0.5f);
    expect_near(math::xyz(r), V3{h, h, 0});
    // Blending the full vectors (2, 0, 0) and (0, 4, 0) would give (1, 2, 0), about 2.24 long,
    // where the lengths themselves average to 3.
    EXPECT_FLOAT_EQ(r.w, 3.0f);  // not the length of the interpolated vector
    EXPECT_EQ(math::lerp_dir_len(V4{1, 0, 0, 2}, V4{0, 1, 0, 4}, 1.0f), (V4{0, 1, 0, 4}));
}

TEST(LerpDirLen, OppositeDirectionsHalfwayKeepTheFirst) {
    // Halfway between opposite directions the blend is the zero vector. The length is not affected
    // and still runs from 1 to 5, giving 3.
    V4 const r = math::lerp_dir_len(V4{0, 0, -1, 1}, V4{0, 0, 1, 5}, 0.5f);
    EXPECT_EQ(math::xyz(r), (V3{0, 0, -1}));
    EXPECT_FLOAT_EQ(r.w, 3.0f);
}

TEST(LerpDirLen, UnsetValuesGiveUpNotNaN) {
    // A default value has a zero direction, so here even the first operand offers nothing to keep,
    // and up takes its place.
    V4 const r = math::lerp_dir_len(V4{}, V4{}, 0.5f);
    EXPECT_EQ(r, (V4{0, 1, 0, 0}));
}

TEST(CartesianToSpherical, AzimuthRunsFromMinusHalfPiToThreeHalvesPi) {
    struct case_t {
        V3 v;
        float radius, azimuth, polar;
    };
    // For negative x the azimuth goes on past pi instead of jumping to negative values: (-1, -1,
    // 0) gives 5 pi / 4, where atan2 would give -3 pi / 4. Code that mixes the two must allow for
    // a whole turn of difference.
    case_t const cases[] = {
        {{1, 0, 0}, 1, 0, pi / 2},
        {{0, 2, 0}, 2, pi / 2, pi / 2},
        {{0, -2, 0}, 2, -pi / 2, pi / 2},
        {{-1, 0, 0}, 1, pi, pi / 2},
        {{-1, -1, 0}, std::sqrt(2.0f), 5 * pi / 4, pi / 2},
        {{0, 0, 3}, 3, 0, 0},  // on the z axis the azimuth is 0
        {{0, 0, -3}, 3, 0, pi},
        {{1, 1, std::sqrt(2.0f)}, 2, pi / 4, pi / 4},
        // Squares in the subnormal range: the ratio must not leave [-1, 1].
        {{0, 1e-22f, 0}, 1e-22f, pi / 2, pi / 2},
    };
    for (case_t const& c : cases) {
        math::spherical_t const s = math::CartesianToSpherical(c.v);
        // The tolerance is relative to the radius. The small constant is for the 1e-22 case, whose
        // square, 1e-44, is only a few steps above the smallest float and so loses precision.
        EXPECT_NEAR(s.radius, c.radius, 1e-6f * c.radius + 1e-23f) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_NEAR(s.azimuth, c.azimuth, 1e-5f) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_NEAR(s.polar, c.polar, 1e-5f) << c.v.x << " " << c.v.y << " " << c.v.z;
    }
    // The zero vector has no polar angle, and the result says so with NaN instead of a made-up
    // value.
    EXPECT_TRUE(std::isnan(math::CartesianToSpherical(V3{}).polar));
}

TEST(ToPolar, ZeroAndNonFiniteAnglesGiveZeros) {
    struct case_t {
        float x, y;
        float length, angle;
    };
    // Two negative zeros are the subtle case: atan2 gives -pi for them, but a zero vector must
    // report angle 0. With NaN in either coordinate the length becomes 0 too, so no NaN leaves the
    // function.
    case_t const cases[] = {
        {3, 4, 5, std::atan2(4.0f, 3.0f)},
        {-2, 0, 2, pi},
        {0, -1, 1, -pi / 2},
        {0, 0, 0, 0},
        {-0.0f, -0.0f, 0, 0},
        {nan, 1, 0, 0},
        {1, nan, 0, 0},
    };
    for (case_t const& c : cases) {
        math::polar_t const p = math::ToPolar(c.x, c.y);
        EXPECT_FLOAT_EQ(p.length, c.length) << c.x << " " << c.y;
        EXPECT_FLOAT_EQ(p.angle, c.angle) << c.x << " " << c.y;
    }
}

}  // namespace
