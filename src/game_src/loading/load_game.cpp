#include "game_src/loading/load_game.h"

#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "game_src/die_or_ski.h"
#include "game_src/gamemenu/minimap_database.h"
#include "game_src/gamemenu/minimap_projection.h"
#include "game_src/general_handlers/general_handler_list.h"
#include "game_src/loading/dropped_files.h"
#include "game_src/general_handlers/general_handler_load_params.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/globals.h"
#include "game_src/loading/load_ahead.h"
#include "game_src/loading/load_fonts.h"
#include "game_src/loading/load_models.h"
#include "game_src/loading/load_shaders.h"
#include "game_src/loading/load_textures.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/session/random_sequences.h"
#include "game_src/frame/render_frame.h"
#include "game_src/render_passes/frame_stats.h"
#include "game_src/renderers/item_renderer_list.h"
#include "game_src/cloud_service/csp_data.h"
#include "game_src/cloud_service/csp_proxy.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/saved_game_merge.h"
#include "game_src/saves/saved_game_storage.h"
#include "game_src/saves/starting_inventory.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_header.h"
#include "game_src/serialization/object_pool_file.h"
#include "game_src/loading/start_scene_steps.h"
#include "game_src/texts/text_dictionary.h"
#include "gfx_src/fonts.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_shader_fetcher.h"
#include "kestel_src/admob.h"
#include "kestel_src/assets.h"
#include "kestel_src/audio_handler.h"
#include "kestel_src/device_utils.h"
#include "kestel_src/env.h"
#include "kestel_src/gamecenter.h"
#include "loc_src/display_language.h"
#include "loc_src/localizator.h"
#include "loc_src/multidict_reader.h"
#include "misc_src/live_file.h"
#include "aawait_src/asyncawait.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace game {
namespace {

using aawait::queue_adder;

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

// Going to the background may be the last the game sees of the process: what changed is saved. A
// write still running holds the next request back, so it is waited for; the new request returns at
// once and its writer runs on.
void SaveOnDeactivate(GlobalsImpl& g) {
    WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
    g.savedgameholder_loadinginfo_->que_local.wait();
    g.SavedGame(idle).SaveIfDirty(g.savedgameholder_loadinginfo_, g.csp_proxy_ptr_);
}

void OnDeactivate(kestel::env& env) {
    env.audio().pause_device();
    if (Globals* globals = ExistingGlobals()) {
        PauseRoutine(globals->Impl());
        SaveOnDeactivate(globals->Impl());
    }
}

// Freed memory stays with the allocator for the next allocation instead of going back to the system
// at once: more than 256 MiB free at the top of the heap is given back, not the allocator's default
// 128 KiB, and the heap grows by 256 MiB stretches. Loading allocates and frees many blocks (decoded
// images, scene files), and given back at once each one would fault again, page by page, when the
// next one takes its place; on the virtual machines measured a fault costs several microseconds, a
// large part of the start-up time (benchmarks/startup_bench.cpp). The stretch costs address space
// only: a page is resident once touched.
// Blocks of 128 KiB and more keep a mapping of their own, given back when freed: the allocator's
// default threshold, which stays fixed there (setting any of these options stops the allocator from
// raising it). Rejected, for the memory they kept resident for the whole run (peak resident memory
// riding, scripts/bench_frames.sh, interleaved runs):
// - serving every block below 64 MiB from the heap: the software renderer's texture, buffer and
//   compiled-program storage then stays in the heap between smaller live blocks, where what it frees
//   is seldom reused: 10-25 MiB more;
// - backing the heap by 2 MiB pages: a 2 MiB page stays whole while any block in it lives, 30-50 MiB
//   more; going back to 4 KiB pages and giving the free pages back once loading was done did not
//   bring it down (Firnhorn 345 MiB).
// Without both: Firnhorn 300-304 MiB against 342-372, Kaltsee 281-290 against 322-334. The price is
// in start-up page faults: about 60,000 to the first title frame against 15,000 with both (a warm
// start on Firnhorn).
void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    constexpr int kTrimThreshold = 256 << 20;
    constexpr int kTopPad = 256 << 20;
    // An allocator that refuses (a sanitizer's) keeps its own behaviour; nothing depends on it.
    (void)mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    (void)mallopt(M_TOP_PAD, kTopPad);
#endif
}

// Every key the code reads must be defined by a shipped table; a run names the ones that are not.
void ReportUndefinedConfigurationKeys() {
    for (auto const& key : misc::live_file::missing_keys())
        LOG_W << "Undefined configuration key:" << key;
}

