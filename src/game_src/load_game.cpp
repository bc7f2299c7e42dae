#include "game_src/load_game.h"

#include <chrono>
#include <string>
#include <vector>

#include "game_src/die_or_ski.h"
#include "game_src/globals.h"
#include "game_src/saved_game_holder.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_holders.h"
#include "kestel_src/audio_handler.h"
#include "kestel_src/env.h"
#include "misc_src/live_file.h"
#include "util_src/aawait/asyncawait.h"
#include "util_src/log.h"

namespace game {
namespace {

Globals* ExistingGlobals() {
    Globals& globals = Globals::Instance();
    return globals.IsInitialized() ? &globals : nullptr;
}

void OnDraw(kestel::env&, kestel::edraw_info info) {
    Globals& globals = Globals::Instance();
    if (!globals.IsInitialized()) globals.Recreate();
    globals.Impl().die_or_ski_->doDraw(info);
}

void OnActivate(kestel::env& env) { env.audio().engine_initialize(); }

void OnDeactivate(kestel::env& env) { env.audio().pause_device(); }

void SaveProgress() {
    Globals* globals = ExistingGlobals();
    if (!globals) return;
    auto& g = globals->Impl();
    g.die_or_ski_->WaitForWorker();
    g.saved_game_holder_->SaveIfDirty(g.savedgameholder_loadinginfo_, g.csp_proxy_ptr_);
}

// Every key the code reads must be defined by a shipped table; a run names the ones that are not.
void ReportUndefinedConfigurationKeys() {
    for (auto const& key : util::live_file::missing_keys()) LOG_W << "Undefined configuration key:" << key;
}

void OnQuit(kestel::env& env) {
    if (Globals* globals = ExistingGlobals()) {
        auto& g = globals->Impl();
        g.die_or_ski_->WaitForWorker();
        // A step already running on its own thread finishes before the globals go.
        g.asyncawait_loading_->clear_que();
        while (g.asyncawait_loading_->task_count() != 0 || g.asyncawait_loading_->busy())
            g.asyncawait_loading_->work_for(std::chrono::milliseconds(1));
    }
    Globals::Instance().Shutdown();
    env.audio().reset_device();
    gl::GLGlobalState::teardown();
    ReportUndefinedConfigurationKeys();
}

void OnReset(kestel::env&) {
    Globals::Instance().Shutdown();
    gl::GLGlobalState::discard_all();
}

void DoNothing(kestel::env&) {}

}  // namespace

void SetupZUVKestelGame(kestel::env& env) {
    env.drop_files_cb() = [](std::vector<std::string> const& files) {
        for (auto const& file : files) LOG_I << "Dropped file ignored:" << file;
    };
    env.draw_cb() = &OnDraw;
    env.activate_cb() = &OnActivate;
    env.deactivate_cb() = &OnDeactivate;
    env.reset_cb() = &OnReset;
    env.quit_cb() = &OnQuit;
    env.reserved_a_cb() = &DoNothing;
    env.save_cb() = [](kestel::env&) { SaveProgress(); };
    env.pause_cb() = [](kestel::env&) {
        LOG_I << "func_pause start...";
        LOG_I << "... func_pause fin.";
    };
    env.reserved_b_cb() = &DoNothing;
}

}  // namespace game
