#pragma once
// The process-wide owner of every long-lived game object. `Globals` holds one `GlobalsImpl`, created
// on first use (and again by the next draw after a shut-down) and destroyed by the quit callback.
// Everything else reaches the frame driver, the loading queue, the preferences, the saved game, the
// general handlers, the immortal data and the main-thread task list through it.
//
//   game::Globals::Instance().PostToMainThread([](game::Globals& g, kestel::env& env) { ... });
//
// GlobalsImpl is built by the first caller of Instance(): at start-up a thread of its own while the
// main thread creates the window (BuildAheadOfWindow in load_game.h), which the main thread joins
// before it uses them; later ones on the main thread. It is destroyed on the main thread.
// PostToMainThread is safe from any thread.
// While the frame driver's worker runs its jobs it owns the session (the immortal data and its event
// history), the local preferences and the saved game: its jobs reach them through the UpdateContext
// the frame driver built, and the main thread only through the accessors below, which require the
// WorkerIdle that waiting for the worker returns. Every other member is used by the main thread and
// by the worker, never at the same time (the frame driver waits for the worker before it touches
// anything here); GL objects are made and used on the main thread only.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "game_src/audio/wave_pool.h"
#include "game_src/frame/frame_clock.h"
#include "game_src/session/game_data.h"
#include "game_src/renderers/mesh_table.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/frame/render_thread_data.h"
#include "game_src/update_context.h"
#include "game_src/worker_idle.h"
#include "gfx_src/texture_pool.h"

namespace kestel {
class env;
}
namespace aawait {
class asyncawait;
}
namespace ns_loc {
class Localizator;
}

namespace gfx {
struct RenderLoopData;
}  // namespace gfx

namespace game {

class CSPProxy;
class DieOrSki;
struct CSPDataHolder;
class EventHistory;
class Globals;
class IGeneralHandler;
class LoadingScreen;
class MinimapDatabase;
class PreferencesLocal;
class SavedGameHolder;
class TextDictionaryBinding;
struct SavedGameHolderLoadingInfo;

using main_thread_task_fn = std::function<void(Globals&, kestel::env&)>;

// Any thread appends; the main thread takes the whole list at the start of a game frame.
struct MainThreadTasks {
    std::atomic<std::uint64_t> pending{0};
    std::vector<main_thread_task_fn> tasks;
    std::mutex mutex;
};

// Members in construction order. The destructor first tears the busy ones down explicitly, each step
// announced in the log and none stopping the next, then the rest go in reverse order.
class GlobalsImpl {
public:
    // Reads the local preferences and starts the frame driver's worker; a worker that cannot start
    // ends construction with "thread constructor failed".
    GlobalsImpl();
    ~GlobalsImpl();
    GlobalsImpl(GlobalsImpl const&) = delete;
    GlobalsImpl& operator=(GlobalsImpl const&) = delete;

    // Any thread: the task runs on the main thread at the start of a coming game frame.
    void PostToMainThread(main_thread_task_fn task);
    // Main thread: runs the posted tasks in order with the holder and the env.
    void RunMainThreadTasks(Globals& holder, kestel::env& env);

    // Main thread, with the worker idle: the session, its event history, the local preferences and
    // the saved game.
    MiscImmortalData& Session(WorkerIdle const&) { return misc_immortal_data_; }
    EventHistory& Events(WorkerIdle const&);
    PreferencesLocal& Preferences(WorkerIdle const&) { return *preferences_local_; }
    SavedGameHolder& SavedGame(WorkerIdle const&) { return *saved_game_holder_; }

    // Main thread: waits for the worker (a job's failure is logged, not thrown), saves what changed
    // (locally and to the cloud after an important change, locally after minor ones) and waits for the
    // saving queues. The one way progress is saved on the way out (quit, shut-down, the save request).
    void SaveOnTheWayOut();

    std::unique_ptr<LoadingScreen> loading_screen_renderer_;  // empty until the end of construction

private:
    friend class DieOrSki;  // builds the worker's UpdateContext
    MiscImmortalData misc_immortal_data_;

public:
    gfx::TexturePool texture_pool_;
    mesh_table_t mesh_table_;
    std::shared_ptr<aawait::asyncawait> asyncawait_loading_;

private:
    std::unique_ptr<PreferencesLocal> preferences_local_;
    std::unique_ptr<SavedGameHolder> saved_game_holder_;

public:
    std::shared_ptr<SavedGameHolderLoadingInfo> savedgameholder_loadinginfo_;
    std::shared_ptr<MinimapDatabase> minimap_database_;
    FrameClock frame_clock_;
    std::vector<std::unique_ptr<IGeneralHandler>> general_handlers_;  // in update order
    std::unique_ptr<DieOrSki> die_or_ski_;                            // empty until the end of construction
    MainThreadTasks main_thread_tasks_;
    RenderThreadData render_thread_data_;
    std::unique_ptr<gfx::RenderLoopData> render_loop_data_;  // the render passes' GL resources; main thread
    // Queued by the update, run in order by the frame driver while the worker is idle.
    std::vector<render_thread_request_fn> render_thread_requests_;
    game_data_t game_data_;
    // Every sound the audio handlers registered, by name.
    ns_audio::WavePool wave_pool_;
    std::shared_ptr<CSPProxy> csp_proxy_ptr_;
    // The leaderboard list; filled by the loading step "Initialize CSPDataHolder", read-only after it.
    std::unique_ptr<CSPDataHolder> csp_data_holder_;
    // The text dictionary and the display language; filled by the loading sequence, read by any
    // thread after it.
    std::unique_ptr<ns_loc::Localizator> localizator_;
    // Binds localizator_ for the game's texts once the loading step "Set language" has chosen the
    // display language; empty before. Destroyed before the dictionary it binds.
    std::unique_ptr<TextDictionaryBinding> text_dictionary_;
};

class Globals {
public:
    // The holder, creating the globals on the first call (thread-safe).
    static Globals& Instance();

    bool IsInitialized() const { return impl_ != nullptr; }
    GlobalsImpl& Impl() { return *impl_; }

    // Builds new globals, destroying any previous ones.
    void Recreate();
    // GlobalsImpl::SaveOnTheWayOut, then destroys the globals. No-op without globals.
    void Shutdown();
    // GlobalsImpl::SaveOnTheWayOut of the current globals; no-op without globals.
    void SaveOnTheWayOut();
    // Appends to the globals' handler list, in update order (the loading step that creates them).
    void AddGeneralHandler(std::unique_ptr<IGeneralHandler> handler);

    // Any thread: the task runs on the main thread at the start of a coming game frame. Dropped when
    // no globals exist.
    void PostToMainThread(main_thread_task_fn task);
    // Main thread: runs the posted tasks in order.
    void RunMainThreadTasks(kestel::env& env);

private:
    Globals() = default;
    ~Globals();

    std::unique_ptr<GlobalsImpl> impl_;
};

}  // namespace game
