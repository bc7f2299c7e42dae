// Text layout on a small hand-made font whose numbers are easy to follow: line height 20, base 16,
// so at size 20 a font pixel is a canvas pixel and the adjusted position is y + 15.16 - 16.

#include <gtest/gtest.h>

#include <string>

#include "gfx_src/fonts.h"
#include "gfx_src/text_layout.h"
#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

using math::Vec4;

// Only the size of 'A' can be varied, which lets the placement test turn that glyph into a large
// box. The other glyphs and the metrics are the same for every font built here, so fonts differ by
// name and registry position.
gfx::Font test_font(std::string name, float a_width = 10.0f, float a_height = 14.0f) {
    gfx::Font f;
    f.name = std::move(name);
    f.line_height = 20.0f;
    f.base = 16.0f;
    f.size = 20.0f;
    // id, x, y, width, height, xoffset, yoffset, xadvance
    f.glyphs = {
        {32, 0, 0, 0, 0, 0, 0, 5},
        {65, 100, 50, a_width, a_height, 1, 2, 12},
        {66, 120, 50, 9, 14, 1, 2, 11},
        {233, 140, 50, 8, 15, 0, 1, 9},
    };
    // First glyph, second glyph, amount: a B directly after an A moves 2 font pixels left. The
    // reverse pair has no entry.
    f.kernings = {{65, 66, -2}};
    return f;
}

// Layout needs registered fonts but no GL context, so the fonts are added without textures.
class TextLayout : public ::testing::Test {
protected:
    // "test" goes in second on purpose. Its index is then 1, which tells a font found by name from
    // the fallback to index 0.
    void SetUp() override {
        gfx::Fonts::Clear();
        gfx::Fonts::AddFont(test_font("first"));
        gfx::Fonts::AddFont(test_font("test"));
    }
    void TearDown() override { gfx::Fonts::Clear(); }

    // The colour channels and the alpha all differ, so values that end up in the wrong field show.
    gfx::TextDrawItem layout(std::u32string const& text, float size = 20.0f, std::uint16_t placement = 0,
                             math::Vec2<float> position = {100, 50}, std::string const& font = "test") {
        gfx::TextDrawItem item;
        gfx::LayoutText(item, text.data(), text.size(), font, position, 1000, 500, {1, 0.5f, 0.25f}, size, 0.75f,
                        placement);
        return item;
    }
};

// This comes to 50 + 15.16 - 16 = 49.16. A glyph's rectangle starts at this y plus its yoffset
// minus the one pixel of growth, which for A and B, with a yoffset of 2, is 1 lower.
constexpr float kAdjustedY = 50.0f + 20.0f * 0.758f - 16.0f;  // the position's y, adjusted at size 20

TEST_F(TextLayout, SpaceAdvancesThePenWithoutAQuad) {
    gfx::TextDrawItem const item = layout(U"A B");

    EXPECT_EQ(item.font, 1u);
    EXPECT_EQ(item.canvas_size, (math::Vec2<float>{1000, 500}));
    EXPECT_EQ(item.colour, (math::Vec3<float>{1, 0.5f, 0.25f}));
    EXPECT_EQ(item.alpha, 0.75f);
    // LayoutText takes no shadow arguments, and an item it fills has no shadow.
    EXPECT_EQ(item.shadow_offset, (math::Vec2<std::int32_t>{0, 0}));
    EXPECT_EQ(item.shadow_alpha_factor, 0.0f);

    // Each glyph rectangle grown by one pixel (and texel) on every side; B starts after A's advance
    // (12) and the space's (5), with no kerning across the space.
    ASSERT_EQ(item.screen_rects.size(), 2u);
    // The xoffset of 1 and the growth of 1 to the left cancel, so the rectangle starts at the pen:
    // 100 for A. The sizes are 10 + 2 and 14 + 2.
    EXPECT_EQ(item.screen_rects[0], (Vec4<float>{100, kAdjustedY + 1, 12, 16}));
    EXPECT_EQ(item.screen_rects[1], (Vec4<float>{117, kAdjustedY + 1, 11, 16}));
    ASSERT_EQ(item.texture_rects.size(), 2u);
    // The atlas position (100, 50) moves back by the same one texel, so the quad and its part of
    // the atlas stay in proportion.
    EXPECT_EQ(item.texture_rects[0], (Vec4<float>{99, 49, 12, 16}));
    EXPECT_EQ(item.texture_rects[1], (Vec4<float>{119, 49, 11, 16}));
    // Left, top, right and bottom of the union of both rectangles: B ends at 117 + 11 = 128, and
    // both end 16 below their top.
    EXPECT_EQ(item.bounds, (Vec4<float>{100, kAdjustedY + 1, 128, kAdjustedY + 17}));
}

