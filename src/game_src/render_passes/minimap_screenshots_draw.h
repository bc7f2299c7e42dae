#pragma once
// Draws the pictures of a locked mountain over the piste map: up to five, 0.45 of the screen high,
// the first in the middle and the others alternately right and left of those already placed, each
// with a thin dark frame and a soft shadow. Made by the map page's render-data build for each frame
// and installed as the frame's after-layers function.
//
//   frame.after_layers_ = game::MakeMinimapScreenshotsRenderFn({.loop = loop, .images = ..., ...});
//
// The function uploads a decoded picture into its slot's texture once per mountain it shows (the
// uploaded map remembers which), then draws. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "game_src/gamemenu/minimap_screenshots.h"
#include "game_src/scene/scene_header.h"
#include "math_src/vec.h"

namespace gfx {
struct RenderLoopData;
}

namespace game {

struct FrameInfo;

inline constexpr std::size_t kMinimapScreenshotSlots = 5;

// The picture rectangles {x0, y0, x1, y1} in screen fractions for pictures of the given pixel sizes
// on a screen of `screen` pixels, in slot order. Slot 0 is centred; an odd slot goes 10 pixels right
// of everything placed so far, an even one 10 pixels left. Stops at the first size with no area.
std::vector<math::Rect<float>> MinimapScreenshotRects(std::span<math::Vec2<std::int32_t> const> sizes,
                                                      math::Vec2<float> screen);

struct minimap_screenshots_draw_t {
    gfx::RenderLoopData* loop = nullptr;  // the page's; nothing is drawn without it
    std::shared_ptr<kestel::synchronized_shared_value<ns_gamemenu::ns_minimapscreenshots::images_map_t>> images;
    std::shared_ptr<ns_gamemenu::ns_minimapscreenshots::uploaded_map_t> uploaded;
    SceneHeader viewed;
    float alpha = 0.0f;     // of the pictures and their frames
    bool unlocked = false;  // an unlocked mountain's pictures are uploaded but not drawn
};
std::function<void(FrameInfo const&)> MakeMinimapScreenshotsRenderFn(minimap_screenshots_draw_t draw);

}  // namespace game
