#pragma once
// The general handler "arw": marks the mountain's lifts and challenge starts on screen while the player skis
// freely; markers off screen are pinned to the screen edge in their direction.
//
// For now it only holds its place in the update order: it loads, updates and draws nothing.

#include "game_src/general_handlers/general_handler.h"

namespace game {

struct arrows_renderdata_t {};

class Handler_Arrows final : public GeneralHandler<arrows_renderdata_t> {
public:
    Handler_Arrows();
};

}  // namespace game
