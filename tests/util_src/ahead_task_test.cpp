#include "util_src/ahead_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

std::thread refuse_to_start(std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "no threads");
}

TEST(AheadTask, WorkRunsOnItsOwnThreadWhileTheOwnerGoesOn) {
    std::atomic<bool> owner_went_on{false};
    std::thread::id worked_on;
    bool saw_owner = false;
    util::ahead_task task([&] {
        worked_on = std::this_thread::get_id();
        // The owner reaches its own step while the work still runs: the two overlap. Work run inside
        // the constructor would give up waiting and fail the test rather than hang it.
        auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!owner_went_on.load() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
        saw_owner = owner_went_on.load();
    });
    owner_went_on.store(true);
    task.join();
    EXPECT_TRUE(saw_owner);
    EXPECT_NE(worked_on, std::this_thread::get_id());
}

TEST(AheadTask, WhatTheWorkThrowsReachesJoinOnce) {
    util::ahead_task task([] { throw std::runtime_error("table file unreadable"); });
    try {
        task.join();
        FAIL() << "join returned";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "table file unreadable");
    }
    EXPECT_NO_THROW(task.join());
}

// No thread to be had: the work waits for join and runs there, on the owner, failures included.
TEST(AheadTask, WithoutAThreadTheWorkRunsInJoinOnTheOwner) {
    struct Case {
        char const* what;
        bool throws;
    };
    for (Case const c : {Case{"succeeds", false}, Case{"throws", true}}) {
        bool ran = false;
        std::thread::id ran_on;
        util::ahead_task task(
            [&] {
                ran = true;
                ran_on = std::this_thread::get_id();
                if (c.throws)
                    throw std::runtime_error("failed");
            },
            &refuse_to_start);
        EXPECT_FALSE(ran) << c.what;
        if (c.throws)
            EXPECT_THROW(task.join(), std::runtime_error) << c.what;
        else
            EXPECT_NO_THROW(task.join()) << c.what;
        EXPECT_TRUE(ran) << c.what;
        EXPECT_EQ(ran_on, std::this_thread::get_id()) << c.what;
    }
}

// An owner that leaves early (an error return) still waits for the work, whose failure stays inside.
TEST(AheadTask, AnUnjoinedTaskIsWaitedForOnDestruction) {
    std::atomic<bool> finished{false};
    {
        util::ahead_task task([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            finished.store(true);
            throw std::runtime_error("dropped");
        });
    }
    EXPECT_TRUE(finished.load());
}

}  // namespace
