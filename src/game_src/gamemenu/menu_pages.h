#pragma once
// The game menu's pages in creation order, which is also the order they load, update, build render
// data and render: lower_buttons, privacy_policy, joypad_help, system_info, network_info, credits,
// help, jukebox, settings, splash, minimap, inventory, skins.

#include <memory>
#include <vector>

#include "game_src/gamemenu/igamemenu_renderer.h"

namespace game::ns_gamemenu {

std::vector<std::shared_ptr<IGameMenuRenderer>> MakeMenuPages();

}  // namespace game::ns_gamemenu
