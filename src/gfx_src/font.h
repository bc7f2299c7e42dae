#pragma once
// One bitmap font in memory: the glyph rectangles of its texture and its kerning pairs, as read from
// the font's BMFont glyph table (gfx_src/font_table.h). Plain data: built on a loading thread, handed
// to the registry (gfx_src/fonts.h) on the GL thread, read by text layout on the worker thread.
//
// Units: glyph rectangles are texels of the font texture; offsets, advances, kerning amounts and the
// three metrics are font pixels, which the layout scales by (wanted line height / line_height). At
// the baked size a font pixel and a texel are the same length.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

struct font_glyph_t {
    std::uint32_t id = 0;  // code point
    float x = 0.0f;        // rectangle in the texture, texels, y downwards
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float xoffset = 0.0f;  // rectangle's top left relative to the pen (line top), font pixels
    float yoffset = 0.0f;
    float xadvance = 0.0f;  // pen advance, font pixels
};

struct font_kerning_t {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    float amount = 0.0f;  // added to the pen between `first` and `second`, font pixels
};

struct Font {
    std::string name;                     // one of kFontNames
    std::vector<font_glyph_t> glyphs;     // ascending by id, one per id
    std::vector<font_kerning_t> kernings; // ascending by (first, second), one per pair
    float line_height = 0.0f;             // BMFont "lineHeight": line top to next line top; > 0
    float base = 0.0f;                    // BMFont "base": line top to baseline
    float size = 0.0f;                    // BMFont "size"
};

// The six built-in fonts, in their stored order.
inline constexpr std::array<std::string_view, 6> kFontNames = {"lobster",  "contrailone", "staatliches",
                                                               "oxygenmono", "raleway",   "mplus"};
// Used for a name that is none of the six.
inline constexpr std::string_view kFallbackFontName = "oxygenmono";
// The order in which the loader starts the fonts' parses and registers them: the stored order with
// "oxygenmono" and "staatliches" moved to the front (the fonts of the loading screen and of debug
// text), by a two-way partition that swaps from both ends.
inline constexpr std::array<std::string_view, 6> kFontLoadOrder = {"oxygenmono", "staatliches", "contrailone",
                                                                   "lobster",    "raleway",     "mplus"};

// Binary searches; null when absent.
font_glyph_t const* FindGlyph(Font const& font, std::uint32_t id);
font_kerning_t const* FindKerning(Font const& font, std::uint32_t first, std::uint32_t second);

}  // namespace gfx
