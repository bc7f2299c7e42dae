#pragma once
// The general handler "ingame_instructions": teaches the controls while the player skis: prompts the next
// control not yet mastered, counts the attempts and announces each control once it is learned.
//
// For now it only holds its place in the update order: it loads, updates and draws nothing.

#include "game_src/general_handlers/general_handler.h"

namespace game {

struct dummy_ingameinstr_handler_renderdata_t {};

class IngameInstructionsHandler final : public GeneralHandler<dummy_ingameinstr_handler_renderdata_t> {
public:
    IngameInstructionsHandler();
};

}  // namespace game
