#pragma once
// The session side of the globals: everything the worker's jobs (the game update and the render-data
// job) may touch, and nothing of the render side (no GL objects, no loading screen, no render-thread
// data: the update reaches the render side only through requests the main thread runs later).
// Built once by the frame driver over its globals and handed to each job; the main thread gets it
// only with a WorkerIdle (DieOrSki::Context), e.g. to run an update itself.
//
//   game::RunGameUpdate(driver.Context(idle), scratch, time, step, input);

#include <functional>
#include <memory>
#include <vector>

namespace aawait {
class asyncawait;
}

namespace game::ns_audio {
class WavePool;
}

namespace game {

class CSPProxy;
struct CSPDataHolder;
class IGeneralHandler;
class MinimapDatabase;
class MiscImmortalData;
class PreferencesLocal;
class SavedGameHolder;
struct RenderThreadData;
struct SavedGameHolderLoadingInfo;
struct game_data_t;
struct mesh_table_t;

using render_thread_request_fn = std::function<void(RenderThreadData&)>;

struct UpdateContext {
    MiscImmortalData& immortal_;  // the session: event history, session state, scene, players
    PreferencesLocal& preferences_;
    SavedGameHolder& saved_game_;
    MinimapDatabase& minimap_database_;
    std::vector<std::unique_ptr<IGeneralHandler>>& general_handlers_;  // in update order
    game_data_t& game_data_;
    mesh_table_t const& mesh_table_;
    // Queued by the update, run in order by the frame driver on the main thread while the worker is idle.
    std::vector<render_thread_request_fn>& render_thread_requests_;
    // The saving threads' statuses; null where no saving runs.
    SavedGameHolderLoadingInfo const* saving_status_ = nullptr;
    // The saved game's loading information and the cloud proxy the update's save requests go through;
    // null where no saving runs.
    std::shared_ptr<SavedGameHolderLoadingInfo> saving_;
    std::shared_ptr<CSPProxy> csp_;
    // The leaderboard list (read-only while updates run); null where none was made.
    CSPDataHolder const* csp_data_ = nullptr;
    // The loading queue: tasks the update appends run in loading frames, kind 0 on the main thread while
    // the worker is idle (a scene change). Null where no loading runs.
    std::shared_ptr<aawait::asyncawait> loading_;
    // The registered sounds: the audio handlers fill it, the frames' sound requests start from it.
    // Null where no audio runs.
    ns_audio::WavePool* wave_pool_ = nullptr;
};

}  // namespace game
