#include "game_src/load_game.h"

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "game_src/die_or_ski.h"
#include "game_src/general_handlers/general_handler_list.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/general_handlers/general_handler_load_params.h"
#include "game_src/globals.h"
#include "game_src/load_fonts.h"
#include "game_src/load_shaders.h"
#include "game_src/load_textures.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/preferences_local.h"
#include "game_src/renderers/item_renderer_list.h"
#include "game_src/random_sequences.h"
#include "game_src/saved_game_holder.h"
#include "game_src/start_scene_steps.h"
#include "gfx_src/fonts.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_shader_fetcher.h"
#include "kestel_src/audio_handler.h"
#include "kestel_src/env.h"
#include "misc_src/live_file.h"
#include "util_src/aawait/asyncawait.h"
#include "util_src/log.h"

namespace game {
namespace {

using util::aawait::queue_adder;

Globals* ExistingGlobals() {
    Globals& globals = Globals::Instance();
    return globals.IsInitialized() ? &globals : nullptr;
}

float Now(GlobalsImpl const& g) {
    return g.frame_clock_.game_time_f_;
}

void OnDraw(kestel::env&, kestel::edraw_info info) {
    Globals& globals = Globals::Instance();
    if (!globals.IsInitialized())
        globals.Recreate();
    globals.Impl().die_or_ski_->doDraw(info);
}

void OnActivate(kestel::env& env) {
    env.audio().engine_initialize();
}

// Leaving the game for a while (the newest AnalyticsValue event at least 5 s old) opens the title page and
// ends a running challenge. The history is the worker's while it runs: the routine waits for it
// before reading.
void PauseRoutine(GlobalsImpl& g) {
    WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
    EventHistory& history = g.Events(idle);
    float const now = Now(g);
    auto const age = history.TimeSinceLast(EEvent::AnalyticsValue, now);
    if (!age || *age < 5.0f)
        return;
    // Leaving the room announces the leave to its clients.
    if (auto& state = g.Session(idle).Data().sessionstate_; state && state->multiplayer_)
        state->multiplayer_.reset();
    if (history.IsNewerThanAll(EEvent::MenuClosed, {EEvent::MenuOpened})) {
        history.PushEmpty(EEvent::PopupClosed, now);
        history.PushEmpty(EEvent::MenuOpened, now);
        GameEvent page;
        page.type = EEvent::MenuPage;
        page.time = now;
        page.payload.value.emplace<ns_events::menu_page_t>(ns_events::menu_page_t{.page = 9});
        history.PushEvent(std::move(page));
    }
    history.PushEmpty(EEvent::WentToBackground, now);
}

void OnDeactivate(kestel::env& env) {
    env.audio().pause_device();
    if (Globals* globals = ExistingGlobals())
        PauseRoutine(globals->Impl());
}

// Every key the code reads must be defined by a shipped table; a run names the ones that are not.
void ReportUndefinedConfigurationKeys() {
    for (auto const& key : util::live_file::missing_keys())
        LOG_W << "Undefined configuration key:" << key;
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
    gfx::Fonts::Clear();
    gl::GLGlobalState::teardown();
    ReportUndefinedConfigurationKeys();
}

void OnReset(kestel::env&) {
    Globals::Instance().Shutdown();
    gfx::Fonts::Clear();
    gl::GLGlobalState::discard_all();
}

void DoNothing(kestel::env&) {}

// --- Loading steps.

// Each step runs on the main thread inside a loading frame, after that frame's wait for the worker;
// a step that touches the session takes its own WorkerIdle (the wait returns at once).

// One follow-up step per handler, in list order: its GL data, then its loaded flag.
void InitGeneralHandlers(GlobalsImpl& g, queue_adder adder) {
    CreateGeneralHandlers(g.general_handlers_);
    for (auto& handler : g.general_handlers_) {
        IGeneralHandler* const h = handler.get();
        adder.add("Loading ghandler: " + h->GetName(), [&g, h](queue_adder) {
            WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
            IGeneralHandler_LoadParams params{.texture_pool = g.texture_pool_,
                                              .mesh_caches = g.render_loop_data_->meshes,
                                              .render_loop_data = *g.render_loop_data_,
                                              .preferences = g.Preferences(idle),
                                              .saved_game = g.SavedGame(idle),
                                              .immortal = g.Session(idle),
                                              .minimap_database = *g.minimap_database_};
            h->impl_load_gl(params);
            h->gl_loaded_ = 1;
        });
    }
}

// One follow-up step per item renderer, in list order: its GL data, then its loaded flag. The
// renderers live in the session, so each step waits for the worker.
void InitItemRenderers(GlobalsImpl& g, queue_adder adder) {
    item_renderers_t& renderers = g.Session(g.die_or_ski_->WaitForWorker()).Data().item_renderers_;
    if (renderers.empty())
        CreateItemRenderers(renderers);
    for (auto& renderer : renderers) {
        IGameItemRenderer* const r = renderer.get();
        adder.add("Loading renderer " + std::string(GetBaseTypeName(r->BaseType())), [&g, r](queue_adder) {
            WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
            (void)idle;
            if (r->IsLoaded())
                return;
            std::map<std::string, std::string> scratch;
            GameItemRendererParams_Load params{.mesh_caches = g.render_loop_data_->meshes,
                                               .texture_pool = g.texture_pool_,
                                               .scratch_map = scratch};
            r->doLoadGL(params);
            r->SetLoaded();
        });
    }
}

void SetTitlePage(GlobalsImpl& g) {
    GameEvent page;
    page.type = EEvent::MenuPage;
    page.time = Now(g);
    page.payload.value.emplace<ns_events::menu_page_t>(ns_events::menu_page_t{.page = 9});
    g.Events(g.die_or_ski_->WaitForWorker()).PushEvent(std::move(page));
}

void AddLoadSceneFinished(GlobalsImpl& g) {
    LOG_I << "Adding LoadSceneFinished Event";
    WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
    g.Events(idle).PushEmpty(EEvent::LoadSceneFinished, Now(g));
    g.Session(idle).ResetSessionState();
}

// Runs on the main thread: the preferences are read by every frame.
void StoreLoadTime(GlobalsImpl& g, std::chrono::steady_clock::time_point load_start) {
    auto const ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - load_start)
            .count();
    PreferencesLocal& prefs = g.Preferences(g.die_or_ski_->WaitForWorker());
    prefs.SetString("load_time_ms", std::to_string(ms));
    prefs.SetString("num_session_starts", std::to_string(prefs.GetUInt("num_session_starts", 0) + 1));
    prefs._Save();
    if (kestel::env::exists())
        kestel::env::the().set_info("ms_All", std::to_string(ms));
}

}  // namespace