void OnQuit(kestel::env& env) {
    if (Globals* globals = ExistingGlobals()) {
        auto& g = globals->Impl();
        WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
        // The frame statistics' last look at the world, before it goes.
        g.die_or_ski_->RecordWorldStats(idle);
        if (EntityTree const* tree = g.Session(idle).Data().entity_tree_.get())
            FrameStatsRecordEntitiesAtQuit(tree->entity_count());
        // A step already running on its own thread finishes before the globals go.
        g.asyncawait_loading_->clear_que();
        while (g.asyncawait_loading_->task_count() != 0 || g.asyncawait_loading_->busy())
            g.asyncawait_loading_->work_for(std::chrono::milliseconds(1));
    }
    Globals::Instance().Shutdown();
    DropLoadingAhead();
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

// Each step runs on the main thread inside a loading frame, after that frame's wait for the worker,
// or (kind 1) on a thread of its own while the main thread only draws the loading screen; a step that
// touches the session takes its own WorkerIdle (the wait returns at once).

// The two time points of the loading sequence: the load start (set by LoadData) and the start of the
// stage being measured. Steps never overlap, so plain values suffice.
struct load_timing_t {
    std::chrono::steady_clock::time_point load_start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point measure_start = load_start;
};

load_timing_t& LoadTiming() {
    static load_timing_t timing;
    return timing;
}

std::int64_t WholeMillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

void SetInfo(std::string_view key, std::string_view value) {
    if (kestel::env::exists())
        kestel::env::the().set_info(key, value);
}

// A measured stage: "Load Measure Start" before it, "Load Measure Stop<key>" after it, which stores
// the whole milliseconds between them under "ms_<key>".
void AddMeasureStart(aawait::asyncawait& queue) {
    queue.add("Load Measure Start",
              [](queue_adder) { LoadTiming().measure_start = std::chrono::steady_clock::now(); });
}

void AddMeasureStop(aawait::asyncawait& queue, std::string const& key) {
    queue.add("Load Measure Stop" + key, [key](queue_adder) {
        std::int64_t const ms = WholeMillisecondsSince(LoadTiming().measure_start);
        LOG_I << "ms_" + key << ms;
        SetInfo("ms_" + key, std::to_string(ms));
    });
}

void LoadLanguage(GlobalsImpl& g) {
    std::string const stored = g.Preferences(g.die_or_ski_->WaitForWorker()).GetLanguage();
    ns_loc::set_display_language(
        *g.localizator_, stored,
        stored.empty() ? kestel::apple_util::preferred_locales() : std::vector<std::string>{});
    // From here on the game's texts are looked up in the installed dictionary.
    g.text_dictionary_ = std::make_unique<TextDictionaryBinding>(*g.localizator_);
}

void InitializeCloudService() {
    if (kestel::env::exists())
        kestel::env::the().gamecenter()->initialize_gamecenter(1);
}

// The ad service starts once per process: a loading sequence run again after a reset finds it
// started.
void InitializeAd() {
    if (!kestel::env::exists())
        return;
    kestel::env& env = kestel::env::the();
    if (env.ad_handler() && !env.ad_handler()->is_init())
        env.ad_handler()->init(env);
}


// The shared meshes; a game without the pool file runs with the meshes the renderers make.
void LoadObjectPool(GlobalsImpl& g) {
    if (!ns_serialization::LoadObjectPool(g.render_loop_data_->meshes))
        LOG_W << "No object pool:" << std::string(ns_serialization::kObjectPoolFileName);
}

// One follow-up task per renderer, in list order: its GL data, then its loaded flag. A renderer whose
// load throws stays unloaded. The models come parsed ahead (load_models.h).
void LoadGameItemRenderers(GlobalsImpl& g, queue_adder adder) {
    item_renderers_t& list = g.Session(g.die_or_ski_->WaitForWorker()).Data().item_renderers_;
    for (auto& renderer : CreateGameItemRenderers())
        list.push_back(std::move(renderer));
    std::shared_ptr<ModelPrefetch> const ahead = ns_loaders::TakeModelsAhead();
    for (auto& renderer : list) {
        IGameItemRenderer* const r = renderer.get();
        adder.add("Loading renderer " + std::string(GetBaseTypeName(r->BaseType())),
                  [&g, r, ahead](queue_adder) {
                      LoadGameItemRenderer(*r, g.render_loop_data_->meshes, g.texture_pool_, ahead.get());
                  });
    }
}

// One follow-up step per handler, in list order: its GL data, then its loaded flag.
void LoadGeneralHandlersGL(GlobalsImpl& g, queue_adder adder) {
    for (auto& handler : g.general_handlers_) {
        IGeneralHandler* const h = handler.get();
        adder.add("Loading ghandler: " + h->GetName(), [&g, h](queue_adder) { LoadGeneralHandlerGL(g, *h); });
    }
}

// Once uploaded, the GL buffers hold the only copy of the meshes' vertices: nothing reads the CPU
// bytes after this, and freeing them before the scene loads lets the scene reuse that memory.
void UploadMultiVBO(GlobalsImpl& g) {
    for (gfx::MultiObjVBO& buffer : g.render_loop_data_->meshes.buffers()) {
        buffer.UploadGL();
        buffer.ReleaseClientBytes();
    }
}

void SetTitlePage(GlobalsImpl& g) {
    GameEvent page;
    page.type = EEvent::MenuPage;
    page.time = Now(g);
    page.payload.value.emplace<ns_events::menu_page_t>(ns_events::menu_page_t{.page = 9});
    g.Events(g.die_or_ski_->WaitForWorker()).PushEvent(std::move(page));
}

// Starts reading the start mountain's piste-map data in the background; the answer is not awaited.
// The map camera's limits are read and checked here, so a table that would give a degenerate
// projection fails the loading with its key named rather than the map page later.
void LoadFirstSceneInfoForMinimap(GlobalsImpl& g) {
    (void)ns_gamemenu::MinimapLimits();
    std::unique_ptr<SceneHeader> const& current =
        g.Session(g.die_or_ski_->WaitForWorker()).Data().current_scene_;
    if (current)
        (void)g.minimap_database_->get_sceneinfo(*current, ESceneBuildQuality::GQ3, EReadPolicy::NoWait);
}

void AddLoadSceneFinished(GlobalsImpl& g) {
    LOG_I << "Adding LoadSceneFinished Event";
    WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
    g.Events(idle).PushEmpty(EEvent::LoadSceneFinished, Now(g));
    g.Session(idle).ResetSessionState();
}

// Runs on the main thread: the preferences are read by every loading frame, and written only by
// the thread that owns the frame.
void StoreLoadTime(GlobalsImpl& g) {
    std::int64_t const ms = WholeMillisecondsSince(LoadTiming().load_start);
    PreferencesLocal& prefs = g.Preferences(g.die_or_ski_->WaitForWorker());
    prefs.SetString("load_time_ms", std::to_string(ms));
    std::uint32_t const starts = prefs.GetUInt("num_session_starts", 0) + 1;
    prefs.SetString("num_session_starts", std::to_string(starts));
    prefs._Save();
    SetInfo("ms_All", std::to_string(ms));
    LOG_I << "Loading finished, ms:" << ms << "session starts:" << starts;
}

// The saved game's copies as read: the local files, newest first, and the cloud copies.
using raw_saves_t = std::vector<std::vector<unsigned char>>;

void LoadSavedGameFromDisc(GlobalsImpl& g, std::shared_ptr<raw_saves_t> const& disc) {
    KESTEL_ASSERT(disc != nullptr);
    *disc = LoadSGHRawDataBlocking_Disc(*g.savedgameholder_loadinginfo_);
}

void LoadSavedGameFromCloud(GlobalsImpl& g, std::shared_ptr<raw_saves_t> const& cloud, bool first_session) {
    KESTEL_ASSERT(cloud != nullptr);
    std::shared_ptr<SavedGameHolderLoadingInfo> const info = g.savedgameholder_loadinginfo_;
    std::shared_ptr<CSPProxy> const csp = g.csp_proxy_ptr_;
    if (!kestel::env::exists() || !csp)
        return;
    auto const service = kestel::env::the().gamecenter();
    if (!service || !service->is_init())
        return;
    int const auth = service->wait_auth(5000);
    if (auth == 2) {
        LOG_W << "Timed out waiting for auth of cloud.";
        return;
    }
    if (auth == 1 && first_session) {
        service->start_auth_gui();
        return;
    }
    *cloud = LoadSGHRawDataBlocking_Cloud(*info, *csp, 20000);
}

// Cloud candidates first, then the files; a failed import with files on disc keeps them aside before
// any save can reach them.
void MergeSavedGameData(GlobalsImpl& g, std::shared_ptr<raw_saves_t> const& disc,
                        std::shared_ptr<raw_saves_t> const& cloud) {
    KESTEL_ASSERT(cloud != nullptr);
    KESTEL_ASSERT(disc != nullptr);
    using ns_savedgameutil::parsed_savedgame_data_t;
    std::vector<parsed_savedgame_data_t> candidates =
        ns_savedgameutil::rawdatas_to_parsed_datas(*cloud, std::vector(cloud->size(), EParsedDataSrc::Cloud));
    for (parsed_savedgame_data_t& c :
         ns_savedgameutil::rawdatas_to_parsed_datas(*disc, std::vector(disc->size(), EParsedDataSrc::LocalDisc)))
        candidates.push_back(std::move(c));
    if (candidates.empty())
        candidates.emplace_back();
    SavedGameHolderLoadingInfo& info = *g.savedgameholder_loadinginfo_;
    ImportParsedSavedGameDatas(g.SavedGame(g.die_or_ski_->WaitForWorker()), info, std::move(candidates));
    if (info.import_status.load() == 1 && !disc->empty())
        KeepSavedGameFilesAside();
}

// The steps of the loading sequence, in order (kind 1: own thread). Steps whose subsystem is still to
// come exist by name and do the least; the status texts and the timing keys are final.
void AddLoadingSteps(GlobalsImpl& g, aawait::asyncawait& queue) {
    queue.add_async("RandomFloats", [](queue_adder) { LoadRandomFloatSequence(); });
    AddMeasureStart(queue);
    queue.add_async("Localization", [&g](queue_adder) { ns_loc::load_dictionary_asset(*g.localizator_); });
    AddMeasureStop(queue, "Localization");
    AddMeasureStart(queue);
    queue.add("Set language", [&g](queue_adder) { LoadLanguage(g); });
    AddMeasureStop(queue, "Set language");
    AddMeasureStart(queue);
    ns_loaders::LoadFonts(queue);
    AddMeasureStop(queue, "Fonts");
    AddMeasureStart(queue);
    RenderSwitches const& switches = g.Session(g.die_or_ski_->WaitForWorker()).Data().render_switches_;
    ns_loaders::LoadShaders(queue, 3,
                            gfx::BuildShaderCatalogue(std::uint8_t{3}, GenericPostProcessBase(switches)));
    AddMeasureStop(queue, "Shaders");
    AddMeasureStart(queue);
    queue.add("Initialize Cloud Service", [](queue_adder) { InitializeCloudService(); });
    AddMeasureStop(queue, "initialize_cloud_service");
    AddMeasureStart(queue);
    queue.add("Initialize Ad", [](queue_adder) { InitializeAd(); });
    AddMeasureStop(queue, "init_admob");
    AddMeasureStart(queue);
    ns_loaders::LoadTextures(queue, g.texture_pool_);
    AddMeasureStop(queue, "Textures");
    AddMeasureStart(queue);
    queue.add_async("Initialize CSPDataHolder", [&g](queue_adder) { init_csp_data_holder(*g.csp_data_holder_); });
    AddMeasureStop(queue, "CSPData");
    auto const start_scene = MakeStartScene();
    queue.add("Load SceneHeaders", [&g, start_scene](queue_adder) { LoadSceneHeadersStep(g, *start_scene); });
    AddMeasureStart(queue);
    queue.add_async("Loading Objectpool", [&g](queue_adder) { LoadObjectPool(g); });
    AddMeasureStop(queue, "ObjectPool");
    AddMeasureStart(queue);
    queue.add("Loading game item renderers", [&g](queue_adder adder) { LoadGameItemRenderers(g, adder); });
    AddMeasureStop(queue, "GameItemRenderers");
    AddMeasureStart(queue);
    queue.add_async("Initializing general handlers",
                    [&g](queue_adder) { CreateGeneralHandlers(g.general_handlers_); });
    AddMeasureStop(queue, "InitGeneralHandlers");
    AddMeasureStart(queue);
    queue.add("Loading general handlers GL", [&g](queue_adder adder) { LoadGeneralHandlersGL(g, adder); });
    AddMeasureStop(queue, "LoadExtraRenderers");
    AddMeasureStart(queue);
    queue.add("Uploading multivbo GL", [&g](queue_adder) { UploadMultiVBO(g); });
    AddMeasureStop(queue, "UploadMultiVBO");
    AddMeasureStart(queue);
    queue.add_async("Loading scene",
                    [&g, start_scene](queue_adder adder) { LoadStartSceneStep(g, start_scene, adder); });
    AddMeasureStop(queue, "LoadScene");
    AddMeasureStart(queue);
    queue.add("Uploading skimarks", [&g](queue_adder) { UploadSkimarksStep(g); });
    AddMeasureStop(queue, "UploadSkimarks");
    queue.add("Disabling checks", [](queue_adder) {});
    queue.add("Setting states", [&g](queue_adder) { SetTitlePage(g); });
    queue.add("Flush GL", [&g](queue_adder) { FlushSceneGLStep(g); });
    queue.add_async("Load first sceneinfo for minimap",
                    [&g](queue_adder) { LoadFirstSceneInfoForMinimap(g); });
    auto const disc = std::make_shared<raw_saves_t>();
    auto const cloud = std::make_shared<raw_saves_t>();
    queue.add_async("Loading saved game from disc", [&g, disc](queue_adder) { LoadSavedGameFromDisc(g, disc); });
    queue.add_async("Loading saved game from cloud", [&g, cloud, first_session = g.game_data_.first_session_](
                                                         queue_adder) { LoadSavedGameFromCloud(g, cloud, first_session); });
    queue.add_async("Merging saved game data", [&g, disc, cloud](queue_adder) { MergeSavedGameData(g, disc, cloud); });
    queue.add_async("Inserting inventory items", [&g](queue_adder) {
        InsertStartingInventory(g.SavedGame(g.die_or_ski_->WaitForWorker()));
    });
    queue.add("Adding LoadSceneFinished Event", [&g](queue_adder) { AddLoadSceneFinished(g); });
    queue.add("Store load time", [&g](queue_adder) { StoreLoadTime(g); });
}

}  // namespace

