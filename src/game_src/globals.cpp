#include "game_src/globals.h"

#include <exception>

#include "game_src/cloud_service/csp_proxy.h"
#include "game_src/die_or_ski.h"
#include "game_src/preferences_local.h"
#include "game_src/saved_game_holder.h"
#include "util_src/aawait/asyncawait.h"
#include "util_src/log.h"

namespace game {
namespace {

// One step of the orderly teardown: announced, and never stopping the ones after it.
template <typename Fn>
void teardown_step(char const* what, Fn&& fn) {
    LOG_I << "Killing" << what;
    try {
        fn();
    } catch (std::exception const& e) {
        LOG_E << "Exception" << e.what();
    } catch (...) {
        LOG_E << "Exception unknown";
    }
}

}  // namespace

GlobalsImpl::GlobalsImpl()
    : asyncawait_loading_(std::make_shared<util::aawait::asyncawait>()),
      preferences_local_(std::make_unique<PreferencesLocal>()),
      saved_game_holder_(std::make_unique<SavedGameHolder>()),
      savedgameholder_loadinginfo_(std::make_shared<SavedGameHolderLoadingInfo>()),
      csp_proxy_ptr_(std::make_shared<CSPProxy>()) {
    preferences_local_->MarkLoaded();
    die_or_ski_ = std::make_unique<DieOrSki>(*this);
}

GlobalsImpl::~GlobalsImpl() {
    LOG_I << "Killing Globals...";
    teardown_step("asyncawait_loading_.clear_que", [&] { asyncawait_loading_->clear_que(); });
    teardown_step("asyncawait_loading_.work_for", [&] {
        while (asyncawait_loading_->task_count() != 0 || asyncawait_loading_->busy())
            asyncawait_loading_->work_for(std::chrono::milliseconds(1));
    });
    teardown_step("die_or_ski_", [&] { die_or_ski_.reset(); });
    teardown_step("csp_proxy_ptr_", [&] { csp_proxy_ptr_.reset(); });
    teardown_step("savedgameholder_loadinginfo_", [&] {
        savedgameholder_loadinginfo_->que_cloud.wait();
        savedgameholder_loadinginfo_->que_local.wait();
        savedgameholder_loadinginfo_.reset();
    });
}

Globals& Globals::Instance() {
    static Globals instance;
    static std::once_flag created;
    std::call_once(created, [] { instance.Recreate(); });
    return instance;
}

Globals::~Globals() = default;

void Globals::Recreate() {
    impl_.reset();
    impl_ = std::make_unique<GlobalsImpl>();
}

void Globals::Shutdown() {
    if (!impl_) return;
    auto& g = *impl_;
    g.saved_game_holder_->SaveIfDirty(g.savedgameholder_loadinginfo_, g.csp_proxy_ptr_);
    g.savedgameholder_loadinginfo_->que_cloud.wait();
    g.savedgameholder_loadinginfo_->que_local.wait();
    g.die_or_ski_.reset();
    impl_.reset();
}

void Globals::PostToMainThread(main_thread_task_fn task) {
    auto& q = impl_->main_thread_tasks_;
    std::lock_guard lock(q.mutex);
    q.tasks.push_back(std::move(task));
    ++q.pending;
}

void Globals::RunMainThreadTasks(kestel::env& env) {
    auto& q = impl_->main_thread_tasks_;
    if (q.pending.load() == 0) return;
    std::vector<main_thread_task_fn> tasks;
    {
        std::lock_guard lock(q.mutex);
        tasks.swap(q.tasks);
        q.pending = 0;
    }
    for (auto& task : tasks) task(*this, env);
}

}  // namespace game
