#pragma once
// Draws the piste map page from its render data (gamemenu/minimap_render_data.h): an animated
// background, the falling snowflakes, the viewed mountain's terrain lit from its map data with the
// fog of war and the ski marks, the filled shapes and the outlined lines of the overlay, and the left
// panel's strip with its edge line.
//
//   game::MinimapGLCache cache;                       // kept by the page for its life
//   cache.loop = &params.render_loop_data;            // at the page's GL load
//   game::RenderMinimap(frame, renderdata, cache);    // in the menu's render pass
//
// The map's grids are uploaded when the viewed mountain changes, the fog when its version changes;
// everything else is drawn from the record each frame. Main thread only.

#include <cstdint>
#include <optional>

#include "game_src/scene/scene_header.h"
#include "math_src/vec.h"

namespace gfx {
struct RenderLoopData;
class TexturePool;
}  // namespace gfx

namespace game {

struct FrameInfo;
struct RenderThreadData;
namespace ns_gamemenu {
struct MinimapRenderData;
}

// What the map keeps on the GL side between frames.
struct MinimapGLCache {
    SceneHeader uploaded_header;                // the mountain whose grids the textures hold
    std::optional<std::int32_t> uploaded_fog;   // the fog version the fog texture holds
    bool fog_uploaded = false;                  // the fog texture was uploaded at least once
    gfx::RenderLoopData* loop = nullptr;        // set at the page's GL load
    gfx::TexturePool const* textures = nullptr;
    RenderThreadData const* render_state = nullptr;  // the loaded scene's ski marks; may stay null
};

// The left panel strip's right edge: blend x panel_right, kept within 0 .. panel_right.
float MinimapPanelStripRight(float highlight_blend, float panel_right);
// The colour of the panel strip: the environment light mixed by `mix` (its first three components
// weigh the sun, sky and indirect light) pulled toward `left`'s colour by `left`'s alpha; alpha 0.7.
math::Vec4<float> MinimapPanelStripColour(math::Vec4<float> mix, math::Vec4<float> left, math::Vec3<float> sun,
                                          math::Vec3<float> sky, math::Vec3<float> indirect, float scale);

// Draws the page; nothing when the record's alpha is at most 0.01 or the cache has no render loop.
void RenderMinimap(FrameInfo const& frame, ns_gamemenu::MinimapRenderData const& data, MinimapGLCache& cache);

}  // namespace game