TEST_F(TextLayout, KerningAppliesOnlyAfterAGlyphOnTheSameLine) {
    struct case_t {
        std::u32string text;
        float b_x;  // left of B's grown rectangle
        float b_y;
    };
    // This is 17.5, so the line step follows the height of 'A' and not the font's line height of
    // 20.
    float const line = 1.25f * 14.0f;  // 1.25 x the height of 'A'
    case_t const cases[] = {
        {U"AB", 100 + 12 - 2, kAdjustedY + 1},
        {U"A\nB", 100, kAdjustedY + 1 + line},
        {U"A\rB", 100, kAdjustedY + 1 + line},
        {U"A\r\nB", 100, kAdjustedY + 1 + 2 * line},  // CR and LF are a line each
        // A code point without a glyph advances by the base and leaves the previous one in place.
        {U"A\u4E00B", 100 + 12 + 16 - 2, kAdjustedY + 1},
        {U"\u4E00B", 100 + 16, kAdjustedY + 1},
    };
    for (case_t const& c : cases) {
        gfx::TextDrawItem const item = layout(c.text);
        // Must stop the test here, because back() on an empty list is undefined. B is the last
        // character of each text, so the last rectangle is its own.
        ASSERT_FALSE(item.screen_rects.empty());
        Vec4<float> const b = item.screen_rects.back();
        EXPECT_FLOAT_EQ(b.x, c.b_x) << c.text.size();
        EXPECT_FLOAT_EQ(b.y, c.b_y) << c.text.size();
    }
}

TEST_F(TextLayout, EmptyTextHasTheUnitBoundsAtTheAdjustedPosition) {
    // No characters, an advance only, line breaks only, and a code point without a glyph: none of
    // them makes a quad, and neither the pen's advance nor the line breaks move the resulting
    // bounds.
    for (std::u32string const text : {U"", U" ", U"\n\n", U"\u4E00"}) {
        gfx::TextDrawItem const item = layout(text);
        EXPECT_TRUE(item.screen_rects.empty());
        EXPECT_TRUE(item.texture_rects.empty());
        EXPECT_EQ(item.bounds, (Vec4<float>{100, kAdjustedY, 101, kAdjustedY + 1}));
    }
}

TEST_F(TextLayout, SizeScalesScreenRectanglesButNotTextureRectangles) {
    gfx::TextDrawItem const item = layout(U"A", 40.0f);
    // The scale is 40 / 20 = 2 and applies to the base as well: 50 + 30.32 - 32 = 48.32.
    float const adjusted_y = 50.0f + 40.0f * 0.758f - 40.0f * 16.0f / 20.0f;
    ASSERT_EQ(item.screen_rects.size(), 1u);
    EXPECT_FLOAT_EQ(item.screen_rects[0].x, 100.0f);
    // The one pixel of growth is scaled too: yoffset 2 less 1, times 2, gives 2 below the adjusted
    // position, and the width is (10 + 2) * 2 = 24. The texture rectangle stays in atlas texels.
    EXPECT_FLOAT_EQ(item.screen_rects[0].y, adjusted_y + 2.0f);
    EXPECT_FLOAT_EQ(item.screen_rects[0].z, 24.0f);
    EXPECT_FLOAT_EQ(item.screen_rects[0].w, 32.0f);
    EXPECT_EQ(item.texture_rects[0], (Vec4<float>{99, 49, 12, 16}));
}

