/*
 * Checks the vector, rectangle and hash templates against small numbers worked out by hand.
 * Vectors are compared with == where the arithmetic is exact in binary floating point, while dot
 * products and float lengths go through the tolerant comparisons. The hash tests build on
 * equality: -0.0f equals 0.0f, so both must hash alike or an unordered_set would keep two copies
 * of one position.
 */
#include "math_src/vec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "math_src/vec_hash.h"

namespace {

using V3 = math::Vec3<float>;

TEST(Vec, ArithmeticReadsAsVectorAlgebra) {
    V3 const a{1.0f, 2.0f, 3.0f};
    V3 const b{4.0f, -5.0f, 6.0f};
    EXPECT_EQ(V3{}, (V3{0.0f, 0.0f, 0.0f}));  // zero-initialised
    EXPECT_EQ(a + b, (V3{5.0f, -3.0f, 9.0f}));
    EXPECT_EQ(a - b, (V3{-3.0f, 7.0f, -3.0f}));
    EXPECT_EQ(a * 2, (V3{2.0f, 4.0f, 6.0f}));
    EXPECT_EQ(2.0f * a, a * 2.0f);
    EXPECT_EQ(b / 2.0f, (V3{2.0f, -2.5f, 3.0f}));
    EXPECT_EQ(-a, (V3{-1.0f, -2.0f, -3.0f}));
    EXPECT_FLOAT_EQ(math::dot(a, b), 4.0f - 10.0f + 18.0f);
    // 4 + 9 + 36 = 49, whose root is a whole number.
    EXPECT_FLOAT_EQ(math::length(V3{2.0f, 3.0f, 6.0f}), 7.0f);
    EXPECT_EQ(math::lerp(a, b, 0.5f), (V3{2.5f, -1.5f, 4.5f}));

    // c runs through {5, -3, 9}, back to b, then {12, -15, 18} and b again. These values are exact
    // in float, so == holds at the end.
    V3 c = a;
    c += b;
    c -= a;
    c *= 3.0f;
    c /= 3.0f;
    EXPECT_EQ(c, b);
    math::Vec4<float> d{1.0f, 2.0f, 3.0f, 4.0f};
    d += d;
    EXPECT_EQ(d, (math::Vec4<float>{2.0f, 4.0f, 6.0f, 8.0f}));
    EXPECT_EQ(math::xyz(d), (V3{2.0f, 4.0f, 6.0f}));
}

TEST(Vec, CrossIsRightHanded) {
    V3 const x{1.0f, 0.0f, 0.0f};
    V3 const y{0.0f, 1.0f, 0.0f};
    EXPECT_EQ(math::cross(x, y), (V3{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(math::cross(y, x), (V3{0.0f, 0.0f, -1.0f}));
    V3 const a{1.0f, 2.0f, 3.0f};
    V3 const b{-2.0f, 0.5f, 4.0f};
    // The product is {6.5, -10, 4.5}: against a it gives 6.5 - 20 + 13.5, against b -13 - 5 + 18,
    // both zero.
    EXPECT_FLOAT_EQ(math::dot(math::cross(a, b), a), 0.0f);
    EXPECT_FLOAT_EQ(math::dot(math::cross(a, b), b), 0.0f);
}

TEST(Vec, WorksOverIntegersAndDoubles) {
    math::Vec2<int> const i{3, 4};
    EXPECT_EQ(i * 2 - i, i);
    EXPECT_EQ(math::dot(i, i), 25);
    math::Vec3<double> const d{1.0, 2.0, 2.0};
    EXPECT_DOUBLE_EQ(math::length(d), 3.0);
}

TEST(Rect, EqualityComparesCoordinatesAsNumbers) {
    float const nan = std::numeric_limits<float>::quiet_NaN();
    math::Rect<float> const r{0.0f, 0.1f, 0.5f, 0.6f};
    EXPECT_EQ(r, (math::Rect<float>{-0.0f, 0.1f, 0.5f, 0.6f}));
    EXPECT_NE(r, (math::Rect<float>{0.0f, 0.1f, 0.5f, 0.7f}));
    // NaN differs from itself, so a bytewise comparison would wrongly call these equal, just as it
    // would tell -0.0f from 0.0f above.
    math::Rect<float> const with_nan{nan, 0.0f, 1.0f, 1.0f};
    EXPECT_NE(with_nan, with_nan);
}

TEST(Vec3Hash, BothZerosHashAlike) {
    std::hash<V3> const h;
    EXPECT_EQ(h(V3{0.0f, 0.0f, 0.0f}), h(V3{-0.0f, 0.0f, -0.0f}));
    EXPECT_EQ(h(V3{1.0f, -0.0f, 2.0f}), h(V3{1.0f, 0.0f, 2.0f}));
}

TEST(Vec3Hash, DependsOnEveryComponentAndItsPlace) {
    std::hash<V3> const h;
    std::unordered_set<std::size_t> seen;
    // The later vectors swap two components of {1, 2, 3} or change a single one. insert reports
    // false when a hash value was already seen.
    for (V3 const v : {V3{1, 2, 3}, V3{3, 2, 1}, V3{2, 1, 3}, V3{1, 2, 4}, V3{0, 2, 3}, V3{1, 0, 3}}) {
        EXPECT_TRUE(seen.insert(h(v)).second) << v.x << " " << v.y << " " << v.z;
    }
}

TEST(Vec3Hash, KeysASetOfPositions) {
    std::unordered_set<V3> positions{{0.0f, 0.0f, 0.0f}, {1.5f, 2.0f, -3.0f}};
    EXPECT_FALSE(positions.insert(V3{-0.0f, 0.0f, 0.0f}).second);
    EXPECT_FALSE(positions.insert(V3{1.5f, 2.0f, -3.0f}).second);
    EXPECT_TRUE(positions.insert(V3{1.5f, 2.0f, 3.0f}).second);
}

}  // namespace
