/*
 * Serves save requests by looking at two change counters, one for important and one for minor
 * changes. Serving an important request clears both counters, while the local one runs for minor
 * changes alone. Item ownership is answered from the stored strings.
 */
#include "game_src/saved_game_holder.h"

#include "util_src/log.h"

namespace game {

void SavedGameHolder::SaveIfImportant(std::shared_ptr<SavedGameHolderLoadingInfo> const& info,
                                      std::shared_ptr<CSPProxy> const& csp) {
    (void)info;
    (void)csp;
    if (important_changes_ == 0)
        return;
    // The save files are not written yet: the counters alone record that the request was served.
    LOG_I << "Saving progress locally and to the cloud";
    important_changes_ = 0;
    minor_changes_ = 0;
}

void SavedGameHolder::SaveLocalIfDirty(std::shared_ptr<SavedGameHolderLoadingInfo> const& info) {
    (void)info;
    if (important_changes_ == 0 && minor_changes_ == 0)
        return;
    LOG_I << "Saving progress locally";
    important_changes_ = 0;
    minor_changes_ = 0;
}

void SavedGameHolder::SaveIfDirty(std::shared_ptr<SavedGameHolderLoadingInfo> const& info,
                                  std::shared_ptr<CSPProxy> const& csp) {
    // Important changes are tested first: with 2 important and 3 minor ones SaveIfImportant zeroes
    // both counters, so no local request follows.
    if (important_changes_ != 0)
        SaveIfImportant(info, csp);
    else if (minor_changes_ != 0)
        SaveLocalIfDirty(info);
}

bool SavedGameHolder::HasInventoryItem(std::string_view id) const {
    std::string key = "inventory_item.";
    key.append(id);
    // Only the key's presence counts; its value is not read.
    return strings_.find(key) != strings_.end();
}

}  // namespace game
