#pragma once
// The five 2D draw lists of a frame: HUD texts, icons, buttons, menu pages, notices. Producers add
// to them during the render-data job (worker); the render passes draw layer 0 before the
// post-process pass and layers 1 to 4 after it, in index order, so a higher layer covers a lower.
// Positions and sizes are fractions of the screen (x of its width, y of its height, y down; text
// sizes of its height). Layer 4 is the overlay.
//
//   game::AddTextToLayer(frame, text.data(), text.size(), "lobster", 2, 4, 0x0101, 0.5f, 0.1f, 0.05f,
//                        1, 1, 1, 1, {2, 2});
//   game::AddTextureSpriteToLayer(frame, "empty_black_r", {0, 0, 1, 0.1f}, {0, 0, 0, 0.5f}, 1, 0,
//                                 {0, 0, 1, 1});

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "gfx_src/sprite_batch.h"
#include "gfx_src/text_layout.h"
#include "math_src/vec.h"

namespace game {

struct FrameInfo;
struct FrameInfoMutator;

struct Layer2D {
    std::vector<gfx::TextDrawItem> texts;
    std::vector<gfx::SpriteItem> sprites_rgba;   // drawn with the texture's colours
    std::vector<gfx::SpriteItem> sprites_red;    // the texture's red channel is the coverage
    std::vector<gfx::SpriteItem> sprites_alpha;  // the texture's alpha is the coverage
    std::vector<gfx::SpriteItem> text_backgrounds;  // filled by the render-data job
    gfx::SpriteBatch batch_rgba;
    gfx::SpriteBatch batch_red;
    gfx::SpriteBatch batch_alpha;

    // Empties every list and batch, keeping their capacity.
    void Clear();
};

inline constexpr std::size_t kLayerCount = 5;
using layers_t = std::array<Layer2D, kLayerCount>;

// The layer of a text or texture-sprite index: 0 to 3 as given, anything above 3 the overlay (4).
std::size_t ClampLayerIndex(std::uint32_t layer);

// Lays the text out at (x, y) of the screen with its line height `size` of the screen height, and
// appends it to the layer with the shadow offset (pixels; (0, 0): no shadow). The font "mplus" sits
// 5.5 % of the pixel size higher, where its glyphs need it.
gfx::TextDrawItem& AddTextToLayer(FrameInfo& frame, char32_t const* text, std::size_t count,
                                  std::string_view font, std::uint32_t layer, std::uint8_t screen_alignment,
                                  std::uint8_t anchor_alignment, float x, float y, float size, float red,
                                  float green, float blue, float alpha, math::Vec2<std::int32_t> shadow_offset);

// As AddTextToLayer without a shadow; a text wider than 0.95 of the screen at `size` is set at 0.9
// of it instead (once: the result may still be wider). `alignment`: screen alignment in the low
// byte, anchor alignment in the next.
gfx::TextDrawItem& AddTextToLayerFitted(FrameInfoMutator& mutator, std::u32string_view text,
                                        std::string_view font, math::Vec2<float> position,
                                        math::Vec3<float> colour, std::uint32_t layer, float size, float alpha,
                                        std::uint16_t alignment);

// A copy of a laid-out text with this shadow offset.
void AddTextItemToLayer(FrameInfo& frame, gfx::TextDrawItem const& item, std::uint32_t layer,
                        math::Vec2<std::int32_t> shadow_offset);
// A copy of a laid-out text without a shadow.
void AddTextItemCopyToLayer(FrameInfo& frame, gfx::TextDrawItem const& item, std::uint32_t layer);

// A full-colour quad of the named texture, colour (1, 1, 1, alpha). Layer 0 to 4.
void AddNamedQuadToLayer(FrameInfo& frame, std::string_view texture, math::Rect<float> destination,
                         std::uint32_t layer, float alpha, float rotation, math::Rect<float> source);
// A copy of the sprite into the layer's red-channel list, whatever its texture. Layer 0 to 4.
void AddSpriteItemToLayer(FrameInfo& frame, gfx::SpriteItem const& sprite, std::uint32_t layer);
// Into the red-channel list when the name ends in "_r" or "_r.png", else the alpha list.
void AddTextureSpriteToLayer(FrameInfo& frame, std::string_view texture, math::Rect<float> destination,
                             math::Vec4<float> colour, std::uint32_t layer, float rotation,
                             math::Rect<float> source);

}  // namespace game
