/*
 * Keeps the player's progress as decimal text in a string map and parses numbers back out of it on
 * demand. Changes made through SetPrefString or NoteChange raise a pending-change counter and push
 * the stored progress number up in the same step. The scene load count is written straight into
 * the map and does neither.
 */
#include "game_src/saves/saved_game_holder.h"

#include <charconv>
#include <string>
#include <utility>

#include "game_src/scene/scene_header.h"
#include "util_src/log.h"

namespace game {

void SavedGameHolder::Install(saved_game_data_t data) {
    strings_ = std::move(data.strings);
    build_versions_ = std::move(data.build_versions);
}

bool SavedGameHolder::HasInventoryItem(std::string_view id) const {
    std::string key = "inventory_item.";
    key.append(id);
    auto const it = strings_.find(key);
    std::uint64_t count = 0;
    // A missing key, empty text, "0" and "-1" all mean not owned, since the parse is unsigned.
    return it != strings_.end() &&
           std::from_chars(it->second.data(), it->second.data() + it->second.size(), count).ec == std::errc{} &&
           count != 0;
}

std::int64_t SavedGameHolder::GameProgress() const {
    auto const it = strings_.find("game_progress");
    std::int64_t value = -1;
    if (it == strings_.end() ||
        std::from_chars(it->second.data(), it->second.data() + it->second.size(), value).ec != std::errc{})
        return -1;
    return value;
}

namespace {

void IncreaseStoredProgress(preference_map_t& strings, std::int64_t current, std::int64_t amount) {
    // Absent progress reads as -1, so a first minor change gives 0, stored as 1, while a first
    // important one gives 19.
    std::int64_t const next = current + amount < 2 ? 1 : current + amount;
    strings["game_progress"] = std::to_string(next);
}

}  // namespace

void SavedGameHolder::NoteChange(bool important) {
    ++(important ? important_changes_ : minor_changes_);
    IncreaseStoredProgress(strings_, GameProgress(), important ? 20 : 1);
}

void SavedGameHolder::SetPrefString(std::string_view key, std::string_view value) {
    while (!value.empty() && value.back() == ' ')
        value.remove_suffix(1);
    while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    if (PreferencesUtil::SetValue(strings_, key, value)) {
        ++minor_changes_;
        IncreaseStoredProgress(strings_, GameProgress(), 1);
    }
}

void SavedGameHolder::InsertInventoryItem(std::string const& name, std::optional<math::Vec3<float>> position) {
    (void)position;
    // Stops a repeat from being counted again. A first pickup adds 21 when the string changes: 1
    // in SetPrefString, 20 in NoteChange.
    if (HasInventoryItem(name))
        return;
    SetPrefString("inventory_item." + name, "1");
    NoteChange(true);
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
    // A new scene gets an empty entry here, which fails to parse, counts as 0 and becomes "1"; "4"
    // becomes "5".
    std::string& count = strings_[LoadCountKey(scene)];
    std::uint64_t loads = 0;
    auto const [end, error] = std::from_chars(count.data(), count.data() + count.size(), loads);
    (void)end;
    count = std::to_string((error == std::errc{} ? loads : 0) + 1);
}

}  // namespace game
