#pragma once
// The general handler "xp_handler": awards experience points while the rider roams freely (pushes, combos,
// landed tricks) and counts the shown XP up towards the saved total. It draws nothing itself.
//
// For now it only holds its place in the update order: it loads, updates and draws nothing.

#include "game_src/general_handlers/general_handler.h"

namespace game {

struct xp_handler_renderdata_t {};

class XPHandler final : public GeneralHandler<xp_handler_renderdata_t> {
public:
    XPHandler();
};

}  // namespace game
