/*
 * Packs a text snapshot of the progress into bytes, writes them to the local files and, when a
 * proxy came with the request, to the cloud, and reads both back. SaveFunction_Async puts the
 * snapshot into a single slot under snapshot_mutex and queues a task; RunSaveTask empties the
 * slot, writes under SaveMutex and records the id and result that SaveOutcome looks up. A cloud
 * save goes out only after LoadSGHRawDataBlocking_Cloud has set cloud_content_known; until then it
 * is marked as deferred.
 */
#include "game_src/saves/saved_game_storage.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "game_src/cloud_service/csp_proxy.h"
#include "game_src/saves/saved_game_loading_info.h"
#include "game_src/saves/saved_game_merge.h"
#include "kestel_src/gamecenter.h"
#include "kestel_src/storage.h"
#include "misc_src/raw_container.h"
#include "util_src/log.h"

namespace game {
namespace {

using bytes_t = std::vector<unsigned char>;

// Saves never overlap, whichever queue or loading info they come from: they write the same files.
std::mutex& SaveMutex() {
    // Shared by the whole process and made on first use; the mutexes inside a loading info could
    // not keep two infos apart.
    static std::mutex mutex;
    return mutex;
}

// Parses the whole copy to learn its progress. The caller takes a negative result to mean that the
// copy cannot be read.
std::int64_t ProgressOfBytes(bytes_t const& bytes) {
    return ns_savedgameutil::rawdata_to_parseddata_func(bytes, EParsedDataSrc::LocalDisc).progress_;
}

// The local generations: the two best readable copies on disc move down to the backups (the one of
// less progress last), then the new bytes go first; each file is written only when its content
// changes, oldest generation first, so at every instant the files still hold the best stored copy.
// When the first file cannot be written the new bytes go to the second instead. True when a file
// holds the new bytes.
bool WriteLocalGenerations(bytes_t const& bytes) {
    // Example: the files hold progress 50, 40 and 30 and the new bytes have 60. The third file
    // gets 40, the second 50, and only then the first gets 60.
    std::array<std::optional<bytes_t>, 3> old;
    for (std::size_t i = 0; i < kSavedGameFiles.size(); ++i)
        old[i] = kestel::storage::read(kSavedGameFiles[i]);
    // A repeated save costs no writes, but only when both backups exist; a missing one is still
    // filled below.
    if (old[0] && *old[0] == bytes && old[1] && old[2])
        return true;

    struct copy_t {
        std::int64_t progress;
        bytes_t const* bytes;
    };
    // These entries, and the backups chosen from them, point into `old`, which therefore must not
    // change until the last write.
    std::vector<copy_t> good;
    for (auto const& copy : old) {
        if (!copy || *copy == bytes)
            continue;
        std::int64_t const progress = ProgressOfBytes(*copy);
        // Unreadable copies and duplicates are dropped here, so a backup place is not spent on
        // bytes that are already kept.
        if (progress >= 0 && std::none_of(good.begin(), good.end(), [&](copy_t const& g) { return *g.bytes == *copy; }))
            good.push_back({progress, &*copy});
    }
    // Stable, so of copies with equal progress the one from the newer file stays ahead.
    std::stable_sort(good.begin(), good.end(), [](copy_t const& a, copy_t const& b) { return a.progress > b.progress; });

    // Backups: the best earlier copy, then the second best; where there are fewer, the ones there are
    // (or the new bytes) fill them, so every file exists after the first save.
    std::array<bytes_t const*, 2> backups = {&bytes, &bytes};
    if (!good.empty())
        backups = {good[0].bytes, good.size() > 1 ? good[1].bytes : good[0].bytes};
    // Counts 1, 0: the third file, then the second. The decrement sits in the condition because an
    // unsigned index never falls below zero. A failed backup write does not change the result,
    // which speaks only of the new bytes.
    for (std::size_t generation = backups.size(); generation-- > 0;) {
        std::size_t const file = generation + 1;
        if (!old[file] || *old[file] != *backups[generation])
            (void)kestel::storage::write(kSavedGameFiles[file], *backups[generation]);
    }
    if (kestel::storage::write(kSavedGameFiles[0], bytes))
        return true;
    LOG_W << "Could not write" << kSavedGameFiles[0] << "; writing" << kSavedGameFiles[1] << "instead";
    return kestel::storage::write(kSavedGameFiles[1], bytes);
}

void SaveToCloud(SavedGameHolderLoadingInfo& info, saved_game_snapshot_t const& snapshot, bytes_t const& bytes) {
    if (!info.cloud_content_known.load()) {
        // Writing before the cloud's copies are known could replace progress made on another device.
        LOG_I << "Cloud save waits for the first cloud load";
        info.cloud_save_deferred = true;
        return;
    }
    info.cloud_save_deferred = false;
    info.cloud_save_status = 1;
    // Compared as signed 64-bit values, so a known progress of -1 (nothing readable in the cloud)
    // refuses nothing. With 120 known, a snapshot of 100 is refused unless it was merged; one of
    // 120 goes out.
    std::int64_t const known = info.cloud_highest_progress.load();
    if (!snapshot.merged && static_cast<std::int64_t>(snapshot.progress) < known) {
        LOG_W << "Cloud copy of progress" << known << "not replaced by progress" << snapshot.progress;
        info.cloud_save_status = 2;
        return;
    }
    bool const saved = snapshot.csp->save_snapshot_blocking(
        std::string(kCloudSavedGameName), bytes, [](kestel::ECloudService_SaveSnapshotResult) {}, snapshot.timeout_ms);
    if (saved) {
        info.last_cloud_progress = snapshot.progress;
        info.last_cloud_size = static_cast<std::int64_t>(bytes.size());
        // Assigned rather than raised to the maximum: a merged snapshot of 100 may have replaced a
        // copy of 120, and later saves must compare with what the cloud now holds.
        info.cloud_highest_progress = snapshot.progress;
        info.cloud_save_status = 3;
    } else {
        info.cloud_save_status = 2;
    }
}

// One request of the writer: the newest snapshot waiting, if any.
void RunSaveTask(std::shared_ptr<SavedGameHolderLoadingInfo> const& info_ptr) {
    SavedGameHolderLoadingInfo& info = *info_ptr;
    std::shared_ptr<saved_game_snapshot_t const> snapshot;
    {
        // Held only while the slot is emptied, so a caller placing a new snapshot does not wait
        // for disc or cloud.
        std::lock_guard const lock(info.snapshot_mutex);
        snapshot = std::move(info.pending_snapshot);
        info.pending_snapshot.reset();
    }
    if (!snapshot)
        return;  // a later task took it with a newer one
    // Held through the cloud save as well. The snapshot mutex is taken again further down while
    // this one is held; taking the two in the opposite order elsewhere could deadlock.
    std::lock_guard const save_lock(SaveMutex());
    bool stored = false;
    info.local_save_status = 1;
    // Exceptions must end here so that the outcome below is still recorded; without it the holder
    // would wait for its request forever and send no other.
    try {
        bytes_t const bytes = info.packer(snapshot->text);
        stored = WriteLocalGenerations(bytes);
        if (stored) {
            info.last_local_progress = snapshot->progress;
            info.last_local_size = static_cast<std::int64_t>(bytes.size());
            info.local_save_status = 3;
            LOG_I << "Saved game stored, progress" << snapshot->progress;
        } else {
            info.local_save_status = 2;
            LOG_W << "Saved game not stored: no local file could be written";
        }
        // Tried even when no local file could be written, since the cloud may then be the one
        // place that gets this progress.
        if (snapshot->csp)
            SaveToCloud(info, *snapshot, bytes);
    } catch (std::exception const& e) {
        LOG_E << "Saved game not stored:" << e.what();
        stored = false;
        info.local_save_status = 2;
        if (snapshot->csp)
            info.cloud_save_status = 2;
    }
    std::lock_guard const lock(info.snapshot_mutex);
    // If tasks 4 and 5 both wait for SaveMutex and 5 goes first, 4 must not lower the finished id
    // or replace the result of 5.
    info.done_snapshot_id = std::max(info.done_snapshot_id, snapshot->id);
    if (info.done_snapshot_id == snapshot->id)
        info.done_snapshot_stored = stored;
}

}  // namespace

SavedGameHolderLoadingInfo::SavedGameHolderLoadingInfo() : packer(&PackSavedGameText) {}

std::uint64_t SaveFunction_Async(std::shared_ptr<SavedGameHolderLoadingInfo> const& info,
                                 std::shared_ptr<CSPProxy> const& csp, std::int64_t timeout_ms,
                                 preference_map_t const& strings, std::uint32_t progress, bool merged) {
    LOG_I << (csp ? "Saving game local and cloud..." : "Saving game local only...");
    auto snapshot = std::make_shared<saved_game_snapshot_t>();
    // The text is made on the caller's thread, so the strings may change as soon as this function
    // returns.
    snapshot->text = PreferencesUtil::MapToRawString(strings);
    snapshot->progress = progress;
    snapshot->csp = csp;
    snapshot->timeout_ms = timeout_ms;
    snapshot->merged = merged;
    info->last_request_size = static_cast<std::int64_t>(snapshot->text.size());
    std::uint64_t id = 0;
    {
        // Numbering and replacing share one lock, so the slot cannot end up with an older id than
        // the one it dropped.
        std::lock_guard const lock(info->snapshot_mutex);
        id = snapshot->id = ++info->last_snapshot_id;
        // What the waiting snapshot was for carries over to the newer one that replaces it: its cloud
        // save, and the merge it came from.
        if (auto const& waiting = info->pending_snapshot) {
            // Example: request 7 waits with a proxy and request 8 is local only; 8 replaces 7 and
            // still saves to the cloud.
            if (!snapshot->csp)
                snapshot->csp = waiting->csp;
            snapshot->merged = snapshot->merged || waiting->merged;
        }
        info->pending_snapshot = std::move(snapshot);
    }
    // Queued after the slot is filled; a task that ran earlier would find it empty and leave the
    // snapshot waiting. The captured shared pointer keeps the info alive until the task has run.
    info->que_local.add([info] { RunSaveTask(info); });
    LOG_I << "... save que increased.";
    return id;
}

std::optional<save_outcome_t> SaveOutcome(SavedGameHolderLoadingInfo& info, std::uint64_t id) {
    std::lock_guard const lock(info.snapshot_mutex);
    // Ids only grow, so a dropped request 7 is answered as soon as 8 is done, with the result of
    // 8.
    if (info.done_snapshot_id < id)
        return std::nullopt;
    return save_outcome_t{.stored = info.done_snapshot_stored};
}

std::vector<bytes_t> LoadSGHRawDataBlocking_Disc(SavedGameHolderLoadingInfo& info) {
    std::vector<bytes_t> files;
    for (std::size_t i = 0; i < kSavedGameFiles.size(); ++i) {
        // A missing file is skipped, so a position in the result need not match the file's number;
        // file_sizes does go by that number.
        if (std::optional<bytes_t> bytes = kestel::storage::read(kSavedGameFiles[i])) {
            info.file_sizes[i] = static_cast<std::int64_t>(bytes->size());
            files.push_back(std::move(*bytes));
        }
    }
    return files;
}

std::vector<bytes_t> LoadSGHRawDataBlocking_Cloud(SavedGameHolderLoadingInfo& info, CSPProxy& csp,
                                                  std::int64_t timeout_ms) {
    // One cloud load per info at a time, so the result read back below belongs to this load.
    std::lock_guard const lock(info.cloud_load_mutex);
    info.cloud_load_running = true;
    // Clears the flag on every way out, exceptions included. Declared after the lock, it is
    // destroyed first, so the flag falls before another load can start.
    struct clear_running_t {
        SavedGameHolderLoadingInfo& info;
        ~clear_running_t() { info.cloud_load_running = false; }
    } const clear{info};

    auto const on_finish = [&info](kestel::ECloudService_LoadSnapshotResult result) {
        info.cloud_load_result = static_cast<std::int32_t>(result);
        info.cloud_load_finished = true;
    };
    if (!csp.signed_in()) {
        on_finish(kestel::ECloudService_LoadSnapshotResult::NotSignedIn);
        return {};
    }
    LOG_I << "saved_game_holder cspproxy signedin";
    std::vector<bytes_t> copies = csp.load_snapshot_blocking(std::string(kCloudSavedGameName), on_finish, timeout_ms);
    auto const result = static_cast<kestel::ECloudService_LoadSnapshotResult>(info.cloud_load_result.load());
    // An empty cloud counts as known too, otherwise the first cloud save would wait forever. After
    // any other result the flag is left as it was.
    if (result == kestel::ECloudService_LoadSnapshotResult::Loaded ||
        result == kestel::ECloudService_LoadSnapshotResult::NoSavedGames) {
        std::int64_t highest = -1;
        for (bytes_t const& copy : copies)
            highest = std::max(highest, ns_savedgameutil::rawdata_to_parseddata_func(copy, EParsedDataSrc::Cloud).progress_);
        info.cloud_highest_progress = std::max(info.cloud_highest_progress.load(), highest);
        // Set after the highest progress: SaveToCloud tests this flag first and then reads that
        // value, which must already be there.
        info.cloud_content_known = true;
    }
    return copies;
}

void KeepSavedGameFilesAside() {
    namespace fs = std::filesystem;
    std::optional<std::string> const folder = kestel::storage::get_pref_dir();
    if (!folder)
        return;
    for (std::string_view name : kSavedGameFiles) {
        fs::path const path = fs::path(*folder) / name;
        // With an error code the file calls report failure instead of throwing, so trouble with
        // one file does not keep the others from being moved.
        std::error_code ec;
        if (!fs::exists(path, ec))
            continue;
        fs::path aside = path;
        aside += ".unreadable";
        // Looks for a free name, ".unreadable", then ".unreadable1", ".unreadable2" and so on,
        // because a rename can silently replace an existing file.
        for (int n = 1; fs::exists(aside, ec); ++n) {
            aside = path;
            aside += ".unreadable" + std::to_string(n);
        }
        fs::rename(path, aside, ec);
        if (ec)
            LOG_E << "Could not keep the unreadable saved game" << path.string() << "aside:" << ec.message();
        else
            LOG_W << "Kept the unreadable saved game" << path.string() << "aside as" << aside.string();
    }
}

}  // namespace game
