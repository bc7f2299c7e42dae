/*
 * Fills the 2D draw lists of a frame with laid-out texts and sprites. Callers give positions as
 * fractions of the screen; the text functions multiply them by the screen size held in the frame,
 * so that size has to be set first, while sprites keep their fractions. A layer number above 4
 * sends texts and texture-named sprites to the overlay but makes named quads and sprite copies
 * throw. The sprites wait in their lists until PrepareLayers turns them into batches, the texts
 * until Clear.
 */
#include "game_src/frame/frame_layers.h"

#include "game_src/frame/frame_info.h"

namespace game {
namespace {

// The size test comes first because the subtraction is unsigned and would wrap for a string
// shorter than the suffix.
bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

Layer2D& LayerOf(FrameInfo& frame, std::uint32_t layer) { return frame.layers_[ClampLayerIndex(layer)]; }

// Quads and sprite copies name their layer exactly.
Layer2D& ExactLayer(FrameInfo& frame, std::uint32_t layer) { return frame.layers_.at(layer); }

math::Vec2<float> ScreenSize(FrameInfo const& frame) {
    return {static_cast<float>(frame.target_sizes_.screen.x), static_cast<float>(frame.target_sizes_.screen.y)};
}

}  // namespace

void Layer2D::Clear() {
    texts.clear();
    sprites_rgba.clear();
    sprites_red.clear();
    sprites_alpha.clear();
    text_backgrounds.clear();
    for (gfx::SpriteBatch* batch : {&batch_rgba, &batch_red, &batch_alpha}) {
        batch->src_rects.clear();
        batch->dst_rects.clear();
        batch->colors.clear();
        batch->rotations.clear();
        batch->groups.clear();
    }
}

// The 4 is the last index of layers_t and has to follow kLayerCount. Layer 7 becomes 4.
std::size_t ClampLayerIndex(std::uint32_t layer) { return layer < 4 ? layer : 4; }

gfx::TextDrawItem& AddTextToLayer(FrameInfo& frame, char32_t const* text, std::size_t count,
                                  std::string_view font, std::uint32_t layer, std::uint8_t screen_alignment,
                                  std::uint8_t anchor_alignment, float x, float y, float size, float red,
                                  float green, float blue, float alpha, math::Vec2<std::int32_t> shadow_offset) {
    math::Vec2<float> const screen = ScreenSize(frame);
    float const pixel_size = size * screen.y;
    gfx::TextDrawItem item;
    // The layout works in pixels. The two alignment bytes are packed with the screen alignment
    // low: 4 and 1 become 0x0104.
    gfx::LayoutText(item, text, count, font, {x * screen.x, y * screen.y}, frame.target_sizes_.screen.x,
                    frame.target_sizes_.screen.y, {red, green, blue}, pixel_size, alpha,
                    static_cast<std::uint16_t>(screen_alignment | (anchor_alignment << 8)));
    if (font == "mplus") {
        float const lift = -0.055f * pixel_size;
        for (math::Vec4<float>& rect : item.screen_rects)
            rect.y += lift;
        // Glyph rectangles hold a position and a size, so moving y is enough there. The bounds
        // hold two corners, so both y and w move, or the height would change.
        item.bounds.y += lift;
        item.bounds.w += lift;
    }
    item.shadow_offset = shadow_offset;
    item.shadow_alpha_factor = 1.0f;
    Layer2D& target = LayerOf(frame, layer);
    target.texts.push_back(std::move(item));
    // The reference points into the layer's vector; the next text added to that layer may move the
    // elements and leave it dangling.
    return target.texts.back();
}

gfx::TextDrawItem& AddTextToLayerFitted(FrameInfoMutator& mutator, std::u32string_view text,
                                        std::string_view font, math::Vec2<float> position,
                                        math::Vec3<float> colour, std::uint32_t layer, float size, float alpha,
                                        std::uint16_t alignment) {
    FrameInfo& frame = mutator.frame;
    math::Vec2<float> const screen = ScreenSize(frame);
    // A first layout into a throwaway item measures the width; AddTextToLayer then lays the text
    // out again at the size chosen.
    gfx::TextDrawItem probe;
    gfx::LayoutText(probe, text.data(), text.size(), font, {position.x * screen.x, position.y * screen.y},
                    frame.target_sizes_.screen.x, frame.target_sizes_.screen.y, colour, size * screen.y, alpha,
                    alignment);
    float const width = screen.x > 0.0f ? (probe.bounds.z - probe.bounds.x) / screen.x : 0.0f;
    // A text 1.2 screens wide at 0.05 is set at 0.045 and comes out about 1.08 wide.
    float const fitted = width > 0.95f ? 0.9f * size : size;
    return AddTextToLayer(frame, text.data(), text.size(), font, layer, static_cast<std::uint8_t>(alignment & 0xFF),
                          static_cast<std::uint8_t>(alignment >> 8), position.x, position.y, fitted, colour.x,
                          colour.y, colour.z, alpha, {0, 0});
}

void AddTextItemToLayer(FrameInfo& frame, gfx::TextDrawItem const& item, std::uint32_t layer,
                        math::Vec2<std::int32_t> shadow_offset) {
    // The caller's item stays unchanged, so one layout can be added to several layers with
    // different shadows.
    gfx::TextDrawItem copy = item;
    copy.shadow_offset = shadow_offset;
    copy.shadow_alpha_factor = 1.0f;
    LayerOf(frame, layer).texts.push_back(std::move(copy));
}

void AddTextItemCopyToLayer(FrameInfo& frame, gfx::TextDrawItem const& item, std::uint32_t layer) {
    AddTextItemToLayer(frame, item, layer, {0, 0});
}

void AddNamedQuadToLayer(FrameInfo& frame, std::string_view texture, math::Rect<float> destination,
                         std::uint32_t layer, float alpha, float rotation, math::Rect<float> source) {
    ExactLayer(frame, layer).sprites_rgba.push_back(gfx::SpriteItem{.texture = texture,
                                                                    .source = source,
                                                                    .destination = destination,
                                                                    .color = {1.0f, 1.0f, 1.0f, alpha},
                                                                    .rotation = rotation});
}

void AddSpriteItemToLayer(FrameInfo& frame, gfx::SpriteItem const& sprite, std::uint32_t layer) {
    ExactLayer(frame, layer).sprites_red.push_back(sprite);
}

void AddTextureSpriteToLayer(FrameInfo& frame, std::string_view texture, math::Rect<float> destination,
                             math::Vec4<float> colour, std::uint32_t layer, float rotation,
                             math::Rect<float> source) {
    Layer2D& target = LayerOf(frame, layer);
    // "empty_black_r" goes to the red list, "icon_red.png" to the alpha list, since the ending
    // must match exactly.
    auto& list = EndsWith(texture, "_r") || EndsWith(texture, "_r.png") ? target.sprites_red : target.sprites_alpha;
    list.push_back(gfx::SpriteItem{
        .texture = texture, .source = source, .destination = destination, .color = colour, .rotation = rotation});
}

}  // namespace game
