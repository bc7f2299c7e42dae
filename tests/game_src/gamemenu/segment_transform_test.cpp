// A unit object along a segment, and the letters of a font across the screen.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "game_src/gamemenu/segment_transform.h"
#include "gfx_src/font.h"
#include "gfx_src/fonts.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace {

using math::Vec3;

TEST(SegmentTransform, PutsTheUnitYAxisAlongTheSegmentAtItsMiddle) {
    struct case_t {
        Vec3<float> a, b;
        Vec3<float> y_axis;  // where the model's y axis points
        Vec3<float> middle;
    };
    case_t const cases[] = {
        {{0, 4, 0}, {0, 0, 0}, {0, 1, 0}, {0, 2, 0}},
        {{10, 0, 3}, {0, 0, 3}, {1, 0, 0}, {5, 0, 3}},
        {{0, 0, 0}, {0, 0, -6}, {0, 0, 1}, {0, 0, -3}},
        // Coinciding ends: world y, translated to the point.
        {{7, 8, 9}, {7, 8, 9}, {0, 1, 0}, {7, 8, 9}},
    };
    for (case_t const& c : cases) {
        Vec3<float> const second = std::abs(c.y_axis.z) > 0.5f ? Vec3<float>{1, 0, 0} : Vec3<float>{0, 0, 1};
        math::Mat4 const m = game::MakeSegmentTransform(c.a, c.b, second);
        Vec3<float> const origin = math::transform_point(m, {0, 0, 0});
        Vec3<float> const along = math::transform_point(m, {0, 1, 0}) - origin;
        EXPECT_NEAR(math::length(origin - c.middle), 0.0f, 1e-5f);
        EXPECT_NEAR(math::length(along - c.y_axis), 0.0f, 1e-5f);
        EXPECT_EQ(m.m[12], 0.0f);
        EXPECT_EQ(m.m[15], 1.0f);
    }
}

// Every letter of the hand-made font is 10 font pixels wide and advances 10; at size 20 a font pixel
// is a canvas pixel, so the 17 letters span 170 pixels plus the font pixel the layout grows a glyph
// box by on each side.
class LettersPerLine : public ::testing::Test {
protected:
    void SetUp() override {
        gfx::Fonts::Clear();
        gfx::Font f;
        f.name = "even";
        f.line_height = 20.0f;
        f.base = 16.0f;
        f.size = 20.0f;
        for (char32_t c = U'A'; c <= U'Q'; ++c)
            f.glyphs.push_back({static_cast<std::uint32_t>(c), 0, 0, 10, 14, 0, 0, 10});
        gfx::Fonts::AddFont(f);
    }
    void TearDown() override { gfx::Fonts::Clear(); }
};

TEST_F(LettersPerLine, DividesTheWidthByTheAverageLetterAndWideScriptsBy1_6) {
    auto const plain = game::LettersPerLine("even", {800, 200}, false, 0.1f);
    EXPECT_FLOAT_EQ(plain[1], 800.0f);
    EXPECT_FLOAT_EQ(plain[2], 172.0f / 17.0f);
    EXPECT_FLOAT_EQ(plain[3], 17.0f);
    EXPECT_FLOAT_EQ(plain[0], 800.0f / (172.0f / 17.0f));
    auto const wide = game::LettersPerLine("even", {800, 200}, true, 0.1f);
    EXPECT_FLOAT_EQ(wide[0], plain[0] / 1.6f);
    // Twice the size, half the letters.
    EXPECT_FLOAT_EQ(game::LettersPerLine("even", {800, 200}, false, 0.2f)[0], plain[0] / 2.0f);
}

}  // namespace
