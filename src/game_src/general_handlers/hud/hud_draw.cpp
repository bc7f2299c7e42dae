/*
 * Places HUD texts given in fractions of the screen onto a layer in pixels. AddHudText swaps the
 * font for the display language's choice and passes on to AddHudTextInFont, which lays the text
 * out and adds it to the layer. Both the position and the size are scaled by HudScreen, the one
 * source of the screen's measures here.
 */
#include "game_src/general_handlers/hud/hud_draw.h"

#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/session/game_data.h"
#include "game_src/session/session_info.h"
#include "game_src/texts/text_dictionary.h"
#include "gfx_src/fonts.h"
#include "gfx_src/text_layout.h"
#include "loc_src/languages.h"

#include <algorithm>

namespace game {

math::Vec2<float> HudScreen(SessionInfo const& info, FrameInfoMutator const& frame) {
    auto const& screen = frame.frame.target_sizes_.screen;
    // One side at zero is enough to reject the frame's screen and take the drawable size. The
    // minimum of 1 below lets callers divide by either side.
    math::Vec2<float> const s = screen.x > 0 && screen.y > 0 ? math::Vec2<float>{static_cast<float>(screen.x),
                                                                                 static_cast<float>(screen.y)}
                                                             : info.game_data_.drawable_size_;
    return {std::max(s.x, 1.0f), std::max(s.y, 1.0f)};
}

float ScreenAspect(SessionInfo const& info, FrameInfoMutator const& frame) {
    math::Vec2<float> const s = HudScreen(info, frame);
    return s.x / s.y;
}

std::string_view HudFont(SessionInfo const& info, std::string_view font) {
    // The bound display language goes first; the preferred language tag is looked up as the
    // fallback.
    std::uint32_t const language =
        BoundDisplayLanguage().value_or(ns_loc::language_index_for_tag(info.game_data_.preferred_language_));
    return ns_loc::font_for_language(language, font);
}

void AddHudTextInFont(SessionInfo const& info, FrameInfoMutator& frame, std::u32string_view text,
                      std::string_view font, std::uint32_t layer, std::uint8_t screen_alignment,
                      std::uint8_t anchor, math::Vec2<float> position, float size, math::Vec3<float> colour,
                      float alpha, math::Vec2<std::int32_t> shadow) {
    // The layer stays untouched here, so a caller that wants the new item must compare the layer's
    // text count before and after.
    if (gfx::Fonts::loaded_count() == 0 || text.empty())
        return;
    math::Vec2<float> const screen = HudScreen(info, frame);
    gfx::TextDrawItem item;
    // The alignment fills the low byte and the anchor the high byte: alignment 4 with kCentred
    // gives 4 | 256 = 260. The size follows the height alone, so a wider screen does not enlarge
    // the letters.
    gfx::LayoutText(item, text.data(), text.size(), font, {position.x * screen.x, position.y * screen.y},
                    static_cast<std::int32_t>(screen.x), static_cast<std::int32_t>(screen.y), colour,
                    size * screen.y, alpha, static_cast<std::uint16_t>(screen_alignment | (anchor << 8)));
    if (font == "mplus") {  // its glyphs sit low: lifted as the frame's own texts are
        // At size 0.1 on a screen 1080 pixels high this is about 6 pixels upwards.
        float const lift = -0.055f * size * screen.y;
        // A glyph rectangle holds a position and a size, so moving y is enough. The bounds hold
        // two corners, so both y and w must move.
        for (math::Vec4<float>& rect : item.screen_rects)
            rect.y += lift;
        item.bounds.y += lift;
        item.bounds.w += lift;
    }
    AddTextItemToLayer(frame.frame, item, layer, shadow);
}

void AddHudText(SessionInfo const& info, FrameInfoMutator& frame, std::u32string_view text,
                std::string_view font, std::uint32_t layer, std::uint8_t screen_alignment,
                std::uint8_t anchor, math::Vec2<float> position, float size, math::Vec3<float> colour,
                float alpha, math::Vec2<std::int32_t> shadow) {
    AddHudTextInFont(info, frame, text, HudFont(info, font), layer, screen_alignment, anchor, position, size,
                     colour, alpha, shadow);
}

}  // namespace game
