#pragma once
// Small hand-made fonts for the tests that lay texts out without the shipped ones: a 20-pixel font of
// the glyphs a test gives, registered for the lifetime of an object.
//
//   test::ScopedFonts fonts({test::MakeFont("contrailone", test::AsciiGlyphs({.width = 8, .xadvance = 9}))});

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gfx_src/font.h"
#include "gfx_src/fonts.h"

namespace test {

// A font 20 pixels high (line height 20, base 16) of these glyphs.
inline gfx::Font MakeFont(std::string name, std::vector<gfx::font_glyph_t> glyphs) {
    gfx::Font f;
    f.name = std::move(name);
    f.line_height = 20.0f;
    f.base = 16.0f;
    f.size = 20.0f;
    f.glyphs = std::move(glyphs);
    return f;
}

// `box` for every printable ASCII letter from `first` to '~', each with its own id.
inline std::vector<gfx::font_glyph_t> AsciiGlyphs(gfx::font_glyph_t box, std::uint32_t first = 32) {
    std::vector<gfx::font_glyph_t> glyphs;
    for (std::uint32_t c = first; c < 127; ++c) {
        box.id = c;
        glyphs.push_back(box);
    }
    return glyphs;
}

// The registry emptied and given these fonts; emptied again at the end.
class ScopedFonts {
public:
    explicit ScopedFonts(std::vector<gfx::Font> fonts) {
        gfx::Fonts::Clear();
        for (gfx::Font& f : fonts)
            gfx::Fonts::AddFont(std::move(f));
    }
    ~ScopedFonts() { gfx::Fonts::Clear(); }
    ScopedFonts(ScopedFonts const&) = delete;
    ScopedFonts& operator=(ScopedFonts const&) = delete;
};

}  // namespace test
