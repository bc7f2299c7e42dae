#pragma once
// The general handler "weapons": runs the weapons that participants of a multiplayer room use against each
// other: energy, homing bullets and dropped obstacles.
//
// For now it only holds its place in the update order: it loads, updates and draws nothing.

#include "game_src/general_handlers/general_handler.h"

namespace game {

struct weapons_renderdata_t {};

class Handler_Weapons final : public GeneralHandler<weapons_renderdata_t> {
public:
    Handler_Weapons();
};

}  // namespace game
