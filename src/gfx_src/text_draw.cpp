/*
 * Draws one laid-out text in a fixed order: glyph count, font index and texture are checked first,
 * then the render state is set, the program bound, its uniforms filled, and the rectangle lists
 * sent in runs. An early return therefore leaves the render state untouched. The state guard is
 * declared before the shader use, so it is destroyed after it, once the last draw has been issued.
 */
#include "gfx_src/text_draw.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "gfx_src/font.h"
#include "gfx_src/fonts.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/gl_shader_use.h"
#include "gl_src/gl_texture_holder.h"
#include "util_src/string_util.h"

namespace gfx {
namespace {

constexpr std::uint64_t kCharScreenRect = gl::name_hash("uCharScreenRect");
constexpr std::uint64_t kCharTextureRect = gl::name_hash("uCharTextureRect");

std::string_view program_name(EShaderQuality quality) {
    switch (quality) {
        case EShaderQuality::Medium:
            return "Text_Blit:GFX_QUALITY 5";
        case EShaderQuality::High:
            return "Text_Blit:GFX_QUALITY 7";
        default:
            return "Text_Blit:GFX_QUALITY 3";
    }
}

// Sets the text's render state for its lifetime and puts the caller's requested block back after,
// also when the draw throws.
class text_render_state_t {
public:
    explicit text_render_state_t(bool already_set) {
        if (already_set)
            return;
        gl::GLGlobalState& gs = gl::GLGlobalState::instance();
        // The copy has to be taken before the three fields below change.
        saved_ = gs.requested();
        gs.requested().blend = true;
        gs.requested().cull = false;
        gs.requested().depth_test = false;
        gs.mark_out_of_sync();
        gs.apply_render_state();
    }
    ~text_render_state_t() {
        if (!saved_)
            return;
        gl::GLGlobalState& gs = gl::GLGlobalState::instance();
        gs.requested() = *saved_;
        gs.mark_out_of_sync();
    }
    text_render_state_t(text_render_state_t const&) = delete;
    text_render_state_t& operator=(text_render_state_t const&) = delete;

private:
    // Empty when the caller had already set the state; the destructor then leaves the requested
    // block alone.
    std::optional<gl::RenderState> saved_;
};

}  // namespace

void DrawText(TextDrawItem const& item, bool state_already_set, EShaderQuality quality) {
    std::size_t const glyphs = item.screen_rects.size();
    // The index is checked here because Fonts::font is called with it next.
    if (glyphs == 0 || item.font >= static_cast<std::uint64_t>(Fonts::loaded_count()))
        return;
    gl::GLTextureHolder const* const texture = Fonts::FindTexture(Fonts::font(item.font).name);
    // Both sizes are divisors below, so a texture without a positive size ends the draw here.
    if (!texture || texture->width <= 0 || texture->height <= 0)
        return;

    text_render_state_t const render_state(state_already_set);
    gl::ShaderUse use = gl::GLShaderFetcher::UseShader(program_name(quality));
    use.EnableAttribute("aVertex", Fonts::glyph_quads(), 0);
    use.SetSampler("uFontTexture", *texture);
    use.SetVec2("uFontTextureSizeInverse",
                {1.0f / static_cast<float>(texture->width), 1.0f / static_cast<float>(texture->height)});
    use.SetVec2("uCanvasSize", item.canvas_size);
    use.SetFloat("uTime", static_cast<float>(util::seconds_since_start()));
    use.SetVec4("uColorAlpha", {item.colour.x, item.colour.y, item.colour.z, item.alpha});
    use.DisableUnusedAttributes();

    // 60 glyphs go out as runs of 24, 24 and 12, starting at 0, 24 and 48. The count comes from
    // screen_rects, so texture_rects must be at least as long.
    for (std::size_t first = 0; first < glyphs; first += kGlyphsPerDraw) {
        auto const run = static_cast<gl::GLsizei>(std::min(kGlyphsPerDraw, glyphs - first));
        use.SetVec4ArrayByHash(kCharScreenRect, run, item.screen_rects.data() + first);
        use.SetVec4ArrayByHash(kCharTextureRect, run, item.texture_rects.data() + first);
        gl::DrawArraysInstanced(GL_TRIANGLES, 0, 6, run, true);
    }
}

}  // namespace gfx
