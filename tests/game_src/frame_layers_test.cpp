/*
 * Checks how sprites and quads are sorted into a frame's 2D layers and, within a layer, into lists
 * by the way the texture is drawn. Some helpers clamp the layer index and choose the list from the
 * texture name, others take the index as it is.
 */
#include "game_src/frame/frame_layers.h"

#include <gtest/gtest.h>

#include <memory>

#include "game_src/frame/frame_info.h"

namespace {

TEST(FrameLayers, LayerIndicesAboveThreeGoToTheOverlay) {
    struct case_t {
        std::uint32_t given;
        std::size_t used;
    } const cases[] = {{0, 0}, {3, 3}, {4, 4}, {7, 4}, {1000, 4}};
    for (case_t const& c : cases)
        EXPECT_EQ(game::ClampLayerIndex(c.given), c.used) << c.given;
}

// The red list needs "_r" at the end of the name or right before the extension. In
// "loadingline_rgba" more letters follow it, so that sprite goes to the alpha list.
TEST(FrameLayers, TextureSpritesGoToTheListTheirTextureNameCalls) {
    struct case_t {
        char const* texture;
        bool red;
    } const cases[] = {
        {"empty_black_r", true},
        {"icon_r.png", true},
        {"loadingline_rgba", false},
        {"rare", false},  // ends in "re", not "_r"
    };
    auto frame = std::make_unique<game::FrameInfo>();
    for (case_t const& c : cases) {
        game::Layer2D& layer = frame->layers_[4];
        // Index 9 is clamped to layer 4 in each round, so the sprite of the round before must go
        // first.
        layer.Clear();
        game::AddTextureSpriteToLayer(*frame, c.texture, {0, 0, 1, 1}, {1, 1, 1, 1}, 9, 0.0f, {0, 0, 1, 1});
        EXPECT_EQ(layer.sprites_red.size(), c.red ? 1u : 0u) << c.texture;
        EXPECT_EQ(layer.sprites_alpha.size(), c.red ? 0u : 1u) << c.texture;
    }
}

TEST(FrameLayers, QuadsAndSpriteCopiesNameTheirLayerExactly) {
    auto frame = std::make_unique<game::FrameInfo>();
    game::AddNamedQuadToLayer(*frame, "logo_rgba", {0, 0, 1, 1}, 2, 0.5f, 0.0f, {0, 0, 1, 1});
    ASSERT_EQ(frame->layers_[2].sprites_rgba.size(), 1u);
    EXPECT_EQ(frame->layers_[2].sprites_rgba[0].color, (math::Vec4<float>{1, 1, 1, 0.5f}));
    gfx::SpriteItem const sprite{.texture = "logo_rgba"};
    game::AddSpriteItemToLayer(*frame, sprite, 0);
    EXPECT_EQ(frame->layers_[0].sprites_red.size(), 1u);  // the red-channel list, whatever the name
    // No clamping here: index 5 is past the last layer and throws instead of landing in the
    // overlay.
    EXPECT_THROW(game::AddNamedQuadToLayer(*frame, "x", {}, 5, 1.0f, 0.0f, {}), std::out_of_range);
}

}  // namespace
