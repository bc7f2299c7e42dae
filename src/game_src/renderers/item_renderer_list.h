#pragma once
// The sixteen game item renderers, created in dispatch order (kItemRendererOrder) by the loading step
// "Loading game item renderers", which then loads each one's GL data in a task of its own.
//
//   game::item_renderers_t renderers = game::CreateGameItemRenderers();
//
// A base type whose renderer is not written yet gets a placeholder that places no entities and draws
// nothing, so the list always has its full length and order.

#include <memory>

#include "game_src/renderers/igame_item_renderer.h"

namespace game {

// The renderers in kItemRendererOrder, none loaded.
item_renderers_t CreateGameItemRenderers();

// The placeholder of `base`: loads nothing, places no entities, fills an empty render-data record.
std::unique_ptr<IGameItemRenderer> MakePlaceholderItemRenderer(EGameItemBaseType base);

}  // namespace game
