// The six baked fonts in bin/assets/fonts: each glyph table loads, covers its character sets, and
// its glyphs sit in the atlas with transparent texels around them, so that the one-texel growth of
// the layout and texture filtering never pick up a neighbour.

#include <gtest/gtest.h>

#include <lodepng.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "gfx_src/font_atlas.h"
#include "gfx_src/font_table.h"
#include "kestel_src/assets.h"
#include "loc_src/dict_holder.h"
#include "loc_src/multidict_reader.h"

namespace {

struct atlas_t {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> coverage;  // the atlas's one grey channel

    unsigned char alpha(int x, int y) const {
        return coverage[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
    }
};

atlas_t load_atlas(std::string const& font_name) {
    atlas_t atlas;
    std::string const file = font_name + "_rgba.png";
    std::optional<std::vector<unsigned char>> const bytes = kestel::assets::load_raw_found(file);
    EXPECT_TRUE(bytes.has_value()) << file;
    if (bytes) {
        unsigned const error = lodepng::decode(atlas.coverage, atlas.width, atlas.height, *bytes, LCT_GREY, 8);
        EXPECT_EQ(error, 0u) << file << ": " << lodepng_error_text(error);
    }
    return atlas;
}

gfx::Font load_font(std::string_view name) {
    std::mutex lock;
    return gfx::LoadFontTable(name, lock);
}

class BakedFont : public ::testing::TestWithParam<std::string_view> {};

TEST_P(BakedFont, CoversLatin1) {
    gfx::Font const font = load_font(GetParam());
    EXPECT_EQ(font.name, GetParam());
    EXPECT_GT(font.line_height, 0.0f);
    EXPECT_GT(font.base, 0.0f);
    EXPECT_LT(font.base, font.line_height);
    for (std::uint32_t cp = 0x20; cp <= 0xFF; ++cp) {
        if (cp > 0x7E && cp < 0xA0)
            continue;
        gfx::font_glyph_t const* g = gfx::FindGlyph(font, cp);
        ASSERT_NE(g, nullptr) << "code point " << cp;
        EXPECT_GT(g->xadvance, 0.0f) << "code point " << cp;
    }
    ASSERT_NE(gfx::FindGlyph(font, U'A'), nullptr);
    EXPECT_GT(gfx::FindGlyph(font, U'A')->height, font.line_height / 3.0f);
}

TEST_P(BakedFont, GlyphsHaveATransparentBorderInsideTheAtlas) {
    gfx::Font const font = load_font(GetParam());
    atlas_t const atlas = load_atlas(std::string(GetParam()));
    ASSERT_GT(atlas.width, 0u);
    int const w = static_cast<int>(atlas.width);
    int const h = static_cast<int>(atlas.height);
    for (gfx::font_glyph_t const& g : font.glyphs) {
        if (g.width == 0.0f)
            continue;
        // The rectangle the layout samples: the glyph's, grown by one texel.
        int const x0 = static_cast<int>(g.x) - 1;
        int const y0 = static_cast<int>(g.y) - 1;
        int const x1 = static_cast<int>(g.x + g.width) + 1;  // exclusive
        int const y1 = static_cast<int>(g.y + g.height) + 1;
        ASSERT_TRUE(x0 >= 0 && y0 >= 0 && x1 <= w && y1 <= h) << "glyph " << g.id << " leaves the atlas";
        // Its two outer rings (the growth and the glyph's padding) hold no coverage.
        int coverage = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                bool const ring = x < x0 + 2 || x >= x1 - 2 || y < y0 + 2 || y >= y1 - 2;
                if (ring)
                    ASSERT_EQ(atlas.alpha(x, y), 0) << "glyph " << g.id << " at " << x << "," << y;
                else
                    coverage += atlas.alpha(x, y) > 0;
            }
        }
        EXPECT_GT(coverage, 0) << "glyph " << g.id << " is blank but has a rectangle";
    }
}

