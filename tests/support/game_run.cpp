/*
 * Runs the whole game inside a test and takes it down again in a fixed order. The env comes up
 * first and the globals are built over it; teardown goes the other way. Each frame advances the
 * platform clock before the frame driver draws. The loading helpers run such frames, or work the
 * loading queue directly, until it is empty. The env and the host options are shared state, so
 * only one environment may be alive at a time.
 */
#include "support/game_run.h"

#include <utility>

#include "game_src/die_or_ski.h"
#include "game_src/events/event_history.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_pool.h"
#include "game_src/globals.h"
#include "game_src/loading/load_game.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/saves/preferences_local.h"
#include "kestel_src/host_options.h"
#include "support/gl_state.h"
#include "aawait_src/asyncawait.h"

namespace test {

GameEnv::GameEnv(game_env_options_t options) {
    ResetGLForNewContext();
    kestel::host_options().fixed_step_ns = options.fixed_step_ns;
    env_ = &kestel::env::create_if_missing();
    env_->framebuffer_size() = {options.width, options.height};
    env_->active() = true;
    if (options.present)
        env_->set_present_callback(std::move(options.present));
    else
        env_->set_present_callback([](kestel::env&) { return true; });
}

GameEnv::~GameEnv() {
    kestel::env::destroy();
    TearDownGLState();
    // Puts every host option back to its default, not to the value it had before this env.
    kestel::host_options() = {};
}

ProcessGame::ProcessGame(game_env_options_t options) : env_(std::move(options)) {
    game::SetupZUVKestelGame(env_.env());
    game::Globals& globals = game::Globals::Instance();
    // The globals are one shared instance, so they are rebuilt only when none are live.
    if (!globals.IsInitialized())
        globals.Recreate();
}

ProcessGame::~ProcessGame() {
    game::Globals::Instance().Shutdown();
}

game::GlobalsImpl& ProcessGame::g() {
    return game::Globals::Instance().Impl();
}

void RunFrame(game::GlobalsImpl& g, kestel::edraw_info info) {
    kestel::advance_frame_time();
    g.die_or_ski_->doDraw(info);
}

::testing::AssertionResult FinishLoadingInFrames(game::GlobalsImpl& g, std::chrono::seconds limit) {
    aawait::asyncawait& loading = *g.asyncawait_loading_;
    RunFrame(g);
    auto const give_up = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < give_up) {
        if (loading.task_count() != 0) {
            RunFrame(g);
            continue;
        }
        // The load time is written on a thread of its own; its log line would race with a capture.
        g.Preferences(g.die_or_ski_->WaitForWorker()).WaitForWrites();
        RunFrame(g);
        if (loading.task_count() == 0)
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "loading did not finish within " << limit.count() << " s ("
                                         << loading.task_count() << " steps left)";
}

::testing::AssertionResult FinishLoadingSteps(game::GlobalsImpl& g, std::chrono::seconds limit) {
    RunFrame(g);
    // The loading frame every start draws first (without it the interface icons drew as black
    // boxes). The steps its 100 ms reach stamp nothing with the game time: the mountain is
    // installed long after.
    RunFrame(g);
    aawait::asyncawait& loading = *g.asyncawait_loading_;
    auto const give_up = std::chrono::steady_clock::now() + limit;
    // Working in 100 ms slices lets the loop look at the error and the limit in between. busy()
    // keeps it going even when the count is already 0.
    while ((loading.task_count() != 0 || loading.busy()) && !loading.has_error() &&
           std::chrono::steady_clock::now() < give_up)
        loading.work_for(std::chrono::milliseconds(100));
    // Tested before the count, because an error can end the loop with steps left, and its message
    // says more than a timeout.
    if (loading.has_error())
        return ::testing::AssertionFailure() << loading.error_message();
    if (loading.task_count() != 0)
        return ::testing::AssertionFailure() << "loading did not finish within " << limit.count() << " s ("
                                             << loading.task_count() << " steps left)";
    // The load time is written on a thread of its own; its log line would race with a capture.
    g.Preferences(g.die_or_ski_->WaitForWorker()).WaitForWrites();
    RunFrame(g);
    // FinishLoadingInFrames would go on running frames here; this one fails instead, because extra
    // frames would move the game clock and spoil the repeatable start.
    if (loading.task_count() != 0)
        return ::testing::AssertionFailure() << "the game frame queued a loading step";
    return ::testing::AssertionSuccess();
}

namespace {

std::optional<ScopedPrefFolder> PrefFolder(game_fixture_options_t const& options) {
    return options.prefs_name.empty()
               ? std::optional<ScopedPrefFolder>()
               : std::optional<ScopedPrefFolder>(std::in_place, options.prefs_name, options.preferences);
}

}  // namespace

// Members are built in declaration order, folder then context, and options.env is moved only in
// the body, after its width and height have been read. Exactly one of env_ and process_ gets a
// value.
GameFixture::GameFixture(game_fixture_options_t options)
    : prefs_(PrefFolder(options)), gl_(options.env.width, options.env.height) {
    if (options.own_globals) {
        env_.emplace(std::move(options.env));
        own_ = std::make_unique<game::GlobalsImpl>();
    } else {
        process_.emplace(std::move(options.env));
    }
}

// Globals go before the env they run on; gl_ and prefs_ follow after the body, so the context
// still exists during this teardown.
GameFixture::~GameFixture() {
    own_.reset();
    process_.reset();
    env_.reset();
}

// Needs live globals: after DestroyGlobals() both own_ and process_ are empty, so g() and whatever
// goes through it must wait for RecreateGlobals().
game::GlobalsImpl& GameFixture::g() {
    return own_ ? *own_ : process_->g();
}

game::DieOrSki& GameFixture::driver() {
    return *g().die_or_ski_;
}

kestel::env& GameFixture::env() {
    return env_ ? env_->env() : process_->env();
}

game::immortal_data_t& GameFixture::immortal() {
    return g().Session(driver().WaitForWorker()).Data();
}

game::EventHistory& GameFixture::history() {
    return g().Events(driver().WaitForWorker());
}

float GameFixture::now() {
    return g().frame_clock_.game_time_f_;
}

void GameFixture::Frames(int n) {
    for (int i = 0; i < n; ++i)
        Frame();
}

void GameFixture::InsertEntitiesAndRun(std::vector<game::pending_entity_t> pending, int frames) {
    immortal().entity_tree_->InsertEntities(pending);
    Frames(frames);
    driver().WaitForWorker();
}

GameFixture::ready_frame_t::ready_frame_t(game::FramePool& pool, std::unique_ptr<game::FrameInfo> frame)
    : pool_(pool), frame_(std::move(frame)) {}

GameFixture::ready_frame_t::~ready_frame_t() {
    GiveBack();
}

void GameFixture::ready_frame_t::GiveBack() {
    // Once the frame is handed over, frame_ is empty, so the destructor does not push it twice; a
    // null frame never reaches the pool.
    if (frame_ != nullptr)
        pool_.PushReady(std::move(frame_));
}

GameFixture::ready_frame_t GameFixture::TakeNewestFrame() {
    game::FramePool& pool = driver().Frames();
    // The braces build the result directly in the caller's place, which the deleted copy
    // constructor requires. If the pool yields a null frame, the result tests false.
    return {pool, pool.TakeNewestReady()};
}

void GameFixture::AppendHandler(std::unique_ptr<ScriptedHandler> handler) {
    driver().WaitForWorker();
    // The list takes ownership, but the handler stays at the same heap address, so the reference
    // AddHandler returns holds while the list keeps it.
    g().general_handlers_.push_back(std::move(handler));
}

void GameFixture::RecreateGlobals() {
    own_ = std::make_unique<game::GlobalsImpl>();
}

void GameFixture::DestroyGlobals() {
    own_.reset();
}

}  // namespace test
