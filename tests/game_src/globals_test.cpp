/*
 * Checks the process-wide game globals, partly at compile time and partly by running them. The
 * static assertions hold that session state cannot be reached without the token a wait for the
 * worker returns, and that the worker's own context names no render members. The tests then take
 * the singleton through shutdown, recreation and its main-thread tasks, with the log as the record
 * of what happened. They share that singleton: the first needs it initialized already, the next
 * two recreate it if necessary and leave it shut down, and the last builds a GlobalsImpl of its
 * own.
 */
#include "game_src/globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <type_traits>
#include <utility>

#include "game_src/die_or_ski.h"
#include "game_src/loading/loading_screen.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_holder.h"
#include "kestel_src/env.h"
#include "support/test_support.h"

namespace {

// Only a wait for the worker makes a WorkerIdle, and one cannot be kept beyond its scope.
static_assert(!std::is_default_constructible_v<game::WorkerIdle>);
static_assert(!std::is_copy_constructible_v<game::WorkerIdle>);
static_assert(!std::is_move_constructible_v<game::WorkerIdle>);
// The exact type matters: if the wait returned a reference, decltype would name a reference type
// and this would fail.
static_assert(std::is_same_v<decltype(std::declval<game::DieOrSki&>().WaitForWorker()), game::WorkerIdle>);
// The worker-owned state has no way in without one: the members are private and every accessor
// takes the token.
template <typename G>
concept ReachesSessionWithoutToken =
    requires(G& g) { g.misc_immortal_data_; } || requires(G& g) { g.preferences_local_; } ||
    requires(G& g) { g.saved_game_holder_; } || requires(G& g) { g.Session(); } ||
    requires(G& g) { g.Events(); } || requires(G& g) { g.Preferences(); } ||
    requires(G& g) { g.SavedGame(); };
// Access is checked during substitution, so a private member makes the concept false instead of
// stopping the build. That works only because G is a template parameter.
static_assert(!ReachesSessionWithoutToken<game::GlobalsImpl>);
struct OpenGlobals {
    int misc_immortal_data_;
};
static_assert(ReachesSessionWithoutToken<OpenGlobals>);  // the check sees what it looks for
// The other half of the rule: a const reference to the token is enough for all four accessors.
static_assert(requires(game::GlobalsImpl& g, game::WorkerIdle const& idle) {
    g.Session(idle);
    g.Events(idle);
    g.Preferences(idle);
    g.SavedGame(idle);
});
// The worker's context is the session side only: no loading screen, GL textures or render data.
template <typename T>
concept HoldsRenderSide =
    requires(T& t) { t.loading_screen_renderer_; } || requires(T& t) { t.render_thread_data_; } ||
    requires(T& t) { t.scene_textures_; } || requires(T& t) { t.texture_pool_; };
// The concept goes by member names, so renaming a render member means renaming it there too.
static_assert(!HoldsRenderSide<game::UpdateContext>);
static_assert(!HoldsRenderSide<game::immortal_data_t>);
static_assert(HoldsRenderSide<game::GlobalsImpl>);  // the check sees what it looks for

TEST(Globals, ShutdownSavesThenTearsDownStepByStep) {
    game::Globals& globals = game::Globals::Instance();
    ASSERT_TRUE(globals.IsInitialized());
    game::GlobalsImpl& g = globals.Impl();
    // The pending important change is what makes the shutdown write a save. The temporary token
    // lives until the end of this statement, so it covers the NoteChange call.
    g.SavedGame(g.die_or_ski_->WaitForWorker()).NoteChange(true);

    test::LogCapture log;
    globals.Shutdown();
    EXPECT_FALSE(globals.IsInitialized());
    std::vector<std::string> const expected = {
        // The important change is written, and stored, before anything is torn down.
        "Saving game local and cloud...",
        "Saved game stored, progress",
        "Killing Globals...",
        "Killing asyncawait_loading_.clear_que",
        "Killing asyncawait_loading_.work_for",
        "Killing die_or_ski_",
        "Killing csp_proxy_ptr_",
        "Killing general_handlers_",
        "Killing minimap_database_",
        "Killing savedgameholder_loadinginfo_",
        "Killing preferences_local_",
        "Killing loading_screen_renderer_",
    };
    std::string const text = log.text();
    // Each search resumes just past the previous match, so the lines must come in this order,
    // though others may stand between them.
    std::size_t from = 0;
    for (auto const& line : expected) {
        std::size_t const at = text.find(line, from);
        // Has to stop the test: npos plus a line's length wraps round, so a missing 19-character
        // line would restart the search at offset 18.
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << text;
        from = at + line.size();
    }
    EXPECT_EQ(text.find("(E)"), std::string::npos) << text;
    EXPECT_TRUE(log.lines_with("Saving progress").empty()) << text;

    globals.Shutdown();  // nothing left to shut down
    globals.Recreate();  // what the next draw does
    EXPECT_TRUE(globals.IsInitialized());
    EXPECT_FALSE(globals.Impl().die_or_ski_->Started());  // it will load again
}

TEST(Globals, ShutdownWithoutChangesSavesNothing) {
    game::Globals& globals = game::Globals::Instance();
    if (!globals.IsInitialized())
        globals.Recreate();
    test::LogCapture log;
    globals.Shutdown();
    EXPECT_TRUE(log.lines_with("Saving progress").empty());
    EXPECT_TRUE(log.lines_with("Progress not saved").empty());
    EXPECT_TRUE(log.lines_with("Saving game").empty()) << log.text();
    // Proves that the shutdown really ran; the checks for absent lines would also pass if it had
    // done nothing.
    EXPECT_FALSE(log.lines_with("Killing loading_screen_renderer_").empty());
}

TEST(Globals, MainThreadTasksRunInOrderWithTheHolder) {
    game::Globals& globals = game::Globals::Instance();
    if (!globals.IsInitialized())
        globals.Recreate();
    std::vector<int> order;
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i)
            globals.PostToMainThread([&order, i](game::Globals& g, kestel::env&) {
                EXPECT_TRUE(g.IsInitialized());
                order.push_back(i);
            });
    });
    // After the join all three posts are complete, so the count below is exact, and it shows that
    // posting runs nothing by itself.
    poster.join();
    EXPECT_EQ(globals.Impl().main_thread_tasks_.pending.load(), 3u);
    globals.RunMainThreadTasks(kestel::env::create_if_missing());
    kestel::env::destroy();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(globals.Impl().main_thread_tasks_.pending.load(), 0u);
    globals.Shutdown();
}

TEST(Globals, NewGlobalsExpectLoadingToTakeTheStoredTimeButAtLeastTwoSeconds) {
    game::GlobalsImpl g;
    game::WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
    float const stored = g.Preferences(idle).GetFloat("load_time_ms");
    // For example, a stored 3500 is expected as 3500, while a stored 800 is raised to 2000.
    EXPECT_EQ(g.loading_screen_renderer_->ExpectedMs(), std::max(stored, 2000.0f));
    EXPECT_EQ(g.game_data_.camera_base_distance_, 37.0f);
    EXPECT_EQ(g.game_data_.camera_distance_, game::ECameraDistance::Normal);
    EXPECT_EQ(g.frame_clock_.frame_count_, 1u);  // ticked once at construction
    EXPECT_NE(g.game_data_.ad_state_, nullptr);
    EXPECT_EQ(g.game_data_.ad_state_, g.game_data_.ad_state_shared_);
    EXPECT_TRUE(g.Preferences(idle).IsLoaded());
}

}  // namespace
