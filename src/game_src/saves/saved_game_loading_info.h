#pragma once
// The shared state of loading and saving the player's progress: the queues the writes run on and the
// figures the notices and the system information page read.

#include <atomic>
#include <cstdint>

#include "kestel_src/async_que.h"

namespace game {

// Shared state of loading and saving the progress, with the two queues its writes run on.
struct SavedGameHolderLoadingInfo {
    kestel::async_que que_local;
    kestel::async_que que_cloud;
    // Written by the saving threads, read by the game update. Saves: 0 idle, 1 saving, 2 failed,
    // 3 saved. Import: 0 none, 1 failed, 2 from disc, 3 from the cloud, 4 from memory, 5 from
    // somewhere unknown.
    std::atomic<std::uint8_t> local_save_status{0};
    std::atomic<std::uint8_t> cloud_save_status{0};
    std::atomic<std::uint32_t> import_status{0};
};

}  // namespace game
