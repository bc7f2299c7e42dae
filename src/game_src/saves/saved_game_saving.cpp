#include "game_src/saves/saved_game_holder.h"

#include "util_src/log.h"

namespace game {

void SavedGameHolder::SaveIfImportant(std::shared_ptr<SavedGameHolderLoadingInfo> const& info,
                                      std::shared_ptr<CSPProxy> const& csp) {
    (void)info;
    (void)csp;
    if (important_changes_ == 0)
        return;
    // No save file is written yet: say so rather than claim a save. The counters record that the
    // request was served.
    LOG_W << "Progress not saved locally or to the cloud: saved games are not written yet;"
          << important_changes_ << "important and" << minor_changes_ << "minor changes kept in memory only";
    important_changes_ = 0;
    minor_changes_ = 0;
}

void SavedGameHolder::SaveLocalIfDirty(std::shared_ptr<SavedGameHolderLoadingInfo> const& info) {
    (void)info;
    if (important_changes_ == 0 && minor_changes_ == 0)
        return;
    LOG_W << "Progress not saved locally: saved games are not written yet;" << important_changes_
          << "important and" << minor_changes_ << "minor changes kept in memory only";
    important_changes_ = 0;
    minor_changes_ = 0;
}

void SavedGameHolder::SaveIfDirty(std::shared_ptr<SavedGameHolderLoadingInfo> const& info,
                                  std::shared_ptr<CSPProxy> const& csp) {
    if (important_changes_ != 0)
        SaveIfImportant(info, csp);
    else if (minor_changes_ != 0)
        SaveLocalIfDirty(info);
}

}  // namespace game