// Atlas texels are texture memory for the whole run: the atlas ends within 64 rows below its lowest
// glyph (the fallback font's 3,800 glyphs fill 1084 rows; a power-of-two height would double it).
TEST_P(BakedFont, TheAtlasEndsSoonBelowItsLowestGlyph) {
    gfx::Font const font = load_font(GetParam());
    atlas_t const atlas = load_atlas(std::string(GetParam()));
    float lowest = 0.0f;
    for (gfx::font_glyph_t const& g : font.glyphs)
        lowest = std::max(lowest, g.y + g.height);
    ASSERT_GT(lowest, 0.0f);
    EXPECT_LE(static_cast<float>(atlas.height), lowest + 64.0f);
}

// The game reads the uncompressed copy of the atlas: it must hold exactly the PNG's texels.
TEST_P(BakedFont, TheLoadedAtlasIsThePngsCoverage) {
    std::string const name(GetParam());
    EXPECT_TRUE(kestel::assets::can_find_vpath(name + "_rgba.r8"));
    atlas_t const png = load_atlas(name);
    std::mutex lock;
    gfx::FontAtlas const loaded = gfx::DecodeFontAtlas(name, lock);
    EXPECT_EQ(loaded.name, name + "_rgba");
    EXPECT_EQ(loaded.width, static_cast<std::int32_t>(png.width));
    EXPECT_EQ(loaded.height, static_cast<std::int32_t>(png.height));
    EXPECT_TRUE(loaded.coverage == png.coverage);
    EXPECT_FALSE(loaded.mips.empty());
}

INSTANTIATE_TEST_SUITE_P(AllFonts, BakedFont,
                         ::testing::Values("lobster", "contrailone", "staatliches", "oxygenmono", "raleway",
                                           "mplus"),
                         [](auto const& info) { return std::string(info.param); });

TEST(BakedMplus, HasCyrillicKanaAndKanji) {
    gfx::Font const font = load_font("mplus");
    struct case_t {
        char32_t cp;
        char const* what;
    };
    case_t const cases[] = {
        {U'Д', "Cyrillic capital De"},  {U'я', "Cyrillic small ya"},   {U'Ё', "Cyrillic capital Io"},
        {U'あ', "hiragana a"},           {U'ん', "hiragana n"},          {U'ア', "katakana a"},
        {U'ー', "long vowel mark"},      {U'、', "ideographic comma"},   {U'。', "ideographic full stop"},
        {U'日', "kanji sun"},            {U'本', "kanji book"},          {U'語', "kanji language"},
        {U'雪', "kanji snow"},           {U'山', "kanji mountain"},
    };
    for (case_t const& c : cases) {
        gfx::font_glyph_t const* g = gfx::FindGlyph(font, c.cp);
        ASSERT_NE(g, nullptr) << c.what;
        EXPECT_GT(g->width, 2.0f) << c.what;
        EXPECT_GT(g->xadvance, 0.0f) << c.what;
    }
    // Kanji are full width: wider than a Latin letter.
    EXPECT_GT(gfx::FindGlyph(font, U'日')->xadvance, gfx::FindGlyph(font, U'n')->xadvance);
}

TEST(BakedFonts, LatinFontsCarryKerning) {
    for (std::string_view const name : {"lobster", "contrailone", "staatliches", "raleway"})
        EXPECT_FALSE(load_font(name).kernings.empty()) << name;
}

}  // namespace

namespace {

// Every character of every translated text can be drawn: "mplus" is the font of the languages
// outside Latin-1, so it carries them all.
TEST(BakedMplus, DrawsEveryCharacterOfTheTranslatedTexts) {
    gfx::Font const font = load_font("mplus");
    std::optional<std::vector<unsigned char>> const bytes = kestel::assets::load_raw_found("multidict.raw");
    ASSERT_TRUE(bytes.has_value());
    ns_loc::dictionary_t const dictionary = ns_loc::read_multidict(*bytes, "multidict.raw");
    ASSERT_FALSE(dictionary.empty());
    std::size_t checked = 0;
    for (auto const& [key, texts] : dictionary) {
        for (std::u32string const& text : texts) {
            for (char32_t const cp : text) {
                if (cp < 0x20)
                    continue;
                EXPECT_NE(gfx::FindGlyph(font, static_cast<std::uint32_t>(cp)), nullptr)
                    << "key " << key << ", code point U+" << std::hex << static_cast<std::uint32_t>(cp);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 1000u);
}

}  // namespace
