#pragma once
// Laying a text out: a run of UTF-32 code points in one of the registered fonts becomes one glyph
// rectangle per visible character, in canvas pixels (x right, y down), plus the matching rectangles
// of the font texture. The result, a TextDrawItem, is a plain value that the worker thread builds
// into the frame's render data and the GL thread draws (gfx_src/text_draw.h).
//
//   gfx::TextDrawItem item;
//   std::u32string const text = U"Best run 1:02";
//   gfx::LayoutText(item, text.data(), text.size(), "staatliches", {960, 540}, 1920, 1080, {1, 1, 1},
//                   64.0f, 1.0f, gfx::TextPlacement(gfx::ETextOffsetSource::TopLeft, gfx::ETextCenterMode::Both));
//
// `size` is the wanted line height in pixels; the baseline of the first line lands at 0.758 x size
// below the position's y. Code points the font lacks advance the pen by the font's base and draw
// nothing; CR and LF each start a new line.
//
// Layout reads the font registry (gfx_src/fonts.h) and needs at least one loaded font: callers check
// gfx::Fonts::loaded_count() first. Any thread while the registry is stable.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <boost/container/small_vector.hpp>

#include "math_src/vec.h"

namespace gfx {

// The canvas point the position is measured from: row * 3 + column, rows top, middle, bottom,
// columns left, centre, right. Other values act as TopLeft.
enum class ETextOffsetSource : std::uint8_t {
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    MiddleLeft = 3,
    Center = 4,
    MiddleRight = 5,
    BottomLeft = 6,
    BottomCenter = 7,
    BottomRight = 8,
};

// How the text's box sits on the position. Other values act as None.
enum class ETextCenterMode : std::uint8_t {
    None = 0,
    Both = 1,        // the box is centred on the position
    Horizontal = 2,  // centred horizontally only
    Vertical = 3,    // centred vertically only
};

// Both choices in one value, as layouts take them: the offset source in the low byte, the centre mode
// in the next (256 is TopLeft, centred both ways).
constexpr std::uint16_t TextPlacement(ETextOffsetSource source, ETextCenterMode centre) {
    return static_cast<std::uint16_t>(static_cast<unsigned>(source) | (static_cast<unsigned>(centre) << 8));
}

// Glyphs kept without a heap allocation.
inline constexpr std::size_t kInlineGlyphs = 60;
using glyph_rects_t = boost::container::small_vector<math::Vec4<float>, kInlineGlyphs>;

// One laid-out text.
struct TextDrawItem {
    TextDrawItem() = default;
    TextDrawItem(TextDrawItem const&) = default;
    TextDrawItem& operator=(TextDrawItem const&) = default;
    // Takes both rectangle lists (inline contents copied, heap buffers taken over) and leaves the
    // source's lists empty.
    TextDrawItem(TextDrawItem&& other) noexcept;
    TextDrawItem& operator=(TextDrawItem&& other) noexcept;

    math::Vec2<float> canvas_size;  // pixels
    std::uint64_t font = 0;         // index in the font registry
    math::Vec3<float> colour;
    float alpha = 0.0f;
    // Union of the screen rectangles (min x, min y, max x, max y), pixels. A text without glyphs has
    // the 1 x 1 rectangle at its adjusted position.
    math::Vec4<float> bounds;
    // The frame's text drawer draws a black copy shifted by this offset (pixels) under the text when
    // it is not (0, 0), with alpha * shadow_alpha_factor. The layout sets both to 0.
    math::Vec2<std::int32_t> shadow_offset;
    float shadow_alpha_factor = 0.0f;
    glyph_rects_t screen_rects;   // per glyph (x, y, width, height), canvas pixels
    glyph_rects_t texture_rects;  // per glyph (x, y, width, height), font texels, same order
};

// Fills `item` with `count` code points of `text` in the named font (an unknown name uses the first
// registered font). `placement` as made by TextPlacement.
void LayoutText(TextDrawItem& item, char32_t const* text, std::size_t count, std::string_view font_name,
                math::Vec2<float> position, std::int32_t canvas_width, std::int32_t canvas_height,
                math::Vec3<float> colour, float size, float alpha, std::uint16_t placement);

// Byte text: each byte is the code point of its value (0xE9 is U+00E9; no UTF-8 decoding), placed
// from the top left without centring.
void LayoutTextNarrow(TextDrawItem& item, std::string_view text, std::string_view font_name,
                      math::Vec2<float> position, std::int32_t canvas_width, std::int32_t canvas_height,
                      math::Vec3<float> colour, float size, float alpha);

// The bounds as fractions of the canvas: (min x / width, min y / height, max x / width, max y / height).
math::Vec4<float> PixelRectToClip(TextDrawItem const& item);

}  // namespace gfx
