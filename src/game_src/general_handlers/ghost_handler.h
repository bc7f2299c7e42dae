#pragma once
// The general handler "ghosthandler": records the player's runs during challenges, keeps and saves the best
// and the last run of every challenge as ghost files, and replays the chosen ghost's ski tracks.
//
// For now it only holds its place in the update order: it loads, updates and draws nothing.

#include "game_src/general_handlers/general_handler.h"

namespace game {

struct ghost_handler_renderdata_t {};

class GhostHandler final : public GeneralHandler<ghost_handler_renderdata_t> {
public:
    GhostHandler();
};

}  // namespace game