void LoadData(GlobalsImpl& g, WorkerIdle const& idle) {
    if (!gl::GLGlobalState::is_constructed())
        gl::GLGlobalState::construct();
    auto const load_start = std::chrono::steady_clock::now();
    GameEvent load_scene;
    MakeEventLoadScene(load_scene, 0, 1, std::nullopt, Now(g));
    g.Events(idle).PushEvent(std::move(load_scene));
    g.Events(idle).PushEmpty(EEvent::MenuOpened, Now(g));
    g.game_data_.input_scheme_ = 1;

    auto& queue = *g.asyncawait_loading_;
    queue.add("RandomFloats", [](queue_adder) { LoadRandomFloatSequence(); });
    ns_loaders::LoadFonts(queue);
    // The shipped GLSL sources are scrambled; set before any loading thread reads a source.
    gl::GLShaderFetcher::EnsureCache();
    gl::GLShaderFetcher::scrambled_sources = true;
    ns_loaders::LoadShaders(queue, 3, gfx::BuildShaderCatalogue(std::uint8_t{3}));
    ns_loaders::LoadTextures(queue, g.texture_pool_);
    queue.add("Loading render loop data", [&g](queue_adder) { g.render_loop_data_->LoadGL(); });
    queue.add("Initializing general handlers", [&g](queue_adder adder) { InitGeneralHandlers(g, adder); });
    queue.add("Initializing item renderers", [&g](queue_adder adder) { InitItemRenderers(g, adder); });
    AddStartSceneSteps(g, queue);
    queue.add("Setting states", [&g](queue_adder) { SetTitlePage(g); });
    queue.add("Adding LoadSceneFinished Event", [&g](queue_adder) { AddLoadSceneFinished(g); });
    queue.add("Store load time", [&g, load_start](queue_adder) { StoreLoadTime(g, load_start); });
}

void LoadData() {
    Globals& globals = Globals::Instance();
    if (!globals.IsInitialized())
        globals.Recreate();
    GlobalsImpl& g = globals.Impl();
    LoadData(g, g.die_or_ski_->WaitForWorker());
}

void SetupZUVKestelGame(kestel::env& env) {
    env.drop_files_cb() = [](std::vector<std::string> const& files) {
        for (auto const& file : files)
            LOG_I << "Dropped file ignored:" << file;
    };
    env.draw_cb() = &OnDraw;
    env.activate_cb() = &OnActivate;
    env.deactivate_cb() = &OnDeactivate;
    env.reset_cb() = &OnReset;
    env.quit_cb() = &OnQuit;
    env.reserved_a_cb() = &DoNothing;
    env.save_cb() = [](kestel::env&) { Globals::Instance().SaveOnTheWayOut(); };
    env.pause_cb() = [](kestel::env&) {
        LOG_I << "func_pause start...";
        if (Globals* globals = ExistingGlobals())
            PauseRoutine(globals->Impl());
        LOG_I << "... func_pause fin.";
    };
    env.reserved_b_cb() = &DoNothing;
}

}  // namespace game