// A glyph whose grown box is 200 x 40 on the 1000 x 500 canvas: every offset source and centre mode,
// as the move of its rectangle from where offset source 0 without centring puts it (x, y').
TEST_F(TextLayout, PlacementMovesTheTextBox) {
    gfx::Fonts::Clear();
    // With the growth of one pixel per side, 198 x 38 becomes the 200 x 40 box.
    gfx::Fonts::AddFont(test_font("box", 198.0f, 38.0f));
    using S = gfx::ETextOffsetSource;
    using C = gfx::ETextCenterMode;
    struct case_t {
        std::uint16_t placement;
        float dx;
        float dy;
    };
    // The offset source places the box within the free space: 1000 - 200 = 800 across and 500 - 40
    // = 460 down, halved for the centred positions. The centre mode then pulls it back by half its
    // own size, 100 and 20, so bottom right with both gives 700 and 440. The low byte of the
    // placement holds the source and the bits above it the mode.
    case_t const cases[] = {
        {gfx::TextPlacement(S::TopLeft, C::None), 0, 0},
        {gfx::TextPlacement(S::TopCenter, C::None), 400, 0},
        {gfx::TextPlacement(S::TopRight, C::None), 800, 0},
        {gfx::TextPlacement(S::MiddleLeft, C::None), 0, 230},
        {gfx::TextPlacement(S::Center, C::None), 400, 230},
        {gfx::TextPlacement(S::MiddleRight, C::None), 800, 230},
        {gfx::TextPlacement(S::BottomLeft, C::None), 0, 460},
        {gfx::TextPlacement(S::BottomCenter, C::None), 400, 460},
        {gfx::TextPlacement(S::BottomRight, C::None), 800, 460},
        {9, 0, 0},     // an unknown offset source acts as top left
        {255, 0, 0},
        {gfx::TextPlacement(S::TopLeft, C::Both), -100, -20},
        {gfx::TextPlacement(S::TopLeft, C::Horizontal), -100, 0},
        {gfx::TextPlacement(S::TopLeft, C::Vertical), 0, -20},
        {4 << 8, 0, 0},  // an unknown centre mode acts as none
        {gfx::TextPlacement(S::BottomRight, C::Both), 700, 440},
    };
    // Comparing against this item cancels the position, the glyph offsets and the adjusted y,
    // which leaves the placement's move alone.
    gfx::TextDrawItem const origin = layout(U"A", 20.0f, 0, {100, 50}, "box");
    ASSERT_EQ(origin.screen_rects.size(), 1u);
    ASSERT_EQ(origin.screen_rects[0].z, 200.0f);
    ASSERT_EQ(origin.screen_rects[0].w, 40.0f);
    for (case_t const& c : cases) {
        gfx::TextDrawItem const item = layout(U"A", 20.0f, c.placement, {100, 50}, "box");
        ASSERT_EQ(item.screen_rects.size(), 1u);
        EXPECT_FLOAT_EQ(item.screen_rects[0].x - origin.screen_rects[0].x, c.dx) << c.placement;
        EXPECT_FLOAT_EQ(item.screen_rects[0].y - origin.screen_rects[0].y, c.dy) << c.placement;
        // The bounds have to move along with the glyph. With a single glyph they match its
        // rectangle, and bounds.w is the bottom edge, 40 below the top.
        EXPECT_FLOAT_EQ(item.bounds.x, item.screen_rects[0].x) << c.placement;
        EXPECT_FLOAT_EQ(item.bounds.w, item.screen_rects[0].y + 40.0f) << c.placement;
    }
}

TEST_F(TextLayout, UnknownFontNameUsesTheFirstFont) {
    gfx::TextDrawItem const item = layout(U"A", 20.0f, 0, {100, 50}, "nosuchfont");
    // The name matches nothing, so index 0 is "first", and the text is still laid out with that
    // font's glyphs.
    EXPECT_EQ(item.font, 0u);
    EXPECT_EQ(item.screen_rects.size(), 1u);
}

TEST_F(TextLayout, NarrowTextWidensBytesWithoutDecodingUtf8) {
    gfx::TextDrawItem item;
    // The byte 0xE9 has to become code point 233. It is above 127, so a widening that kept the
    // sign of a signed char would miss the glyph.
    gfx::LayoutTextNarrow(item, "\xE9", "test", {100, 50}, 1000, 500, {1, 1, 1}, 20.0f, 1.0f);
    ASSERT_EQ(item.texture_rects.size(), 1u);
    EXPECT_EQ(item.texture_rects[0], (Vec4<float>{139, 49, 10, 17}));  // the glyph of U+00E9

    // "é" in UTF-8 is two bytes, 195 and 169, and neither has a glyph here.
    gfx::LayoutTextNarrow(item, "\xC3\xA9" "B", "test", {100, 50}, 1000, 500, {1, 1, 1}, 20.0f, 1.0f);
    // The literal is split before the B because a hex escape would take it as another digit. The
    // item is reused, and finding one rectangle rather than two shows that a layout replaces the
    // earlier contents.
    ASSERT_EQ(item.screen_rects.size(), 1u);
    EXPECT_FLOAT_EQ(item.screen_rects[0].x, 100.0f + 2 * 16.0f);  // B after two advances by the base
}

// 150 glyphs are well past what fits inline, so the rectangles have to survive the move to the
// heap in their original order.
TEST_F(TextLayout, LongTextsKeepEveryGlyphInOrder) {
    std::u32string const text(150, U'A');
    gfx::TextDrawItem const item = layout(text);
    ASSERT_EQ(item.screen_rects.size(), 150u);
    for (std::size_t i = 0; i < text.size(); ++i)
        ASSERT_FLOAT_EQ(item.screen_rects[i].x, 100.0f + 12.0f * static_cast<float>(i)) << i;
    // The last A starts at 100 + 1788 = 1888 and is 12 wide, so the bounds end at 1900. The canvas
    // is 1000 wide: layout neither wraps nor clips.
    EXPECT_FLOAT_EQ(item.bounds.z, 100.0f + 12.0f * 149.0f + 12.0f);
}

