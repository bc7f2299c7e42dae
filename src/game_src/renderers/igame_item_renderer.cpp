/*
 * Both passes walk the list in order and call doEdited on each renderer, for new scenes and
 * refreshes alike.
 */
#include "game_src/renderers/igame_item_renderer.h"

namespace game {

void OnNewSceneLoaded(item_renderers_t& renderers, MiscImmortalData& immortal) {
    for (auto& renderer : renderers)
        renderer->doEdited(immortal);
}

void RefreshGameItemRenderers(item_renderers_t& renderers, MiscImmortalData& immortal) {
    for (auto& renderer : renderers)
        renderer->doEdited(immortal);
}

}  // namespace game
