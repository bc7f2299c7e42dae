#include "game_src/saved_game_holder.h"

namespace game {

void SavedGameHolder::SaveIfDirty(std::shared_ptr<SavedGameHolderLoadingInfo> const& info,
                                  std::shared_ptr<CSPProxy> const& csp) {
    (void)info;
    (void)csp;
    // Nothing records progress yet, so there is never anything to write.
    if (minor_changes_ == 0 && important_changes_ == 0) return;
}

}  // namespace game
