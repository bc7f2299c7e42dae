#pragma once
// The general handler "csp_handler": keeps the saved game in step with its cloud copy while the player is
// signed in, and reports challenge results to the leaderboards.
//
// For now it only holds its place in the update order: it loads, updates and draws nothing.

#include "game_src/general_handlers/general_handler.h"

namespace game {

struct cloud_service_renderdata_t {};

class CloudServiceEventHandler final : public GeneralHandler<cloud_service_renderdata_t> {
public:
    CloudServiceEventHandler();
};

}  // namespace game