// A moved-from standard container generally promises only a valid state. Items promise more, an
// empty source, and this holds for move construction and move assignment in both storage forms.
TEST_F(TextLayout, MovingAnItemLeavesTheSourceEmpty) {
    for (std::size_t length : {3u, 100u}) {  // rectangles inline, then on the heap
        gfx::TextDrawItem source = layout(std::u32string(length, U'B'));
        gfx::TextDrawItem moved(std::move(source));
        EXPECT_EQ(moved.screen_rects.size(), length);
        EXPECT_EQ(moved.texture_rects.size(), length);
        EXPECT_TRUE(source.screen_rects.empty());
        EXPECT_TRUE(source.texture_rects.empty());

        gfx::TextDrawItem assigned;
        assigned = std::move(moved);
        EXPECT_EQ(assigned.screen_rects.size(), length);
        EXPECT_TRUE(moved.screen_rects.empty());
        EXPECT_TRUE(moved.texture_rects.empty());
    }
}

TEST_F(TextLayout, ClipRectIsTheBoundsOverTheCanvas) {
    gfx::TextDrawItem item;
    item.canvas_size = {1000, 500};
    item.bounds = {100, 50, 600, 400};
    // The edges are divided by the canvas size: 100 / 1000, 50 / 500, 600 / 1000 and 400 / 500.
    // The result runs from 0 to 1 across the canvas and keeps left, top, right, bottom order.
    EXPECT_EQ(gfx::PixelRectToClip(item), (Vec4<float>{0.1f, 0.1f, 0.6f, 0.8f}));
}

// This does not use the fixture, which would add fonts. The fallback for an unknown name needs a
// first font, and with an empty registry there is none, so layout throws.
TEST(TextLayoutWithoutFonts, IsAnErrorNotACrash) {
    gfx::Fonts::Clear();
    gfx::TextDrawItem item;
    EXPECT_THROW(gfx::LayoutTextNarrow(item, "A", "test", {0, 0}, 10, 10, {1, 1, 1}, 10.0f, 1.0f),
                 util::exception);
}

TEST(FontRegistry, GetAcceptsOnlyTheBuiltInNames) {
    struct case_t {
        char const* name;
        char const* expected;
        bool warns;
    };
    // Names must match exactly: a capital letter, an empty name or a trailing space gives
    // "oxygenmono" and one warning. This differs from layout, which falls back to the first
    // registered font.
    case_t const cases[] = {
        {"lobster", "lobster", false},       {"contrailone", "contrailone", false},
        {"staatliches", "staatliches", false}, {"oxygenmono", "oxygenmono", false},
        {"raleway", "raleway", false},       {"mplus", "mplus", false},
        {"Lobster", "oxygenmono", true},     {"", "oxygenmono", true},
        {"mplus ", "oxygenmono", true},
    };
    for (case_t const& c : cases) {
        // A new capture for each case keeps the warning of one name out of the next one's count.
        test::LogCapture log;
        EXPECT_EQ(gfx::Fonts::get(c.name), c.expected) << c.name;
        EXPECT_EQ(log.lines_with("Could not find font").size(), c.warns ? 1u : 0u) << c.name;
    }
}

TEST(FontRegistry, HasSeesAddedFontsUntilCleared) {
    gfx::Fonts::Clear();
    EXPECT_FALSE(gfx::Fonts::Has("lobster"));
    gfx::Fonts::AddFont(test_font("lobster"));
    EXPECT_EQ(gfx::Fonts::loaded_count(), 1);
    EXPECT_TRUE(gfx::Fonts::Has("lobster"));
    // The lookup is case-sensitive, as in get.
    EXPECT_FALSE(gfx::Fonts::Has("Lobster"));
    gfx::Fonts::Clear();
    EXPECT_EQ(gfx::Fonts::loaded_count(), 0);
    EXPECT_FALSE(gfx::Fonts::Has("lobster"));
}

TEST(FontRegistry, IsFullAfterItsCapacity) {
    gfx::Fonts::Clear();
    for (std::size_t i = 0; i < gfx::Fonts::kCapacity; ++i)
        gfx::Fonts::AddFont(test_font("f" + std::to_string(i)));
    // The font beyond the capacity is refused with an exception, and the count below shows that
    // the refusal leaves the registry as it was.
    EXPECT_THROW(gfx::Fonts::AddFont(test_font("one too many")), util::exception);
    EXPECT_EQ(gfx::Fonts::loaded_count(), static_cast<std::int64_t>(gfx::Fonts::kCapacity));
    // The registry outlives the test, so it is not left full for the next one to add to.
    gfx::Fonts::Clear();
}

}  // namespace
