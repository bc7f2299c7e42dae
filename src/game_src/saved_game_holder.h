#pragma once
// The player's progress and the bookkeeping that decides when it is written. Two change counters:
// minor changes are saved locally, important ones also to the cloud copy.

#include <cstdint>
#include <memory>

#include "kestel_src/async_que.h"

namespace game {

class CSPProxy;

// Shared state of loading and saving the progress, with the two queues its writes run on.
struct SavedGameHolderLoadingInfo {
    kestel::async_que que_local;
    kestel::async_que que_cloud;
};

class SavedGameHolder {
public:
    std::uint64_t MinorChanges() const { return minor_changes_; }
    std::uint64_t ImportantChanges() const { return important_changes_; }

    // Saves when anything changed since the last save: locally, and to the cloud when an important
    // change is among them. Does nothing otherwise.
    void SaveIfDirty(std::shared_ptr<SavedGameHolderLoadingInfo> const& info,
                     std::shared_ptr<CSPProxy> const& csp);

private:
    std::uint64_t minor_changes_ = 0;
    std::uint64_t important_changes_ = 0;
};

}  // namespace game
