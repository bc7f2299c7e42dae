#pragma once
// The sizes of the screen, the drawable and the render targets. The globals keep the current ones
// (game_data_t::target_sizes_): the loading sequence computes them, and they are computed again when
// the window's size or the resolution setting changes; every frame takes a copy.
//
//   game::UpdateRenderTargetSizes(g.game_data_.target_sizes_, env, prefs);  // main thread

#include <cstdint>

#include "math_src/vec.h"

namespace kestel {
class env;
}

namespace game {

class PreferencesLocal;

struct RenderTargetSizes {
    math::Vec2<std::int32_t> screen;    // touch positions and the 2D layers live in this space
    math::Vec2<std::int32_t> drawable;  // pixels
    math::Vec2<std::int32_t> render;    // drawable / 3 ("gfx_resolution" 1), / 2 (2 or 3), else / 1
    math::Vec2<std::int32_t> drawable_again;
    math::Vec2<std::int32_t> occlusion;
    math::Vec2<float> render_f;
    math::Vec2<float> drawable_f;
};

// The sizes for the env's screen and drawable and the "gfx_resolution" preference, read with the
// allowed values 1, 3 and 5 (any other value reads 3).
RenderTargetSizes ComputeRenderTargetSizes(kestel::env& env, PreferencesLocal const& prefs);

// Main thread, with the worker idle: `sizes` computed again when they are not those of the env's
// screen and drawable (the window was resized) or `force` is set (the resolution setting changed).
// Returns whether they were.
bool UpdateRenderTargetSizes(RenderTargetSizes& sizes, kestel::env& env, PreferencesLocal const& prefs,
                             bool force = false);

}  // namespace game
