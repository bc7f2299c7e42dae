/*
 * Brings cloud and disc copies of the saved game together with the one in memory. QueueCloudSync
 * wraps synchronize_cloud_data_now's task for que_cloud; there LoadCloudSyncCandidates does the
 * blocking reads and hands its result to the apply function. The default one posts ApplyCloudSync
 * to the main thread, which alone changes the holder. The result is moved along this path, so the
 * halves share no candidate list.
 */
#include "game_src/cloud_service/cloud_sync.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "game_src/cloud_service/csp_proxy.h"
#include "game_src/die_or_ski.h"
#include "game_src/globals.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/saved_game_loading_info.h"
#include "game_src/saves/saved_game_storage.h"
#include "game_src/session/session_info.h"
#include "game_src/update_context.h"
#include "util_src/log.h"

namespace game {
namespace {

using ns_savedgameutil::parsed_savedgame_data_t;

constexpr std::int64_t kCloudTimeoutMs = 60000;

// An empty list gives -1, so a local file with progress 0 still counts as ahead of a missing cloud
// copy.
std::int64_t HighestProgress(std::vector<parsed_savedgame_data_t> const& candidates) {
    std::int64_t best = -1;
    for (parsed_savedgame_data_t const& c : candidates)
        best = std::max(best, c.progress_);
    return best;
}

std::vector<parsed_savedgame_data_t> Parse(std::vector<std::vector<unsigned char>> const& raw, EParsedDataSrc src) {
    return ns_savedgameutil::rawdatas_to_parsed_datas(raw, std::vector<EParsedDataSrc>(raw.size(), src));
}

}  // namespace

cloud_sync_result_t LoadCloudSyncCandidates(SavedGameHolderLoadingInfo& info, CSPProxy& csp, bool save_after) {
    cloud_sync_result_t result;
    result.candidates = Parse(LoadSGHRawDataBlocking_Cloud(info, csp, kCloudTimeoutMs), EParsedDataSrc::Cloud);
    // Taken before the files join the same vector, or their progress would count as the cloud's.
    result.cloud_progress = HighestProgress(result.candidates);
    std::vector<parsed_savedgame_data_t> files = Parse(LoadSGHRawDataBlocking_Disc(info), EParsedDataSrc::LocalDisc);
    result.disc_progress = HighestProgress(files);
    std::move(files.begin(), files.end(), std::back_inserter(result.candidates));
    // Strictly behind: cloud 300 and disc 500 saves, 500 and 500 does not.
    result.save_after = save_after && result.cloud_progress < result.disc_progress;
    return result;
}

void ApplyCloudSync(SavedGameHolder& holder, std::shared_ptr<SavedGameHolderLoadingInfo> const& info,
                    std::shared_ptr<CSPProxy> const& csp, cloud_sync_result_t result) {
    LOG_I << "loading cloud save data after signin";
    KESTEL_ASSERT(info != nullptr);
    std::string const text = PreferencesUtil::MapToRawString(holder.Strings());
    // The memory copy joins after save_after was decided, so it has no say in that choice.
    result.candidates.push_back(ns_savedgameutil::rawdata_to_parseddata_func(
        std::span(reinterpret_cast<unsigned char const*>(text.data()), text.size()), EParsedDataSrc::Ram));
    // Import comes first so that the save starts from the merged holder.
    ImportParsedSavedGameDatas(holder, *info, std::move(result.candidates));
    if (result.save_after)
        holder.SaveAfterSync(info, csp);
}

cloud_sync_apply_fn PostCloudSyncToMainThread() {
    return [](cloud_sync_result_t result) {
        Globals::Instance().PostToMainThread(
            [result = std::move(result)](Globals& globals, kestel::env&) mutable {
                GlobalsImpl& g = globals.Impl();
                // Waiting yields the token that SavedGame asks for, so the holder is reached only
                // after the wait.
                WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
                ApplyCloudSync(g.SavedGame(idle), g.savedgameholder_loadinginfo_, g.csp_proxy_ptr_, std::move(result));
            });
    };
}

std::function<void()> synchronize_cloud_data_now(SessionInfo const& info, bool save_after, cloud_sync_apply_fn apply) {
    std::shared_ptr<SavedGameHolderLoadingInfo> const loading = info.context_.saving_;
    std::shared_ptr<CSPProxy> const csp = info.context_.csp_;
    if (!loading || !csp)
        return {};
    loading->ram_text_size = static_cast<std::int64_t>(PreferencesUtil::MapToRawString(info.context_.saved_game_.Strings()).size());
    // The task holds its own shared pointers and not info, which may be gone when it runs. The
    // holder's text size was noted above because the task must not read the holder.
    return [loading, csp, save_after, apply = std::move(apply)] {
        apply(LoadCloudSyncCandidates(*loading, *csp, save_after));
    };
}

bool CloudSyncIdle(SavedGameHolderLoadingInfo const& info) {
    // Three separate reads, not one snapshot: work may be queued right after a true answer.
    return info.que_local.idle() && info.que_cloud.idle() && !info.cloud_load_running.load();
}

bool QueueCloudSync(SessionInfo const& info, bool save_after, cloud_sync_apply_fn apply) {
    std::function<void()> task = synchronize_cloud_data_now(info, save_after, std::move(apply));
    // An empty task means saving_ or csp_ was null; past this point saving_ can be dereferenced.
    if (!task)
        return false;
    try {
        info.context_.saving_->que_cloud.add(std::move(task));
    } catch (std::system_error const& e) {
        // The queue stays usable; a later trigger tries again.
        LOG_W << "Cloud synchronisation not started:" << e.what();
        return false;
    }
    return true;
}

}  // namespace game
