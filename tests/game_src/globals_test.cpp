#include "game_src/globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "game_src/die_or_ski.h"
#include "game_src/loading_screen.h"
#include "game_src/preferences_local.h"
#include "game_src/saved_game_holder.h"
#include "kestel_src/env.h"
#include "support/test_support.h"

namespace {

TEST(Globals, ShutdownSavesThenTearsDownStepByStep) {
    game::Globals& globals = game::Globals::Instance();
    ASSERT_TRUE(globals.IsInitialized());
    globals.Impl().saved_game_holder_->NoteChange(true);

    test::LogCapture log;
    globals.Shutdown();
    EXPECT_FALSE(globals.IsInitialized());
    std::vector<std::string> const expected = {
        "Saving progress locally and to the cloud",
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
    std::size_t from = 0;
    for (auto const& line : expected) {
        std::size_t const at = text.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << text;
        from = at + line.size();
    }
    EXPECT_EQ(text.find("(E)"), std::string::npos) << text;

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
    float const stored = g.preferences_local_->GetFloat("load_time_ms");
    EXPECT_EQ(g.loading_screen_renderer_->ExpectedMs(), std::max(stored, 2000.0f));
    EXPECT_EQ(g.game_data_.camera_base_distance_, 37.0f);
    EXPECT_EQ(g.game_data_.camera_distance_, game::ECameraDistance::Normal);
    EXPECT_EQ(g.frame_clock_.frame_count_, 1u);  // ticked once at construction
    EXPECT_NE(g.game_data_.ad_state_, nullptr);
    EXPECT_EQ(g.game_data_.ad_state_, g.game_data_.ad_state_shared_);
    EXPECT_TRUE(g.preferences_local_->IsLoaded());
}

}  // namespace
