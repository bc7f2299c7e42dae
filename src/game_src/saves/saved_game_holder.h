#pragma once
// The player's progress and the bookkeeping that decides when it is written. Two change counters:
// minor changes are saved locally, important ones also to the cloud copy.
//
// For now the store holds the progress strings and the counters; reading, merging and writing the
// save files join it with the saved-game subsystem. Until then a save request logs a warning that
// nothing was written.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_data.h"
#include "game_src/saves/saved_game_loading_info.h"
#include "math_src/vec.h"

namespace game {

class CSPProxy;
struct SceneHeader;

class SavedGameHolder {
public:
    std::uint32_t MinorChanges() const { return minor_changes_; }
    std::uint32_t ImportantChanges() const { return important_changes_; }
    // Counts one change of the progress (worker or main thread, never both at once): an important
    // one also adds 20 to "game_progress", a minor one 1.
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
    // The changes a stored save covered are no longer pending (counts above the pending ones clear
    // them).
    void ForgetSavedChanges(std::uint32_t minor, std::uint32_t important);

    // Replaces the whole content with an imported saved game; the caches decoded from the strings
    // are rebuilt on their next use.
    void Install(saved_game_data_t data);
    // An import has run in this process, successfully or not.
    bool Imported() const { return imported_; }
    void SetImported() { imported_ = true; }

    // "inventory_item.<id>" holds a non-zero number.
    bool HasInventoryItem(std::string_view id) const;
    preference_map_t& Strings() { return strings_; }
    preference_map_t const& Strings() const { return strings_; }
    std::vector<int> const& LoadedBuildVersions() const { return build_versions_; }
    // "game_progress" as a signed decimal; -1 when absent or unparsable.
    std::int64_t GameProgress() const;
    // Blanks trimmed from both ends; a changed value counts one minor change and 1 progress.
    void SetPrefString(std::string_view key, std::string_view value);
    // An item collected (once): an important change.
    void InsertInventoryItem(std::string const& name, std::optional<math::Vec3<float>> position = std::nullopt);

    // The mountain was loaded in this session or in an earlier one ("scene_achievements.<first
    // name>.num_times_loaded_" present).
    bool HasLoadedScene(SceneHeader const& scene) const;
    // Records one more load of the mountain; saved with the next change, it counts none itself.
    void AddLoadedSceneHeader(SceneHeader const& scene);

    // The progress counter and the count of discoveries (trials and hidden spots found).
    std::uint64_t Progress() const { return progress_; }
    void IncreaseProgress(std::uint64_t amount) { progress_ += amount; }
    std::uint64_t Discoveries() const { return discoveries_; }
    void AddDiscovery() { ++discoveries_; }

private:
    preference_map_t strings_;
    std::vector<int> build_versions_;
    std::uint32_t minor_changes_ = 0;
    std::uint32_t important_changes_ = 0;
    std::uint64_t progress_ = 0;
    std::uint64_t discoveries_ = 0;
    bool imported_ = false;
};

}  // namespace game
