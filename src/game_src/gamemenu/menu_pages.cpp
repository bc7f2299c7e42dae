/*
 * Creates the menu's thirteen page objects and returns them as shared pointers to their common
 * base, so the caller can drive them without knowing their concrete types. The concrete page
 * classes are named in this one function, and make_shared needs their full definitions, hence the
 * header of every page above it.
 */
#include "game_src/gamemenu/menu_pages.h"

#include "game_src/gamemenu/named_pages.h"
#include "game_src/gamemenu/page_credits.h"
#include "game_src/gamemenu/page_help.h"
#include "game_src/gamemenu/page_inventory.h"
#include "game_src/gamemenu/page_joypad_help.h"
#include "game_src/gamemenu/page_jukebox.h"
#include "game_src/gamemenu/page_lower_buttons.h"
#include "game_src/gamemenu/page_minimap.h"
#include "game_src/gamemenu/page_network_info.h"
#include "game_src/gamemenu/page_privacy_policy.h"
#include "game_src/gamemenu/page_settings.h"
#include "game_src/gamemenu/page_skins.h"
#include "game_src/gamemenu/page_splash.h"
#include "game_src/gamemenu/page_system_info.h"

namespace game::ns_gamemenu {

std::vector<std::shared_ptr<IGameMenuRenderer>> MakeMenuPages() {
    // The braces form an initializer list whose elements are const, so the pointers are copied
    // into the vector and the temporaries then drop their share. Each call builds new pages.
    return {
        std::make_shared<GameMenuRenderer_LowerButtonsModern>(),
        std::make_shared<GameMenuRenderer_PrivacyPolicy>(),
        std::make_shared<GameMenuRenderer_JoypadHelp>(),
        std::make_shared<GameMenuRenderer_SystemInfo>(),
        std::make_shared<GameMenuRenderer_NetworkInfo>(),
        std::make_shared<GameMenuRenderer_Credits>(),
        std::make_shared<GameMenuRenderer_Help>(),
        std::make_shared<GameMenuRenderer_Jukebox>(),
        std::make_shared<GameMenuRenderer_Settings>(),
        std::make_shared<GameMenuRenderer_Splash>(),
        std::make_shared<GameMenuRenderer_MinimapModern>(),
        std::make_shared<GameMenuRenderer_Inventory>(),
        std::make_shared<GameMenuRenderer_Skins>(),
    };
}

}  // namespace game::ns_gamemenu
