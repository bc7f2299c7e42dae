/*
 * Gives a player the starting items, records the running build number in the saved game and adds
 * further items for those who have loaded certain mountains.
 */
#include "game_src/saves/starting_inventory.h"

#include <algorithm>
#include <string>
#include <vector>

#include "game_src/saves/saved_game_holder.h"
#include "game_src/scene/scene_header.h"

namespace game {

void InsertStartingInventory(SavedGameHolder& holder) {
    for (std::string_view item : kAlwaysGrantedItems)
        holder.InsertInventoryItem(std::string(item));

    std::vector<int> versions = holder.LoadedBuildVersions();
    // The list is rewritten only when this build is missing from it. Sorting comes before unique,
    // which drops only neighbouring duplicates: "240 231 231" with 237 added is stored as "231 237
    // 240 ".
    if (std::find(versions.begin(), versions.end(), kBuildNumber) == versions.end()) {
        versions.push_back(kBuildNumber);
        std::sort(versions.begin(), versions.end());
        versions.erase(std::unique(versions.begin(), versions.end()), versions.end());
        std::string text;
        for (int v : versions)
            text += std::to_string(v) + " ";
        holder.SetPrefString("loaded_build_versions", text);
    }

    bool const veteran = std::any_of(kVeteranScenes.begin(), kVeteranScenes.end(),
                                     [&](std::string_view name) { return holder.HasLoadedScene(SceneHeader(name)); });
    if (veteran)
        for (std::string_view item : kVeteranItems)
            holder.InsertInventoryItem(std::string(item));
}

}  // namespace game
