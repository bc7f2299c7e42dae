#pragma once
// The process-wide owner of every long-lived game object. `Globals` holds one `GlobalsImpl`, created
// on first use (and again after a shut-down) and destroyed by the quit callback. Other threads reach
// the main thread through `PostToMainThread`.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kestel {
class env;
}
namespace util::aawait {
class asyncawait;
}

namespace game {

class CSPProxy;
class DieOrSki;
class Globals;
class PreferencesLocal;
class SavedGameHolder;
struct SavedGameHolderLoadingInfo;

using main_thread_task_fn = std::function<void(Globals&, kestel::env&)>;

struct MainThreadTasks {
    std::atomic<std::uint64_t> pending{0};
    std::vector<main_thread_task_fn> tasks;
    std::mutex mutex;
};

// Members in construction order; the destructor tears the busy ones down explicitly first (each
// step announced in the log), then the rest go in reverse order.
class GlobalsImpl {
public:
    GlobalsImpl();
    ~GlobalsImpl();
    GlobalsImpl(GlobalsImpl const&) = delete;
    GlobalsImpl& operator=(GlobalsImpl const&) = delete;

    std::shared_ptr<util::aawait::asyncawait> asyncawait_loading_;
    std::unique_ptr<PreferencesLocal> preferences_local_;
    std::unique_ptr<SavedGameHolder> saved_game_holder_;
    std::shared_ptr<SavedGameHolderLoadingInfo> savedgameholder_loadinginfo_;
    std::unique_ptr<DieOrSki> die_or_ski_;
    MainThreadTasks main_thread_tasks_;
    std::shared_ptr<CSPProxy> csp_proxy_ptr_;
};

class Globals {
public:
    // The holder, creating the globals on the first call (thread-safe).
    static Globals& Instance();

    bool IsInitialized() const { return impl_ != nullptr; }
    GlobalsImpl& Impl() { return *impl_; }

    // Builds new globals, destroying any previous ones.
    void Recreate();
    // Saves what changed, waits for the saving queues, destroys the globals. No-op without globals.
    void Shutdown();

    // Any thread: the task runs on the main thread at the start of a coming frame.
    void PostToMainThread(main_thread_task_fn task);
    // Main thread: runs the posted tasks in order.
    void RunMainThreadTasks(kestel::env& env);

private:
    Globals() = default;
    ~Globals();

    std::unique_ptr<GlobalsImpl> impl_;
};

}  // namespace game