void LoadData(GlobalsImpl& g, WorkerIdle const& idle) {
    if (!gl::GLGlobalState::is_constructed())
        gl::GLGlobalState::construct();
    // The shipped GLSL sources are scrambled; set before any loading thread reads a source.
    gl::GLShaderFetcher::EnsureCache();
    gl::GLShaderFetcher::scrambled_sources = true;
    (void)kestel::assets::portable_get_all_vpaths_in_assets();
    if (kestel::env::exists())
        g.game_data_.target_sizes_ = ComputeRenderTargetSizes(kestel::env::the(), g.Preferences(idle));
    LoadTiming().load_start = std::chrono::steady_clock::now();
    g.game_data_.first_session_ = g.Preferences(idle).GetUInt("num_session_starts", 0) == 0;
    if (auto const& limits = gl::GLGlobalState::instance().hardware_limits())
        SetInfo("max_tex_size", std::to_string(limits->max_texture_size));
    SetInfo("KESTEL_DEBUG", "0");
    g.render_loop_data_->LoadGL();
    GameEvent load_scene;
    MakeEventLoadScene(load_scene, 0, 1, std::nullopt, Now(g));
    g.Events(idle).PushEvent(std::move(load_scene));
    g.Events(idle).PushEmpty(EEvent::MenuOpened, Now(g));
    g.game_data_.loading_flag_ = 1;
    g.game_data_.input_scheme_ = 1;
    AddLoadingSteps(g, *g.asyncawait_loading_);
}

