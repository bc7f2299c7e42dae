/*
 * Runs the item renderers over the scene: a full build after a scene load, a refresh that rebuilds
 * only the entities of dynamic renderers, and a flush pass. The first two sort the scene's items
 * into one list per base type and hand each renderer its own list. What a renderer produces goes
 * into the shared entity tree before the next one is called. Old entities are cleared or erased
 * before those calls, so they do not end up beside their replacements.
 */
#include <algorithm>

#include "game_src/session/misc_immortal_data.h"
#include "game_src/renderers/house_renderer.h"
#include "game_src/renderers/igame_item_renderer.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_data.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "util_src/exception.h"

namespace game {
namespace {

using buckets_t = std::array<std::vector<GameItem>, kBaseTypeSlots>;

// Without an editor scene every base type gets an empty list, so the renderers are still called.
buckets_t BucketSceneItems(immortal_data_t const& d) {
    if (!d.editor_scene_)
        return {};
    return BucketGameItemsByBaseType(d.editor_scene_->items_);
}

SceneProxy ProxyOf(immortal_data_t const& d) {
    return d.editor_scene_ ? MakeSceneProxy(*d.editor_scene_, d.scene_info_.get()) : SceneProxy{};
}

// Calls `call` for one renderer with its parameters and inserts the entities it produced.
template <typename Call>
void Dispatch(IGameItemRenderer& renderer, std::vector<GameItem> const& items, SceneProxy const& proxy,
              MiscImmortalData& immortal, item_renderer_resources_t const& resources,
              std::vector<pending_entity_t>& produced, Call const& call) {
    immortal_data_t& d = immortal.Data();
    // One vector serves the whole pass, so it is emptied here and a renderer starts without the
    // entities of the one before it.
    EntityTree::DestroyEntityVector(produced);
    // The entity tree is dereferenced and so must exist, while the scene info and scene data go in
    // as pointers that may be null.
    GameItemRendererParams_Edited params{.height_query = proxy,
                                         .gameitems = items,
                                         .sceneinfo = d.scene_info_.get(),
                                         .mesh_caches = resources.meshes,
                                         .saved_game = resources.saved_game,
                                         .entity_tree = *d.entity_tree_,
                                         .scenedata = d.scene_data_.get(),
                                         .session_state = immortal.EnsureSessionState(),
                                         .new_entities = produced,
                                         .random_cursor = d.random_cursor_};
    call(renderer, params);
    d.entity_tree_->InsertEntities(produced);
}

}  // namespace

// Calls doEdited on every renderer, dynamic or not, because the tree starts out empty. All of them
// must have been loaded before.
void OnNewSceneLoaded(item_renderers_t& renderers, MiscImmortalData& immortal,
                      item_renderer_resources_t const& resources) {
    immortal_data_t& d = immortal.Data();
    d.entity_tree_->Clear();
    // Removals queued against the entities just dropped would hit the new ones given their ids.
    immortal.EnsureSessionState().entity_ids_to_remove_.clear();
    // The shipped scene info lists no chimneys: their points come from the house models, which only
    // the house renderer holds. The particle renderer's pass below puts the smoke on them.
    if (d.scene_info_ && d.editor_scene_ && d.scene_info_->chimneys_.empty())
        d.scene_info_->chimneys_ = HouseChimneyPoints(d.editor_scene_->items_);
    buckets_t const buckets = BucketSceneItems(d);
    // Built after the chimney points are filled in, since the proxy is made from the same scene
    // info.
    SceneProxy const proxy = ProxyOf(d);
    std::vector<pending_entity_t> produced;
    // Saves regrowth during the pass; a renderer may still produce more.
    produced.reserve(200);
    for (auto& renderer : renderers) {
        EGameItemBaseType const basetype = renderer->BaseType();
        KESTEL_ASSERT_MSG(renderer->IsLoaded(), GetBaseTypeName(basetype) << " ");
        std::size_t const basetype_idx = to_index(basetype);
        KESTEL_ASSERT_MSG(basetype_idx < buckets.size(), GetBaseTypeName(basetype) << " ");
        std::vector<GameItem> const& basetype_gameitems = buckets[basetype_idx];
        KESTEL_ASSERT_MSG(std::all_of(basetype_gameitems.begin(), basetype_gameitems.end(),
                                      [basetype](GameItem const& gi) {
                                          return basetype == GetBaseTypeOfEntityType(gi.subtype_);
                                      }),
                          GetBaseTypeName(basetype) << " ");
        Dispatch(*renderer, basetype_gameitems, proxy, immortal, resources, produced,
                 [](IGameItemRenderer& r, GameItemRendererParams_Edited& p) { r.doEdited(p); });
    }
}

// Dynamic renderers lose their entities and make them anew with doEdited; the others keep theirs
// and get doUpdate, whose new entities join the ones already in the tree.
void RefreshGameItemRenderers(item_renderers_t& renderers, MiscImmortalData& immortal,
                              item_renderer_resources_t const& resources) {
    immortal_data_t& d = immortal.Data();
    // Queued ids name entities already in the tree, so they are removed before new ones go in.
    d.entity_tree_->FlushRemovedIds(immortal.EnsureSessionState().entity_ids_to_remove_);
    std::vector<EGameItemBaseType> dynamic;
    for (auto const& renderer : renderers)
        if (renderer->IsDynamic())
            dynamic.push_back(renderer->BaseType());
    // Erased in one go before any renderer runs; otherwise doEdited would add a second set beside
    // the old one.
    d.entity_tree_->EraseByBaseType(dynamic);
    buckets_t const buckets = BucketSceneItems(d);
    SceneProxy const proxy = ProxyOf(d);
    std::vector<pending_entity_t> produced;
    for (auto& renderer : renderers) {
        std::size_t const basetype_idx = to_index(renderer->BaseType());
        KESTEL_ASSERT_MSG(basetype_idx < buckets.size(), GetBaseTypeName(renderer->BaseType()) << " ");
        Dispatch(*renderer, buckets[basetype_idx], proxy, immortal, resources, produced,
                 [](IGameItemRenderer& r, GameItemRendererParams_Edited& p) {
                     if (r.IsDynamic())
                         r.doEdited(p);
                     else
                         r.doUpdate(p);
                 });
    }
}

// Does nothing without scene data, because the parameters are built from the object itself.
void FlushGameItemRenderers(item_renderers_t& renderers, MiscImmortalData& immortal) {
    SceneData* scene = immortal.Data().scene_data_.get();
    if (scene == nullptr)
        return;
    GameItemRendererParams_FlushGL params{.scenedata = *scene};
    for (auto& renderer : renderers)
        renderer->doFlushGL(params);
}

}  // namespace game
