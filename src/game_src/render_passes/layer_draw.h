#pragma once
// The 2D passes of a frame: one layer's sprite batches and texts, and the debug overlay. The render
// passes draw layer 0 before the post-process pass and layers 1 to 4 after it. GL thread only.

#include <cstddef>
#include <string_view>

#include "math_src/vec.h"

namespace gfx {
class TexturePool;
}
namespace gl {
class GLVBOHolder;
}

namespace game {

struct FrameInfo;

// The layer's sprite batches, red-channel, alpha, then full-colour, then its texts.
void DrawLayer(FrameInfo const& frame, std::size_t layer, gl::GLVBOHolder const& sprite_quad,
               gfx::TexturePool const& textures);

// The layer's texts in list order, every shadow under every text: nothing when no text has a glyph.
// The requested render state is saved and restored.
void DrawTextItems(FrameInfo const& frame, std::size_t layer);

// Where the next debug line goes: y grows downwards, pixels of the drawable.
struct debug_line_state_t {
    float size = 13.0f;
    math::Vec2<float> position;
    math::Vec2<float> drawable;
};

// One line of the debug overlay in yellow, outlined in black; moves the position 15 pixels down and
// returns the new y.
float DrawDebugLine(debug_line_state_t& state, FrameInfo const& frame, std::string_view text);

// The frame's debug texts, left and right half, when its overlay switch is above 0 and a text is
// not empty. The requested render state is saved and restored.
void DrawDebugOverlay(FrameInfo const& frame);

}  // namespace game
