#pragma once
// The general handler "depth_blur": blurs the rendered scene by distance from a focus plane (deeper while a
// menu or popup covers the game), lays cloud shadows over the ground and applies distance fog.
//
// For now it only holds its place in the update order: it loads, updates and draws nothing.

#include "game_src/general_handlers/general_handler.h"

namespace game {

struct depth_blur_renderdata_t {};

class Handler_DepthBlur final : public GeneralHandler<depth_blur_renderdata_t> {
public:
    Handler_DepthBlur();
};

}  // namespace game
