#pragma once
// The list of item renderers the loading sequence creates, one per base type, in the dispatch order
// of kItemRendererOrder.

#include "game_src/renderers/igame_item_renderer.h"

namespace game {

// Appends the renderers that exist, in kItemRendererOrder.
void CreateItemRenderers(item_renderers_t& renderers);

}  // namespace game
