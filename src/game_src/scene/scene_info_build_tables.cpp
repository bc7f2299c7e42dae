/*
 * Sorts a scene's items once into lists by subtype and by base type, which are then handed out as
 * spans. The lists hold pointers into the scene's own item vector, so that vector must neither
 * change nor go away while the tables are in use.
 */
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info_build.h"

namespace game::ns_scene::build {

ItemTables::ItemTables(EditorScene const& scene)
    : scene_(scene), by_subtype_(kGameItemSubCount), by_base_type_(kBaseTypeCount) {
    for (GameItem const& item : scene.items_) {
        auto const subtype = static_cast<std::uint32_t>(item.subtype_);
        // The unsigned cast makes a negative subtype huge, so this one test keeps both ends out of
        // the lists.
        if (subtype >= kGameItemSubCount)
            continue;
        by_subtype_[subtype].push_back(&item);
        by_base_type_[static_cast<std::size_t>(GetBaseTypeOfEntityType(item.subtype_))].push_back(&item);
    }
}

std::span<GameItem const* const> ItemTables::of_subtype(EGameItemSub subtype) const {
    auto const index = static_cast<std::uint32_t>(subtype);
    if (index >= kGameItemSubCount)
        return {};
    return by_subtype_[index];
}

std::span<GameItem const* const> ItemTables::of_base_type(EGameItemBaseType base) const {
    auto const index = static_cast<std::size_t>(base);
    if (index >= kBaseTypeCount)
        return {};
    return by_base_type_[index];
}

float mean_scale(GameItem const& item) {
    return (item.scale_.x + item.scale_.y + item.scale_.z) / 3.0f;
}

}  // namespace game::ns_scene::build
