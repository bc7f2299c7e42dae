#pragma once
// The shared state of loading and saving the player's progress: the queue the writes run on, the
// newest snapshot waiting for the writer, and the figures the notices, the system information page
// and the tests read. One instance, made by the globals and shared by pointer with every task that
// saves or loads.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kestel_src/async_que.h"

namespace game {

class CSPProxy;

// One save request: the progress text taken on the thread that owns the holder, so the writer never
// reads the holder.
struct saved_game_snapshot_t {
    std::uint64_t id = 0;  // rises with every request
    std::string text;      // the preference text of the progress strings
    std::uint32_t progress = 0;
    std::shared_ptr<CSPProxy> csp;  // null: local files only
    std::int64_t timeout_ms = 30000;
    bool merged = false;  // the text was made by merging copies (may replace a cloud copy of more progress)
};

// Turns the text into the bytes that are written; throws when it cannot.
using saved_game_packer_fn = std::function<std::vector<unsigned char>(std::string_view)>;

struct SavedGameHolderLoadingInfo {
    SavedGameHolderLoadingInfo();

    kestel::async_que que_local;  // the save queue: the writer
    kestel::async_que que_cloud;  // the synchronisation queue

    // Written by the saving threads, read by the game update. Saves: 0 idle, 1 saving, 2 failed,
    // 3 saved. Import: 0 none, 1 failed, 2 from disc, 3 from the cloud, 4 from memory, 5 from
    // somewhere unknown.
    std::atomic<std::uint8_t> local_save_status{0};
    std::atomic<std::uint8_t> cloud_save_status{0};
    std::atomic<std::uint32_t> import_status{0};

    // Sizes and progresses, -1 until known.
    std::atomic<std::int64_t> file_sizes[3] = {-1, -1, -1};  // the local files as last read
    std::atomic<std::int64_t> last_request_size{-1};
    std::atomic<std::int64_t> ram_text_size{-1};  // the progress text when the last synchronisation began
    std::atomic<std::int64_t> last_local_size{-1};
    std::atomic<std::int64_t> last_local_progress{-1};
    std::atomic<std::int64_t> last_cloud_size{-1};
    std::atomic<std::int64_t> last_cloud_progress{-1};
    // The candidates of the last import.
    std::atomic<std::int64_t> ram_candidate_progress{-1};
    std::atomic<std::int64_t> disc_candidate_progress{-1};
    std::atomic<std::int64_t> cloud_candidate_progress{-1};
    std::atomic<bool> cloud_candidates_seen{false};

    // Cloud loads: one at a time; the result of the last one (kestel::ECloudService_LoadSnapshotResult,
    // -1 before the first).
    std::mutex cloud_load_mutex;
    std::atomic<bool> cloud_load_running{false};
    std::atomic<bool> cloud_load_finished{false};
    std::atomic<std::int32_t> cloud_load_result{-1};
    // The cloud's content is known in this run (a load that got every copy, or found none); until
    // then the cloud copy is not written. Its highest progress, -1 for none.
    std::atomic<bool> cloud_content_known{false};
    std::atomic<std::int64_t> cloud_highest_progress{-1};
    // A save wanted the cloud before its content was known; the next save after the load sends it.
    std::atomic<bool> cloud_save_deferred{false};

    // The writer: the newest request not yet taken (latest wins) and the outcome of the last one
    // taken. Guarded by snapshot_mutex.
    std::mutex snapshot_mutex;
    std::shared_ptr<saved_game_snapshot_t const> pending_snapshot;
    std::uint64_t last_snapshot_id = 0;
    std::uint64_t done_snapshot_id = 0;  // the last request the writer finished, stored or not
    bool done_snapshot_stored = false;   // its local files were written

    // Packs every save; tests replace it to make a save fail.
    saved_game_packer_fn packer;

    // The thread that owns the holder only: the holder's own request that has not been settled yet
    // (0: none), with the change counts it covers.
    std::uint64_t holder_request_id = 0;
    std::uint64_t holder_request_minor = 0;
    std::uint64_t holder_request_important = 0;
};

}  // namespace game
