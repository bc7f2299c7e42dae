#pragma once
// The general handler "fog_of_war": keeps, per mountain, the 64 x 64 grid of where the player has been, which
// the piste map uncovers, and writes it back to the saved game when the game pauses.
//
// For now it only holds its place in the update order: it loads, updates and draws nothing.

#include "game_src/general_handlers/general_handler.h"

namespace game {

struct fog_of_war_renderdata_t {};

class FogOfWarHandler final : public GeneralHandler<fog_of_war_renderdata_t> {
public:
    FogOfWarHandler();
};

}  // namespace game
