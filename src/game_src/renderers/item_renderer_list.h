#pragma once
// The sixteen game item renderers, created in dispatch order (kItemRendererOrder) by the loading step
// "Loading game item renderers", which then loads each one's GL data in a task of its own.
//
//   game::item_renderers_t renderers = game::CreateGameItemRenderers();
//
// Each renderer is then loaded with LoadGameItemRenderer (main thread, GL current):
//
//   auto ahead = std::make_shared<game::ModelPrefetch>(game::ItemRendererModelFiles(), 3);
//   for (auto& renderer : renderers)
//       game::LoadGameItemRenderer(*renderer, meshes, textures, ahead.get());
//
// A base type whose renderer is not written yet gets a placeholder that draws nothing, so the list
// always has its full length and order. The placeholders place no entities.

#include <memory>
#include <vector>

#include "game_src/renderers/igame_item_renderer.h"
#include "game_src/renderers/model_file.h"

namespace game {

// The renderers in kItemRendererOrder, none loaded. Publishes the list's house renderer as the
// process-wide one.
item_renderers_t CreateGameItemRenderers();

// One renderer's load (main thread, GL current): its GL data and models into `meshes` and `textures`
// unless it is loaded already, then its loaded flag. A load that throws leaves it unloaded. The
// models `ahead` parsed are taken from it; the others are parsed by the load.
void LoadGameItemRenderer(IGameItemRenderer& renderer, gfx::MeshMap& meshes, gfx::TexturePool& textures,
                          ModelPrefetch* ahead = nullptr);

// Every model file the renderers' loads read into empty buffers, renderer by renderer in
// kItemRendererOrder: the list to parse ahead of them (model_prefetch.h). Needs neither GL nor the
// session; any thread.
std::vector<model_file_t> ItemRendererModelFiles();

// The process-wide house renderer: the one of the newest list CreateGameItemRenderers made, until it
// is destroyed; null before the first list and after that renderer's end. The house collision-mesh
// builder takes the house models from it, so it is set before any scene is loaded. Any thread.
IGameItemRenderer* PublishedHouseRenderer();
// A house renderer's end: clears the published pointer when it is `renderer`; another is left.
void WithdrawHouseRenderer(IGameItemRenderer* renderer);

// The placeholder of `base`: loads nothing, fills an empty render-data record and places no
// entities.
std::unique_ptr<IGameItemRenderer> MakePlaceholderItemRenderer(EGameItemBaseType base);

}  // namespace game
