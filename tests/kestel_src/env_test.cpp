/*
 * Exercises the process-wide kestel::env through a fixture that creates the instance before a test
 * and destroys it afterwards if it still exists. The tests drive the quit callback, the error and
 * info stores and the main-thread job queue through env_, which must not be used once a test has
 * called destroy() itself. A LogCapture is constructed before the action whose lines a test wants
 * to see.
 */
#include "kestel_src/env.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/test_support.h"

namespace {

class Env : public ::testing::Test {
protected:
    void SetUp() override { env_ = &kestel::env::create_if_missing(); }
    void TearDown() override {
        // The guard lets a test destroy the instance itself, as the one about dropped jobs does.
        if (kestel::env::exists()) kestel::env::destroy();
    }
    kestel::env* env_ = nullptr;
};

TEST_F(Env, OnQuitRunsTheQuitCallbackOnce) {
    int calls = 0;
    env_->quit_cb() = [&](kestel::env&) { ++calls; };
    env_->on_quit();
    env_->on_quit();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(env_->quit_done());
}

TEST_F(Env, OnQuitWithAnEmptySlotStillCountsAsDone) {
    env_->on_quit();
    EXPECT_TRUE(env_->quit_done());
}

TEST_F(Env, OnQuitSwallowsWhatTheCallbackThrows) {
    test::LogCapture log;
    // An int is not a std::exception and has no what() text, hence the "empty exception" line.
    env_->quit_cb() = [](kestel::env&) { throw 42; };
    EXPECT_NO_THROW(env_->on_quit());
    EXPECT_EQ(log.lines_with("(E) on_quit() empty exception").size(), 1u);
}

TEST_F(Env, ErrorMessagesAreLoggedAndKeptInOrderFromAnyThread) {
    test::LogCapture log;
    env_->error_msgs_add("first");
    // Joining before the read fixes the order: "second" is certain to follow "first".
    std::thread([&] { env_->error_msgs_add("second"); }).join();
    EXPECT_EQ(env_->get_error_msgs(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(env_->error_msgs_changes(), 2u);
    EXPECT_EQ(log.lines_with("(E) first").size(), 1u);
}

TEST_F(Env, InfoValuesAreOverwrittenByKey) {
    env_->set_info("Build#", "old");
    env_->set_info("Build#", "new");
    env_->set_info_int("max_tex_size", 16384);
    auto const info = env_->get_info();
    EXPECT_EQ(info.at("Build#"), "new");
    EXPECT_EQ(info.at("max_tex_size"), "16384");
}

TEST_F(Env, MainThreadJobsAreTakenWholeInOrder) {
    std::vector<int> ran;
    env_->add_main_thread_job([&](kestel::env&) { ran.push_back(1); });
    env_->add_main_thread_job([&](kestel::env&) { ran.push_back(2); });
    auto jobs = env_->take_main_thread_jobs();
    // The first take empties the queue even though no job has run yet; the jobs run only when the
    // loop below calls them.
    EXPECT_TRUE(env_->take_main_thread_jobs().empty());
    for (auto& job : jobs) job(*env_);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(Env, DestroyingTheEnvDropsQueuedJobsUnrun) {
    test::LogCapture log;
    bool ran = false;
    env_->add_main_thread_job([&](kestel::env&) { ran = true; });
    kestel::env::destroy();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(kestel::env::exists());
    auto const text = log.text();
    EXPECT_LT(text.find("(i) Killing kestel::env..."), text.find("(i) Killed kestel::env!"));
}

}  // namespace
