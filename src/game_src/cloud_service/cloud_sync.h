#pragma once
// Synchronising the saved game with its cloud copy while the player is signed in: the periodic
// synchronisation of the cloud-service handler and the settings page's manual one. Both go through
// the loading information's synchronisation queue, so two synchronisations never run (or import)
// together.
//
//   if (CloudSyncIdle(*info.context_.saving_))
//       QueueCloudSync(info, /*save_after=*/true);   // the settings page, signed in
//
// A synchronisation has two halves. On a thread of the synchronisation queue it reads the cloud copies
// and the local files, never the holder (LoadCloudSyncCandidates). On the main thread, with the worker
// idle, it adds the holder's strings as they are then (not as they were when the synchronisation was
// asked for: progress made while the cloud answered is a candidate too), imports the best merge and,
// when the local files were ahead of the cloud and saving was asked for, saves (ApplyCloudSync).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "game_src/saves/saved_game_merge.h"

namespace game {

class CSPProxy;
class SavedGameHolder;
struct SavedGameHolderLoadingInfo;
struct SessionInfo;

struct cloud_sync_result_t {
    std::vector<ns_savedgameutil::parsed_savedgame_data_t> candidates;  // the cloud copies, then the files
    std::int64_t cloud_progress = -1;  // the highest of the cloud copies; -1 for none
    std::int64_t disc_progress = -1;   // the highest of the local files; -1 for none
    bool save_after = false;           // asked for, and the files are ahead of the cloud
};

// Any thread but the holder's: blocks on the cloud (60 s at most) and the files. A signed-out
// player gets the files alone.
cloud_sync_result_t LoadCloudSyncCandidates(SavedGameHolderLoadingInfo& info, CSPProxy& csp, bool save_after);

// The thread that owns the holder: logs "loading cloud save data after signin", imports the
// candidates with the holder's current strings as the memory candidate, then saves when decided.
void ApplyCloudSync(SavedGameHolder& holder, std::shared_ptr<SavedGameHolderLoadingInfo> const& info,
                    std::shared_ptr<CSPProxy> const& csp, cloud_sync_result_t result);

// Hands the main-thread half to the thread that owns the holder.
using cloud_sync_apply_fn = std::function<void(cloud_sync_result_t)>;
// By default a main-thread task of the process's globals, run with the worker idle.
cloud_sync_apply_fn PostCloudSyncToMainThread();

// Worker thread: notes the size of the progress text and returns the task for the synchronisation
// queue (empty where no saving runs).
std::function<void()> synchronize_cloud_data_now(SessionInfo const& info, bool save_after,
                                                 cloud_sync_apply_fn apply = PostCloudSyncToMainThread());

// Neither the save queue nor the synchronisation queue has work, and no cloud load runs.
bool CloudSyncIdle(SavedGameHolderLoadingInfo const& info);
// synchronize_cloud_data_now added to the synchronisation queue; false where no saving runs or no
// thread could be started for it.
bool QueueCloudSync(SessionInfo const& info, bool save_after,
                    cloud_sync_apply_fn apply = PostCloudSyncToMainThread());

}  // namespace game
