/*
 * Turns code points into positioned glyph rectangles in two coordinate spaces. A pen walk places
 * quads in font pixels, each is grown by a texel, the screen halves are scaled to the wanted size,
 * and one common offset then moves them onto the canvas. The order matters: the offset depends on
 * the size of the scaled box, and the growth is meant in texels. Until the final copy into the
 * item, the quads live in a local list that stays off the heap for short texts.
 */
#include "gfx_src/text_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gfx_src/font.h"
#include "gfx_src/fonts.h"
#include "util_src/exception.h"

namespace gfx {
namespace {

// One glyph quad while the layout is under way.
struct quad_t {
    math::Vec4<float> screen;   // x, y, width, height
    math::Vec4<float> texture;  // x, y, width, height
};
using quads_t = boost::container::small_vector<quad_t, kInlineGlyphs>;

// Where the baseline of the first line sits below the position, in line heights.
constexpr float kBaselineRatio = 0.758f;
// Line advance, in heights of the glyph 'A'.
constexpr float kLineStepFactor = 1.25f;

// Resets a reused item. The shadow fields matter most here, since the layout does not set them
// again; clearing the lists keeps their storage for the next text.
void clear_item(TextDrawItem& item) {
    item.canvas_size = {};
    item.font = 0;
    item.colour = {};
    item.alpha = 0.0f;
    item.bounds = {};
    item.shadow_offset = {0, 0};
    item.shadow_alpha_factor = 0.0f;
    item.screen_rects.clear();
    item.texture_rects.clear();
}

// Pen walk in font pixels, pen starting at the top left of the first line.
void place_glyphs(Font const& font, char32_t const* text, std::size_t count, float size, quads_t& quads) {
    font_glyph_t const* const a = FindGlyph(font, U'A');
    // With an 'A' 40 font pixels high, each line starts 50 below the one before.
    float const line_step = kLineStepFactor * (a ? a->height : size);
    float px = 0.0f;
    float py = 0.0f;
    std::uint32_t previous = 0;
    bool glyph_on_line = false;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t const cp = text[i];
        // Each of the two characters counts by itself, so a CR LF pair moves the pen down two
        // lines.
        if (cp == U'\r' || cp == U'\n') {
            px = 0.0f;
            py += line_step;
            previous = 0;
            glyph_on_line = false;
            continue;
        }
        font_glyph_t const* const g = FindGlyph(font, cp);
        // The kerning state is left as it was, so the next known glyph is still paired with the
        // last one found before the gap.
        if (!g) {
            px += font.base;
            continue;
        }
        float kerning = 0.0f;
        // The first glyph of a line has no left neighbour to kern against. A space the font knows
        // does count as one.
        if (glyph_on_line)
            if (font_kerning_t const* k = FindKerning(font, previous, cp))
                kerning = k->amount;
        // A space moves the pen but adds no quad, so there can be fewer rectangles than code
        // points.
        if (cp != U' ')
            quads.push_back({.screen = {px + kerning + g->xoffset, py + g->yoffset, g->width, g->height},
                             .texture = {g->x, g->y, g->width, g->height}});
        // Kerning shifts the glyph and the pen alike, so the rest of the line follows. With the
        // pen at 100, kerning -2 and advance 20, the glyph sits at 98 plus its xoffset and the pen
        // moves to 118.
        px += kerning + g->xadvance;
        glyph_on_line = true;
        previous = cp;
    }
}

// One more texel on every side, in both rectangles: the baked atlas keeps transparent texels around
// each glyph, so edges are drawn whole under filtering.
void grow_by_one(quads_t& quads) {
    for (quad_t& q : quads) {
        q.screen = {q.screen.x - 1.0f, q.screen.y - 1.0f, q.screen.z + 2.0f, q.screen.w + 2.0f};
        q.texture = {q.texture.x - 1.0f, q.texture.y - 1.0f, q.texture.z + 2.0f, q.texture.w + 2.0f};
    }
}

// Scales positions as well as sizes, so the spacing grows with the glyphs: at s = 2, (10, 4, 12,
// 14) becomes (20, 8, 24, 28).
void scale_screen(quads_t& quads, float s) {
    if (std::fabs(s - 1.0f) <= std::numeric_limits<float>::epsilon())  // 2^-23: a font pixel is a canvas pixel
        return;
    for (quad_t& q : quads)
        q.screen = {q.screen.x * s, q.screen.y * s, q.screen.z * s, q.screen.w * s};
}

// Returns corners, not a width and height. The start values are inverted so that the first quad
// replaces all four; an empty list would return them unchanged, so the caller leaves before that.
math::Vec4<float> union_of_screens(quads_t const& quads) {
    math::Vec4<float> box{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    for (quad_t const& q : quads) {
        box.x = std::min(box.x, q.screen.x);
        box.y = std::min(box.y, q.screen.y);
        box.z = std::max(box.z, q.screen.x + q.screen.z);
        box.w = std::max(box.w, q.screen.y + q.screen.w);
    }
    return box;
}

// The move that places the text's box on the canvas: from the offset source's canvas point, then the
// adjusted position, then the centring.
math::Vec2<float> placement_offset(std::uint16_t placement, math::Vec2<float> canvas, math::Vec2<float> box_size,
                                   math::Vec2<float> adjusted_position) {
    unsigned source = placement & 0xFFu;
    if (source > static_cast<unsigned>(ETextOffsetSource::BottomRight))
        source = 0;
    // Source 7 gives column 1 and row 2: a 200 x 50 box on a 1920 x 1080 canvas moves by 860
    // across and 1030 down.
    unsigned const column = source % 3;
    unsigned const row = source / 3;
    math::Vec2<float> offset{};
    if (column == 1) offset.x += (canvas.x - box_size.x) / 2.0f;
    if (column == 2) offset.x += canvas.x - box_size.x;
    if (row == 1) offset.y += (canvas.y - box_size.y) / 2.0f;
    if (row == 2) offset.y += canvas.y - box_size.y;

    offset.x += adjusted_position.x;
    offset.y += adjusted_position.y;

    // Applied on top of the source offset. Placement 256 has source 0 and mode 1, so a 200 wide
    // box at position x 960 gets the x offset 860.
    switch (static_cast<ETextCenterMode>((placement >> 8) & 0xFFu)) {
        case ETextCenterMode::Both:
            offset.x -= box_size.x / 2.0f;
            offset.y -= box_size.y / 2.0f;
            break;
        case ETextCenterMode::Horizontal:
            offset.x -= box_size.x / 2.0f;
            break;
        case ETextCenterMode::Vertical:
            offset.y -= box_size.y / 2.0f;
            break;
        default:
            break;
    }
    return offset;
}

}  // namespace

TextDrawItem::TextDrawItem(TextDrawItem&& other) noexcept
    : canvas_size(other.canvas_size),
      font(other.font),
      colour(other.colour),
      alpha(other.alpha),
      bounds(other.bounds),
      shadow_offset(other.shadow_offset),
      shadow_alpha_factor(other.shadow_alpha_factor),
      screen_rects(std::move(other.screen_rects)),
      texture_rects(std::move(other.texture_rects)) {
    // Moving from the lists alone does not promise that they end up empty; clearing them makes the
    // source an item without glyphs.
    other.screen_rects.clear();
    other.texture_rects.clear();
}

TextDrawItem& TextDrawItem::operator=(TextDrawItem&& other) noexcept {
    // Without this test a self-move would reach the clears below and lose the item's own glyphs.
    if (this != &other) {
        canvas_size = other.canvas_size;
        font = other.font;
        colour = other.colour;
        alpha = other.alpha;
        bounds = other.bounds;
        shadow_offset = other.shadow_offset;
        shadow_alpha_factor = other.shadow_alpha_factor;
        screen_rects = std::move(other.screen_rects);
        texture_rects = std::move(other.texture_rects);
        other.screen_rects.clear();
        other.texture_rects.clear();
    }
    return *this;
}

void LayoutText(TextDrawItem& item, char32_t const* text, std::size_t count, std::string_view font_name,
                math::Vec2<float> position, std::int32_t canvas_width, std::int32_t canvas_height,
                math::Vec3<float> colour, float size, float alpha, std::uint16_t placement) {
    clear_item(item);

    std::size_t const loaded = static_cast<std::size_t>(Fonts::loaded_count());
    // Has to hold before the fallback below, which takes font 0.
    KESTEL_ASSERT_MSG(loaded > 0, "text layout before any font is loaded");
    std::size_t index = Fonts::FindIndex(font_name);
    if (index >= loaded)
        index = 0;
    Font const& font = Fonts::font(index);
    item.font = index;

    // Moves the font's own baseline, size * base / line_height below the line's top, to 0.758 *
    // size. For size 64, base 24 and line height 32 that is 48.512 - 48, so y grows by 0.512.
    math::Vec2<float> const adjusted{position.x,
                                     position.y + size * kBaselineRatio - size * font.base / font.line_height};
    item.canvas_size = {static_cast<float>(canvas_width), static_cast<float>(canvas_height)};
    item.colour = colour;
    item.alpha = alpha;
    item.bounds = {adjusted.x, adjusted.y, adjusted.x + 1.0f, adjusted.y + 1.0f};

    quads_t quads;
    if (count > kInlineGlyphs)
        quads.reserve(count);
    place_glyphs(font, text, count, size, quads);
    // Reached with no quads for an empty text or one of spaces, line breaks and unknown code
    // points. The item keeps its font, colour and the 1 x 1 bounds set above.
    if (quads.empty())
        return;
    // Must come before the scaling: one unit is still one texel in both rectangles, so they grow
    // in step.
    grow_by_one(quads);
    scale_screen(quads, size / font.line_height);

    math::Vec4<float> const box = union_of_screens(quads);
    math::Vec2<float> const offset =
        placement_offset(placement, item.canvas_size, {box.z - box.x, box.w - box.y}, adjusted);

    item.screen_rects.reserve(quads.size());
    item.texture_rects.reserve(quads.size());
    // Both lists are filled together, so entry i of each describes the same glyph, as DrawText
    // expects.
    for (quad_t& q : quads) {
        q.screen.x += offset.x;
        q.screen.y += offset.y;
        item.screen_rects.push_back(q.screen);
        item.texture_rects.push_back(q.texture);
    }
    // The box already holds corners, so all four values just shift. It includes the margin added
    // by grow_by_one.
    item.bounds = {box.x + offset.x, box.y + offset.y, box.z + offset.x, box.w + offset.y};
}

void LayoutTextNarrow(TextDrawItem& item, std::string_view text, std::string_view font_name,
                      math::Vec2<float> position, std::int32_t canvas_width, std::int32_t canvas_height,
                      math::Vec3<float> colour, float size, float alpha) {
    boost::container::small_vector<char32_t, kInlineGlyphs> wide;
    wide.reserve(text.size());
    // Where char is signed, converting it directly would sign-extend byte 0xE9 to 0xFFFFFFE9
    // instead of U+00E9.
    for (char const c : text)
        wide.push_back(static_cast<unsigned char>(c));
    LayoutText(item, wide.data(), wide.size(), font_name, position, canvas_width, canvas_height, colour, size, alpha,
               TextPlacement(ETextOffsetSource::TopLeft, ETextCenterMode::None));
}

// Divides by the canvas size, so the item must have been laid out on a canvas with non-zero sides.
// An x of 480 on a 1920 wide canvas gives 0.25; text running off the canvas gives values outside 0
// to 1.
math::Vec4<float> PixelRectToClip(TextDrawItem const& item) {
    return {item.bounds.x / item.canvas_size.x, item.bounds.y / item.canvas_size.y, item.bounds.z / item.canvas_size.x,
            item.bounds.w / item.canvas_size.y};
}

}  // namespace gfx
