// The shared random tables: the seeded shuffle, the baked float table the loading step reads, and
// what a bad table file does.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "game_src/session/random_sequences.h"
#include "kestel_src/assets.h"
#include "util_src/shuffled_steps.h"

namespace {

std::vector<unsigned char> LittleEndian(std::vector<float> const& values) {
    std::vector<unsigned char> bytes;
    for (float const v : values) {
        std::uint32_t const bits = std::bit_cast<std::uint32_t>(v);
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(bits >> (8 * b)));
    }
    return bytes;
}

TEST(ShuffledSteps, IsAFixedPermutationOfTheSteps) {
    std::vector<float> const a = util::ShuffledSteps<float>(65536, 42);
    EXPECT_EQ(a, util::ShuffledSteps<float>(65536, 42));
    EXPECT_NE(a, util::ShuffledSteps<float>(65536, 43));
    std::vector<float> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t k = 0; k < sorted.size(); ++k)
        ASSERT_EQ(sorted[k], static_cast<float>(k) / 65536.0f) << k;
    EXPECT_NE(a, sorted) << "not shuffled";

    std::vector<double> const d = util::ShuffledSteps<double>(65536, 135);
    std::vector<double> sorted_d = d;
    std::sort(sorted_d.begin(), sorted_d.end());
    for (std::size_t k = 0; k < sorted_d.size(); ++k)
        ASSERT_EQ(sorted_d[k], static_cast<double>(k) / 65536.0) << k;
}

// The draws are the low bits of the generator's outputs, rejected above the range: a hand-run of
// the first step of a table of three values. std::mt19937 with seed 42 starts 1608637542, then
// 3421126067: with d = 2 (two bits) the first gives 2, so position 0 swaps with position 2; then
// d = 1 (one bit), 3421126067 is odd: position 1 swaps with position 2.
TEST(ShuffledSteps, DrawsIndicesFromTheLowBitsOfTheGenerator) {
    std::vector<double> const t = util::ShuffledSteps<double>(3, 42);
    EXPECT_EQ(t, (std::vector<double>{2.0 / 3, 0.0, 1.0 / 3}));
}

TEST(RandomFloatSequence, TheBakedTableIsTheSeededShuffleAndTheLoaderKeepsIt) {
    auto const vpath = kestel::assets::find_vpath(game::kRandomFloatsAsset);
    ASSERT_TRUE(vpath.has_value());
    auto const bytes = kestel::assets::load_raw(*vpath);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, LittleEndian(util::ShuffledSteps<float>(65536, 42)));

    game::LoadRandomFloatSequence();
    std::span<float const> const floats = game::RandomFloatSequence();
    ASSERT_EQ(floats.size(), 65536u);
    std::vector<float> const expected = util::ShuffledSteps<float>(65536, 42);
    EXPECT_TRUE(std::equal(floats.begin(), floats.end(), expected.begin()));
    EXPECT_EQ(game::RandomFloatAt(65536 + 7), expected[7]);
    EXPECT_EQ(game::RandomDoubleAt(3), util::ShuffledSteps<double>(65536, 135)[3]);
}

TEST(RandomFloatSequence, ParsesWholeLittleEndianValuesAndRefusesBadTables) {
    std::vector<float> values(65536, 0.25f);
    values[1] = 1.0f;
    std::vector<unsigned char> bytes = LittleEndian(values);
    bytes.push_back(0xAB);  // a trailing partial value is ignored
    game::random_floats_read_t const ok = game::ParseRandomFloats(bytes);
    EXPECT_TRUE(ok.error.empty()) << ok.error;
    EXPECT_EQ(ok.floats, values);

    struct Case {
        char const* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<float> out_of_range = values;
    out_of_range[100] = 1.5f;
    std::vector<float> not_a_number = values;
    not_a_number[65535] = std::numeric_limits<float>::quiet_NaN();
    std::vector<Case> const bad = {
        {"empty", {}},
        {"one value short", LittleEndian(std::vector<float>(65535, 0.5f))},
        {"above one", LittleEndian(out_of_range)},
        {"not a number", LittleEndian(not_a_number)},
    };
    for (Case const& c : bad) {
        game::random_floats_read_t const read = game::ParseRandomFloats(c.bytes);
        EXPECT_FALSE(read.error.empty()) << c.what;
        EXPECT_TRUE(read.floats.empty()) << c.what;
    }
}

// The circle direction reads the table at a scrambled index of the next cursor value, worked out by
// hand in 32-bit arithmetic: a cursor past 2^32 must wrap, not read outside the table.
TEST(RandomCircleDirection, ReadsTheScrambledIndexOfTheNextCursorValue) {
    struct case_t {
        std::uint64_t cursor;
        std::uint32_t index;
    };
    case_t const cases[] = {
        {0, 32765},              // n = 1: 0x7fff ^ 3 ^ 1
        {9, 65506},              // n = 10: 0x4fff6 ^ 0x1e ^ 0xa = 0x4ffe2
        {70000, 19373},
        {0xFFFFFFFFull, 0},      // n = 2^32 is 0 in 32 bits
        {0x1FFFFFFFEull, 32771},  // n = 2^33 - 1 acts as -1: 0xffff8001 ^ 0xfffffffd ^ 0xffffffff
    };
    for (case_t const& c : cases) {
        std::uint64_t cursor = c.cursor;
        math::Vec2<float> const v = game::random_circle_direction(cursor);
        EXPECT_EQ(cursor, c.cursor + 1);
        float const angle = game::RandomFloatAt(c.index) * 628.31854f;
        EXPECT_NEAR(v.x, std::cos(angle), 1e-5f) << c.cursor;
        EXPECT_NEAR(v.y, std::sin(angle), 1e-5f) << c.cursor;
        EXPECT_NEAR(math::length(v), 1.0f, 1e-5f) << c.cursor;
    }
    std::uint64_t cursor = 0;
    math::Vec2<float> const first = game::random_circle_direction(cursor);
    math::Vec2<float> const second = game::random_circle_direction(cursor);
    EXPECT_NE(first, second) << "two draws in a row differ";
}

}  // namespace
