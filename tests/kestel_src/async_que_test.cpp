#include "kestel_src/async_que.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <vector>

#include "kestel_src/detail/async_que_impl.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;

// Records which tasks ran, in order. Tasks run one at a time, and the test reads it only after a
// wait, clear or destructor has returned.
struct run_log {
    std::mutex mutex;
    std::vector<int> ran;
    void add(int id) {
        std::lock_guard lock(mutex);
        ran.push_back(id);
    }
};

// A task that blocks until the test opens the gate; `started` is ready once it runs.
struct gate {
    std::promise<void> started;
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();

    std::function<void()> task(run_log& log, int id) {
        return [this, &log, id] {
            started.set_value();
            opened.wait();
            log.add(id);
        };
    }
};

// Waits without a deadline until `flag` is set; used to know the queue has reached a state before
// the test lets the blocked task go.
void await_flag(std::atomic<bool> const& flag) {
    while (!flag.load())
        std::this_thread::sleep_for(1ms);
}

TEST(AsyncQue, RunsTasksInOrderOneAtATime) {
    run_log log;
    std::atomic<int> inside{0};
    std::atomic<int> most_inside{0};
    {
        kestel::async_que que;
        for (int id = 0; id < 5; ++id) {
            que.add([&, id] {
                int const now = ++inside;
                if (now > most_inside)
                    most_inside = now;
                std::this_thread::sleep_for(2ms);  // room for an overlap to show; never asserted on
                log.add(id);
                --inside;
            });
        }
        que.wait();
        EXPECT_EQ(log.ran, (std::vector{0, 1, 2, 3, 4}));
        EXPECT_EQ(most_inside.load(), 1);
        EXPECT_EQ(que.impl().running_.load(), 0);
    }
}

TEST(AsyncQue, StoresTheFirstStandardExceptionAsAPlainOne) {
    test::LogCapture capture;
    kestel::async_que que;
    que.add([] { throw std::runtime_error("disk full"); });
    que.wait();
    EXPECT_EQ(capture.lines_with("Exception disk full").size(), 1u);
    EXPECT_EQ(capture.lines_with("Exception in async_que").size(), 1u);

    try {
        que.rethrow_stored_exception();
        ADD_FAILURE() << "nothing rethrown";
    } catch (std::exception const& e) {
        EXPECT_EQ(typeid(e), typeid(std::exception)) << "the task's own type is not kept";
    }
    EXPECT_NO_THROW(que.rethrow_stored_exception());
    que.wait();
    EXPECT_EQ(capture.lines_with("Exception in async_que").size(), 1u) << "reported once";
}

TEST(AsyncQue, KeepsOnlyTheFirstOfTwoExceptions) {
    test::LogCapture capture;
    kestel::async_que que;
    que.add([] { throw std::runtime_error("first"); });
    que.add([] { throw 7; });
    que.wait();
    EXPECT_EQ(capture.lines_with("Exception first").size(), 1u);
    EXPECT_EQ(capture.lines_with("Exception ...").size(), 1u);
    EXPECT_EQ(capture.lines_with("Exception in async_que").size(), 1u);
    EXPECT_THROW(que.rethrow_stored_exception(), std::exception);
    EXPECT_NO_THROW(que.rethrow_stored_exception());

    // Once taken, the next failure is stored again; a non-standard one as it was thrown.
    que.add([] { throw 42; });
    que.wait();
    try {
        que.rethrow_stored_exception();
        ADD_FAILURE() << "nothing rethrown";
    } catch (int v) {
        EXPECT_EQ(v, 42);
    }
}

// Idle means nothing queued and nothing running: a task waiting behind a running one counts.
TEST(AsyncQue, IsIdleOnlyWithoutQueuedOrRunningTasks) {
    run_log log;
    gate g;
    kestel::async_que que;
    EXPECT_TRUE(que.idle());
    que.add(g.task(log, 1));
    que.add([&] { log.add(2); });
    g.started.get_future().wait();
    EXPECT_FALSE(que.idle());
    g.open.set_value();
    que.wait();
    EXPECT_TRUE(que.idle());
    EXPECT_EQ(log.ran, (std::vector{1, 2}));
}

TEST(AsyncQue, ClearDropsQueuedTasksAndLetsTheRunningOneFinish) {
    run_log log;
    gate g;
    kestel::async_que que;
    que.add(g.task(log, 1));
    que.add([&] { log.add(2); });
    que.add([&] { log.add(3); });
    g.started.get_future().wait();

    std::thread release([&] {
        await_flag(que.impl().discard_);
        g.open.set_value();
    });
    que.clear();
    release.join();
    EXPECT_EQ(log.ran, (std::vector{1}));
    EXPECT_TRUE(que.impl().tasks_.empty());
    EXPECT_EQ(que.impl().running_.load(), 0);
    que.wait();

    que.add([&] { log.add(4); });
    que.wait();
    EXPECT_EQ(log.ran, (std::vector{1, 4})) << "usable again after clear";
}

TEST(AsyncQue, DestructorDropsQueuedTasksWithoutWarnings) {
    test::LogCapture capture;
    run_log log;
    gate g;
    auto que = std::make_unique<kestel::async_que>();
    que->add(g.task(log, 1));
    que->add([&] { log.add(2); });
    que->add([&] { log.add(3); });
    g.started.get_future().wait();

    // The blocked task's thread holds a share of the state, so `impl` stays valid until the gate opens.
    auto& impl = que->impl();
    std::thread release([&] {
        await_flag(impl.stop_);
        g.open.set_value();
    });
    que.reset();
    release.join();
    EXPECT_EQ(log.ran, (std::vector{1}));
    EXPECT_TRUE(capture.lines_with("Exception").empty());
}

TEST(AsyncQue, EmptyFunctionIsIgnored) {
    kestel::async_que que;
    que.add(std::function<void()>{});
    EXPECT_EQ(que.impl().running_.load(), 0);
    EXPECT_TRUE(que.impl().tasks_.empty());
    EXPECT_TRUE(que.impl().futures_.empty());
    que.wait();
}

TEST(AsyncQue, ThreadStartFailureDropsOnlyThatTaskAndQueueStaysUsable) {
    run_log log;
    kestel::async_que que;
    gate g;  // declared after the queue: an early return opens it (broken promise) before the queue waits
    que.add(g.task(log, 1));
    que.add([&] { log.add(2); });

    que.impl().fail_next_thread_start_ = true;
    try {
        que.add([&] { log.add(3); });
        ADD_FAILURE() << "add did not throw";
    } catch (std::system_error const& e) {
        EXPECT_NE(std::string(e.what()).find("thread constructor failed"), std::string::npos) << e.what();
    }
    ASSERT_EQ(que.impl().running_.load(), 2) << "the failed task is not counted";

    g.open.set_value();
    que.wait();  // would never return if the failed task were still counted
    EXPECT_EQ(log.ran, (std::vector{1, 2}));
    EXPECT_TRUE(que.impl().tasks_.empty());

    que.add([&] { log.add(4); });
    que.wait();
    EXPECT_EQ(log.ran, (std::vector{1, 2, 4}));
}

}  // namespace