void LoadData() {
    Globals& globals = Globals::Instance();
    if (!globals.IsInitialized())
        globals.Recreate();
    GlobalsImpl& g = globals.Impl();
    LoadData(g, g.die_or_ski_->WaitForWorker());
}

void BuildAheadOfWindow() {
    (void)Globals::Instance();
    BuildRandomTables();
    PrefetchRandomFloatTable();
}

void SetupZUVKestelGame(kestel::env& env) {
    KeepFreedMemoryForReuse();
    env.drop_files_cb() = [](std::vector<std::string> const& files) { OnDroppedFiles(files); };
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

IGeneralHandler_LoadParams HandlerLoadParams(GlobalsImpl& g, WorkerIdle const& idle) {
    return {.texture_pool = g.texture_pool_,
            .mesh_caches = g.render_loop_data_->meshes,
            .render_loop_data = *g.render_loop_data_,
            .preferences = g.Preferences(idle),
            .saved_game = g.SavedGame(idle),
            .immortal = g.Session(idle),
            .minimap_database = *g.minimap_database_};
}

void LoadGeneralHandlerGL(GlobalsImpl& g, IGeneralHandler& handler) {
    WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
    IGeneralHandler_LoadParams params = HandlerLoadParams(g, idle);
    handler.impl_load_gl(params);
    handler.gl_loaded_ = 1;
}

}  // namespace game
