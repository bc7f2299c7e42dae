#pragma once
// The player's progress: the saved game's strings ("key:value", the persistent truth) with the caches
// decoded from them, and the bookkeeping that decides when it is written. Everything that must last
// (items, mountains loaded, challenge results, lift rides, ski passes, star groups, records, XP) is
// written into the strings the moment it happens; every changed string counts one minor change and
// adds 1 to "game_progress", every important event counts one important change and adds 20. Minor
// changes are saved locally, important ones also to the cloud copy.
//
//   saved.RegisterLiftRide(header, scene_info, "Gondola");   // first ride: important
//   if (saved.ImportantChanges() != 0) ...
//
// One thread at a time: the game update, or the main thread while the worker is idle.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_data.h"
#include "game_src/saves/saved_game_loading_info.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/scene_header.h"
#include "math_src/vec.h"

namespace game {

class CSPProxy;
struct SceneHeader;

struct GameEvent;
namespace ns_scene {
struct SceneInfo;
}

class SavedGameHolder {
public:
    std::uint32_t MinorChanges() const { return minor_changes_; }
    std::uint32_t ImportantChanges() const { return important_changes_; }
    // Counts one change that no string records by itself: an important one also adds 20 to the
    // progress, a minor one 1.
    void NoteChange(bool important);

    // Saves locally and to the cloud when an important change is pending, then clears both counters
    // (for now: logs that nothing was written).
    void SaveIfImportant(std::shared_ptr<SavedGameHolderLoadingInfo> const& info,
                         std::shared_ptr<CSPProxy> const& csp);
    // Saves locally when any change is pending, then clears both counters (for now: logs that nothing
    // was written).
    void SaveLocalIfDirty(std::shared_ptr<SavedGameHolderLoadingInfo> const& info);
    // The shut-down rule: local and cloud after an important change, local only after minor ones,
    // nothing otherwise.
    void SaveIfDirty(std::shared_ptr<SavedGameHolderLoadingInfo> const& info,
                     std::shared_ptr<CSPProxy> const& csp);
    // After a synchronisation imported copies the cloud is behind: saves locally and to the cloud now,
    // the counters cleared once stored; with a save still outstanding, the next SaveIfImportant sends it.
    void SaveAfterSync(std::shared_ptr<SavedGameHolderLoadingInfo> const& info, std::shared_ptr<CSPProxy> const& csp);
    // The changes a stored save covered are no longer pending (counts above the pending ones clear
    // them).
    void ForgetSavedChanges(std::uint32_t minor, std::uint32_t important);

    // Replaces the strings, the loaded mountains, the item positions and the build versions with an
    // imported saved game; the achievements are rebuilt from the new strings on their next use.
    void Install(saved_game_data_t data);
    // An import has run in this process, successfully or not.
    bool Imported() const { return imported_; }
    void SetImported() { imported_ = true; }

    preference_map_t& Strings() { return strings_; }
    preference_map_t const& Strings() const { return strings_; }
    std::vector<SceneHeader> const& LoadedSceneHeaders() const { return loaded_headers_; }
    std::vector<math::Vec3<float>> const& InventoryItemPositions() const { return item_positions_; }
    std::vector<int> const& LoadedBuildVersions() const { return build_versions_; }

    // Reading.
    // None when absent; 0 when the value is not an unsigned decimal.
    std::optional<std::uint32_t> GetPrefUInt(std::string const& key) const;
    // "game_progress" as a signed decimal; -1 when absent or unparsable.
    std::int64_t GameProgress() const;
    // "inventory_item.<name>" holds a non-zero number.
    bool HasInventoryItem(std::string_view name) const;
    // The mountain is in the loaded list, or its stored load count is not 0.
    bool HasLoadedScene(SceneHeader const& scene) const;
    // The mountain's achievements, built from the strings on first use and kept.
    SceneAchievements const& GetSceneAchivements(SceneHeader const& scene, ns_scene::SceneInfo const& info) const;
    SceneAchievements& _GetSceneAchivements_Mutable(SceneHeader const& scene, ns_scene::SceneInfo const& info);

    // Changing.
    // Blanks trimmed from both ends; a changed value counts one minor change and 1 progress.
    void SetPrefString(std::string_view key, std::string_view value);
    // A mountain loaded: listed once; with its scene info its load count grows. A new mountain, or
    // a listed one loaded for the first time with its scene info, is an important change.
    void AddLoadedSceneHeader(SceneHeader const& scene, ns_scene::SceneInfo const* info = nullptr);
    // A finished run: its last result and the kept results (at most ten; the middle one goes, never
    // the best, the worst or this one). A new best that is not 0 is an important change. The result
    // must not be negative.
    void InsertChallengeResult(SceneHeader const& scene, ns_scene::SceneInfo const& info, std::string const& name,
                               std::uint32_t sport, float result);
    void IncrementChallengeStarts(SceneHeader const& scene, ns_scene::SceneInfo const& info, std::string const& name);
    // One more ride; the first ride on a lift is an important change.
    void RegisterLiftRide(SceneHeader const& scene, ns_scene::SceneInfo const& info, std::string const& lift);
    // Stores a beaten flow score and/or distance with the run's positions; [0]: the score beat its
    // record, [1]: the distance did.
    std::array<bool, 2> UpdateFlowRecords(SceneHeader const& scene, ns_scene::SceneInfo const& info,
                                          std::vector<math::Vec3<float>> const& positions, float score,
                                          float distance);
    // An item collected (once), with where it lay.
    void InsertInventoryItem(std::string const& name, std::optional<math::Vec3<float>> position = std::nullopt);
    // A ski pass (respectively a star group) caught, once.
    void InsertCollectedEntity(SceneHeader const& scene, ns_scene::SceneInfo const& info, std::string const& name);
    void InsertDiscoveredName(SceneHeader const& scene, ns_scene::SceneInfo const& info, std::string const& name);
    // At most 100000 per gain; a total past 1073741822 is not stored.
    void AddXP(std::uint32_t amount);
    // Rewrites the selected groups of the mountain's cached achievements into the strings.
    void SceneAchievementsToStrings(SceneHeader const& scene, SceneAchivementFilter const& filter);

    // Adds to "game_progress" (1 at least) without counting a change.
    friend void increase_progress(SavedGameHolder& holder, std::uint32_t amount);

private:
    void NoteImportant();

    preference_map_t strings_;
    mutable std::map<SceneHeader, SceneAchievements> achievements_;
    std::vector<SceneHeader> loaded_headers_;
    std::vector<math::Vec3<float>> item_positions_;  // sorted (x, y, z), no duplicates
    std::vector<int> build_versions_;               // sorted, no duplicates
    std::uint32_t minor_changes_ = 0;
    std::uint32_t important_changes_ = 0;
    bool imported_ = false;
};

// "game_progress" of the strings: a signed decimal, -1 when absent, empty or unparsable.
std::int64_t game_progress(preference_map_t const& strings);
void increase_progress(SavedGameHolder& holder, std::uint32_t amount);

// The positions of a queue's events, oldest first, then `current` unless it equals the last one; a
// single point gets a second one 1 further along y, so a path always has two points.
std::vector<math::Vec3<float>> CopyEventDequeToVector(std::deque<GameEvent> const& events,
                                                      math::Vec3<float> current);

}  // namespace game
