/*
 * Draws the flat parts of a frame on top of whatever the target already holds: sprites, texts and
 * the debug overlay. DrawLayer submits one layer's three sprite batches and passes on to
 * DrawTextItems, which lays the shadows down before the texts. DrawDebugOverlay splits two strings
 * into lines and hands each to DrawDebugLine, which moves a shared position downwards. Both text
 * paths change the global requested render state for their draws and put it back afterwards.
 */
#include "game_src/render_passes/layer_draw.h"

#include <algorithm>

#include "game_src/frame/frame_info.h"
#include "gfx_src/sprite_batch.h"
#include "gfx_src/text_draw.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"

namespace game {
namespace {

gfx::EShaderQuality FrameQuality(FrameInfo const& frame) {
    return static_cast<gfx::EShaderQuality>(frame.gfx_quality_[0]);
}

// A target side of 0 becomes 1, so that scaling by the canvas size can't divide by zero.
math::Vec2<float> CanvasSize(FrameInfo const& frame) {
    math::Vec2<float> const r = frame.target_sizes_.render_f;
    return {r.x > 0.0f ? r.x : 1.0f, r.y > 0.0f ? r.y : 1.0f};
}

// Ordinary alpha blending: a source alpha of 0.25 gives a quarter of the new colour and three
// quarters of the old. Culling and depth test are off, so the order of the calls alone decides
// what ends up on top. The caller saves the old state beforehand.
void RequestOverlayState(gl::GLGlobalState& gls, char const* mask) {
    gl::RenderState& r = gls.requested();
    r.mask = mask;
    r.blend = true;
    r.blend_src = GL_SRC_ALPHA;
    r.blend_dst = GL_ONE_MINUS_SRC_ALPHA;
    r.cull = false;
    r.depth_test = false;
    gls.mark_out_of_sync();
}

}  // namespace

// `layer` must be a valid index into the frame's layers. The order of the calls is the order of
// painting, so later batches cover earlier ones and texts cover them all.
void DrawLayer(FrameInfo const& frame, std::size_t layer, gl::GLVBOHolder const& sprite_quad,
               gfx::TexturePool const& textures) {
    Layer2D const& l = frame.layers_[layer];
    math::Vec2<float> const canvas = CanvasSize(frame);
    gfx::EShaderQuality const quality = FrameQuality(frame);
    gfx::SpriteBatch::Draw(canvas, sprite_quad, textures, gfx::ESpriteKind::Red, l.batch_red, quality);
    gfx::SpriteBatch::Draw(canvas, sprite_quad, textures, gfx::ESpriteKind::Alpha, l.batch_alpha, quality);
    gfx::SpriteBatch::Draw(canvas, sprite_quad, textures, gfx::ESpriteKind::Rgba, l.batch_rgba, quality);
    DrawTextItems(frame, layer);
}

void DrawTextItems(FrameInfo const& frame, std::size_t layer) {
    auto const& texts = frame.layers_[layer].texts;
    // Tested before the render state is touched, so a layer without glyphs costs no state change.
    bool const any_glyph =
        std::any_of(texts.begin(), texts.end(), [](gfx::TextDrawItem const& t) { return !t.screen_rects.empty(); });
    if (!any_glyph)
        return;
    auto& gls = gl::GLGlobalState::instance();
    gl::RenderState const saved = gls.requested();
    // The mask leaves the target's alpha channel as it is; the debug overlay writes it too.
    RequestOverlayState(gls, "rgb");
    gfx::EShaderQuality const quality = FrameQuality(frame);
    // Declared outside the loop so that its storage can be reused from one text to the next.
    gfx::TextDrawItem shadow;
    // Shadows get a loop of their own: in a single loop the shadow of a later text would darken an
    // earlier text next to it.
    for (gfx::TextDrawItem const& text : texts) {
        if (text.shadow_offset.x == 0 && text.shadow_offset.y == 0)
            continue;
        shadow = text;
        math::Vec2<float> const d{static_cast<float>(text.shadow_offset.x), static_cast<float>(text.shadow_offset.y)};
        // Only x and y move, as z and w act as a size here. The bounds below are two corners, so
        // all four values move. With an offset of (2, 3), bounds of (10, 10, 50, 20) become (12,
        // 13, 52, 23).
        for (math::Vec4<float>& g : shadow.screen_rects) {
            g.x += d.x;
            g.y += d.y;
        }
        shadow.bounds = {text.bounds.x + d.x, text.bounds.y + d.y, text.bounds.z + d.x, text.bounds.w + d.y};
        shadow.colour = {0.0f, 0.0f, 0.0f};
        // The shadow fades along with its text: an alpha of 0.5 and a factor of 0.4 give 0.2.
        shadow.alpha = text.alpha * text.shadow_alpha_factor;
        gfx::DrawText(shadow, true, quality);
    }
    for (gfx::TextDrawItem const& text : texts)
        gfx::DrawText(text, true, quality);
    gls.requested() = saved;
    gls.mark_out_of_sync();
}

// Sets no render state itself; DrawDebugOverlay requests blending and turns off the depth test
// before it calls this.
float DrawDebugLine(debug_line_state_t& state, FrameInfo const& frame, std::string_view text) {
    gfx::TextDrawItem item;
    auto const w = static_cast<std::int32_t>(state.drawable.x);
    auto const h = static_cast<std::int32_t>(state.drawable.y);
    gfx::EShaderQuality const quality = FrameQuality(frame);
    // Four black copies, each a pixel off along a diagonal, make the outline. They come before the
    // yellow text, which then covers their middle.
    constexpr math::Vec2<float> kOutline[] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (math::Vec2<float> const d : kOutline) {
        gfx::LayoutTextNarrow(item, text, "oxygenmono", state.position + d, w, h, {0.0f, 0.0f, 0.0f}, state.size,
                              1.0f);
        gfx::DrawText(item, true, quality);
    }
    gfx::LayoutTextNarrow(item, text, "oxygenmono", state.position, w, h, {1.0f, 1.0f, 0.0f}, state.size, 1.0f);
    gfx::DrawText(item, true, quality);
    // A fixed step that does not follow `size`, so a larger font needs a larger step to keep lines
    // apart.
    state.position.y += 15.0f;
    return state.position.y;
}

void DrawDebugOverlay(FrameInfo const& frame) {
    if (frame.render_switches_.debug_overlay == 0 ||
        (frame.debug_text_left_.empty() && frame.debug_text_right_.empty()))
        return;
    auto& gls = gl::GLGlobalState::instance();
    gl::RenderState const saved = gls.requested();
    RequestOverlayState(gls, "rgba");
    math::Vec2<float> const drawable = frame.target_sizes_.drawable_f;
    auto draw_column = [&](std::string_view text, float x) {
        debug_line_state_t state{.size = 13.0f, .position = {x, 10.0f}, .drawable = drawable};
        // Starting at y = 10, "a\n\nb" puts a at 10, an empty line at 25 and b at 40. A newline at
        // the very end adds no further line, because the rest is then empty.
        while (!text.empty()) {
            std::size_t const end = text.find('\n');
            // Without a newline `end` is npos, and substr takes all that is left.
            DrawDebugLine(state, frame, text.substr(0, end));
            if (end == std::string_view::npos)
                break;
            text.remove_prefix(end + 1);
        }
    };
    draw_column(frame.debug_text_left_, 10.0f);
    // The right column starts 10 pixels past the middle: x = 650 for a drawable 1280 wide.
    draw_column(frame.debug_text_right_, drawable.x * 0.5f + 10.0f);
    gls.requested() = saved;
    gls.mark_out_of_sync();
}

}  // namespace game
