#include "game_src/saves/saved_game_holder.h"

#include <charconv>
#include <string>
#include <utility>

#include "game_src/scene/scene_header.h"
#include "util_src/log.h"

namespace game {

void SavedGameHolder::Install(saved_game_data_t data) { strings_ = std::move(data.strings); }

bool SavedGameHolder::HasInventoryItem(std::string_view id) const {
    std::string key = "inventory_item.";
    key.append(id);
    return strings_.find(key) != strings_.end();
}

}  // namespace game

namespace game {
namespace {

std::string LoadCountKey(SceneHeader const& scene) {
    return "scene_achievements." + scene.firstname_ + ".num_times_loaded_";
}

}  // namespace

bool SavedGameHolder::HasLoadedScene(SceneHeader const& scene) const {
    return strings_.contains(LoadCountKey(scene));
}

void SavedGameHolder::AddLoadedSceneHeader(SceneHeader const& scene) {
    std::string& count = strings_[LoadCountKey(scene)];
    std::uint64_t loads = 0;
    auto const [end, error] = std::from_chars(count.data(), count.data() + count.size(), loads);
    (void)end;
    count = std::to_string((error == std::errc{} ? loads : 0) + 1);
}

}  // namespace game
