#pragma once
// The general handler "snowfall": fills the screen with drifting snowflake sprites while a menu page (other
// than the map) or a popup covers the game.
//
// For now it only holds its place in the update order: it loads, updates and draws nothing.

#include "game_src/general_handlers/general_handler.h"

namespace game {

struct snow_fall_renderdata_t {};

class Handler_SnowFall final : public GeneralHandler<snow_fall_renderdata_t> {
public:
    Handler_SnowFall();
};

}  // namespace game
