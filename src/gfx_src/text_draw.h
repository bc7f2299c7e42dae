#pragma once
// Drawing a laid-out text (gfx_src/text_layout.h) with the "Text_Blit" program: every glyph instances
// the registry's six-vertex unit quad, and the glyphs' screen and texture rectangles travel as
// uniform arrays, 24 glyphs per instanced draw, so no per-text vertex buffer is built.
//
//   gfx::DrawText(item, false, gfx::EShaderQuality::Medium);  // GL thread
//
// The blend function is the caller's: the frame's 2D passes set straight-alpha blending
// (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) in the requested render state.

#include "gfx_src/render_context.h"
#include "gfx_src/text_layout.h"

namespace gfx {

// Glyphs per instanced draw; the program's rectangle arrays hold as many.
inline constexpr std::size_t kGlyphsPerDraw = 24;

// Draws the item on the GL thread; nothing for an item without glyphs, and nothing when its font has
// no texture in the registry. Unless `state_already_set`, blending is turned on and face culling and
// the depth test off for the draw, and the requested render state is restored afterwards (it takes
// effect at the next state application). The program variant follows `quality`: 5 and 7 pick their
// own, anything else 3.
void DrawText(TextDrawItem const& item, bool state_already_set, EShaderQuality quality);

}  // namespace gfx
