/*
 * Builds the objects the whole program shares, hands tasks over to the main thread, and takes
 * everything down in a fixed order. Globals is the lasting access point and holds a replaceable
 * GlobalsImpl, which owns the objects. Shutdown saves first and then destroys the implementation;
 * after that Globals stays usable but empty, and posting or running tasks does nothing.
 */
#include "game_src/globals.h"
#include "gfx_src/render_loop_data.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include "game_src/cloud_service/csp_data.h"
#include "game_src/cloud_service/csp_proxy.h"
#include "game_src/die_or_ski.h"
#include "game_src/gamemenu/minimap_database.h"
#include "game_src/general_handlers/ad_handler.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/loading/loading_screen.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/texts/text_dictionary.h"
#include "kestel_src/device_utils.h"
#include "loc_src/display_language.h"
#include "loc_src/localizator.h"
#include "aawait_src/asyncawait.h"
#include "util_src/log.h"

namespace game {
namespace {

// One step of the orderly teardown: announced, and never stopping the ones after it.
template <typename Fn>
void TeardownStep(char const* what, Fn&& fn) {
    LOG_I << std::string("Killing ") + what;
    // The steps run inside a destructor, where an escaping exception would terminate the program
    // and skip the remaining steps.
    try {
        fn();
    } catch (std::exception const& e) {
        LOG_E << "Exception" << e.what();
    } catch (...) {
        LOG_E << "Exception unknown";
    }
}

// The upper 32 bits of a random UUID.
std::uint32_t RandomLocalId() {
    // The first four bytes are joined with the first one highest: 12 34 56 78 gives 0x12345678.
    // The fixed version and variant bits of a UUID lie in later bytes, so they do not reduce the
    // randomness.
    boost::uuids::uuid const id = boost::uuids::random_generator()();
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | id.data[i];
    return value;
}

void FillDeviceFacts(game_data_t& data) {
    // A desktop window has no safe-area insets and is no tablet.
    data.has_bottom_inset_ = false;
    data.is_ipad_ = false;
    data.is_not_ipad_ = true;
    data.preferred_language_ = ns_loc::preferred_language(kestel::apple_util::preferred_locales());
    // Reads is_ipad_, so it has to follow the assignment above; with false it selects Normal.
    data.camera_distance_ = data.is_ipad_ ? ECameraDistance::Far : ECameraDistance::Normal;
    data.camera_base_distance_ = 37.0f;
    data.local_id_ = RandomLocalId();
}

}  // namespace

GlobalsImpl::GlobalsImpl()
    : asyncawait_loading_(std::make_shared<aawait::asyncawait>()),
      preferences_local_(std::make_unique<PreferencesLocal>()),
      saved_game_holder_(std::make_unique<SavedGameHolder>()),
      minimap_database_(std::make_shared<MinimapDatabase>()),
      csp_data_holder_(std::make_unique<CSPDataHolder>()) {
    frame_clock_.Tick();
    FillDeviceFacts(game_data_);
    game_data_.ad_state_ = std::make_shared<ns_ads::AdState>();
    game_data_.ad_state_shared_ = game_data_.ad_state_;
    csp_proxy_ptr_ = std::make_shared<CSPProxy>();
    localizator_ = std::make_unique<ns_loc::Localizator>();
    render_loop_data_ = std::make_unique<gfx::RenderLoopData>();
    // The preferences must be loaded before the user group is ensured and before load_time_ms is
    // read below.
    preferences_local_->Load();
    preferences_local_->EnsureUserGroup();
    savedgameholder_loadinginfo_ = std::make_shared<SavedGameHolderLoadingInfo>();
    // DieOrSki receives this object while it is still under construction: the members set above
    // exist, the loading screen does not yet.
    die_or_ski_ = std::make_unique<DieOrSki>(*this);
    // A stored time below two seconds is raised: 850 becomes 2000, while 4300 stays.
    float const expected_ms = std::max(preferences_local_->GetFloat("load_time_ms"), 2000.0f);
    loading_screen_renderer_ = std::make_unique<LoadingScreen>(expected_ms);
}

GlobalsImpl::~GlobalsImpl() {
    LOG_I << "Killing Globals...";
    TeardownStep("asyncawait_loading_.clear_que", [&] { asyncawait_loading_->clear_que(); });
    // Loading work is drained before the objects below are released. The catch lies outside the
    // loop, so an exception ends the draining and teardown goes on with the next step.
    TeardownStep("asyncawait_loading_.work_for", [&] {
        while (asyncawait_loading_->task_count() != 0 || asyncawait_loading_->busy())
            asyncawait_loading_->work_for(std::chrono::milliseconds(1));
    });
    // After Shutdown this pointer is already null and the reset does nothing; it matters when
    // Recreate or the destructor of Globals gets here directly.
    TeardownStep("die_or_ski_", [&] { die_or_ski_.reset(); });
    TeardownStep("csp_proxy_ptr_", [&] { csp_proxy_ptr_.reset(); });
    TeardownStep("general_handlers_", [&] {
        // Removes the handlers one by one from the back, so the one added last is destroyed first.
        while (!general_handlers_.empty())
            general_handlers_.pop_back();
    });
    TeardownStep("minimap_database_", [&] {
        if (minimap_database_)
            minimap_database_->Wait();
    });
    TeardownStep("savedgameholder_loadinginfo_", [&] {
        if (!savedgameholder_loadinginfo_)
            return;
        // Both save queues must finish before their shared record is let go.
        savedgameholder_loadinginfo_->que_cloud.wait();
        savedgameholder_loadinginfo_->que_local.wait();
        savedgameholder_loadinginfo_.reset();
    });
    TeardownStep("preferences_local_", [&] { preferences_local_->WaitForWrites(); });
    TeardownStep("loading_screen_renderer_", [&] { loading_screen_renderer_.reset(); });
}

// The argument is not read; it obliges the caller to hold a WorkerIdle, such as the one
// WaitForWorkerLoggingFailure returns, before touching the history.
EventHistory& GlobalsImpl::Events(WorkerIdle const&) {
    return misc_immortal_data_.Data().event_history_;
}

void GlobalsImpl::SaveOnTheWayOut() {
    // Needs die_or_ski_, which is why Shutdown calls this before resetting it.
    WorkerIdle const idle = die_or_ski_->WaitForWorkerLoggingFailure();
    SavedGameHolder& saved = SavedGame(idle);
    // A save still being written holds back the next request: wait for it, then send what it did not
    // cover (or what it failed to store), and wait for that.
    for (int pass = 0; pass < 2; ++pass) {
        saved.SaveIfDirty(savedgameholder_loadinginfo_, csp_proxy_ptr_);
        savedgameholder_loadinginfo_->que_local.wait();
    }
    savedgameholder_loadinginfo_->que_cloud.wait();
}

void GlobalsImpl::PostToMainThread(main_thread_task_fn task) {
    std::lock_guard lock(main_thread_tasks_.mutex);
    main_thread_tasks_.tasks.push_back(std::move(task));
    // Counted under the lock together with the list, so RunMainThreadTasks can test for work
    // without locking.
    ++main_thread_tasks_.pending;
}

void GlobalsImpl::RunMainThreadTasks(Globals& holder, kestel::env& env) {
    if (main_thread_tasks_.pending.load() == 0)
        return;
    std::vector<main_thread_task_fn> tasks;
    {
        std::lock_guard lock(main_thread_tasks_.mutex);
        // Swapping empties the list under a short lock, and the tasks run after it is released. A
        // task may therefore post another, which waits for the next call.
        tasks.swap(main_thread_tasks_.tasks);
        main_thread_tasks_.pending = 0;
    }
    for (auto& task : tasks)
        task(holder, env);
}

Globals& Globals::Instance() {
    static Globals instance;
    static std::once_flag created;
    // Runs once: other threads wait here until the first creation is done, and an access after
    // Shutdown does not create a new implementation.
    std::call_once(created, [] { instance.Recreate(); });
    return instance;
}

Globals::~Globals() = default;

void Globals::Recreate() {
    // The old implementation is torn down completely before the new one is built; assigning alone
    // would let both exist at once. Nothing is saved here.
    impl_.reset();
    impl_ = std::make_unique<GlobalsImpl>();
}

void Globals::Shutdown() {
    if (!impl_)
        return;
    impl_->SaveOnTheWayOut();
    impl_->die_or_ski_.reset();
    impl_.reset();
}

void Globals::SaveOnTheWayOut() {
    if (impl_)
        impl_->SaveOnTheWayOut();
}

void Globals::AddGeneralHandler(std::unique_ptr<IGeneralHandler> handler) {
    // Requires a live implementation, so handlers may only be added before Shutdown.
    impl_->general_handlers_.push_back(std::move(handler));
}

void Globals::PostToMainThread(main_thread_task_fn task) {
    // A task posted after Shutdown is dropped.
    if (impl_)
        impl_->PostToMainThread(std::move(task));
}

void Globals::RunMainThreadTasks(kestel::env& env) {
    if (impl_)
        impl_->RunMainThreadTasks(*this, env);
}

}  // namespace game
