/*
 * Tests a worker that runs batches of jobs on its own thread, and the move-only task type that
 * holds a job. The caller pushes tasks, starts the batch and then waits; waiting also hands over
 * an exception a job has thrown. Plain variables can be shared with the jobs because the caller
 * touches them only before the start or after the wait. Where log lines are checked, the log
 * capture is created before the worker and so outlives it.
 */
#include "util_src/worker_thread.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

using namespace std::chrono_literals;
using task_t = util::worker_thread::task_t;

// Waiting comes before pushing in each round, since tasks may not be added while the last batch
// still runs; in the first round there is nothing to wait for. The frame number is captured by
// value because the job may run after the loop has moved on.
TEST(WorkerThread, RunsEachFramesJobsInOrderOnItsOwnThread) {
    util::worker_thread worker;
    std::vector<int> order;
    std::thread::id job_thread;
    for (int frame = 0; frame < 3; ++frame) {
        worker.wait();
        worker.push_task([&order, frame] { order.push_back(frame * 10 + 1); });
        worker.push_task([&order, &job_thread, frame] {
            order.push_back(frame * 10 + 2);
            job_thread = std::this_thread::get_id();
        });
        worker.start_batch();
    }
    worker.wait();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 11, 12, 21, 22}));
    EXPECT_NE(job_thread, std::this_thread::get_id());
}

TEST(WorkerThread, WaitWithoutABatchReturnsAndThrowsNothing) {
    util::worker_thread worker;
    EXPECT_NO_THROW(worker.wait());
    EXPECT_NO_THROW(worker.wait());
}

// The second job throws, so the third is skipped and only 1 is recorded. The failure is logged
// once where it is caught and once where it is rethrown, and a second wait finds nothing. The next
// batch adds 4 and not 3, which shows that the skipped job was not carried over.
TEST(WorkerThread, AFailingJobEndsItsBatchAndIsRethrownOnce) {
    test::LogCapture capture;
    util::worker_thread worker;
    std::vector<int> ran;
    worker.push_task([&ran] { ran.push_back(1); });
    worker.push_task([] { throw std::runtime_error("boom"); });
    worker.push_task([&ran] { ran.push_back(3); });
    worker.start_batch();

    try {
        worker.wait();
        ADD_FAILURE() << "wait did not rethrow";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "boom");
    }
    EXPECT_EQ(ran, (std::vector<int>{1}));
    EXPECT_EQ(capture.lines_with("(E) Exception in worker thread boom  [").size(), 1u) << capture.text();
    EXPECT_EQ(capture.lines_with("(E) Rethrowing worker_thread exception  [").size(), 1u) << capture.text();
    EXPECT_NO_THROW(worker.wait());

    // The worker goes on with the next batch.
    worker.push_task([&ran] { ran.push_back(4); });
    worker.start_batch();
    worker.wait();
    EXPECT_EQ(ran, (std::vector<int>{1, 4}));
}

// The pointer is moved into the job, so the skipped job is its only owner, and the weak pointer
// sees when that job is destroyed.
TEST(WorkerThread, TheUnrunJobsOfAFailedBatchAreDestroyed) {
    auto capture_owner = std::make_shared<int>(0);
    std::weak_ptr<int> const watch = capture_owner;
    test::LogCapture capture;
    util::worker_thread worker;
    worker.push_task([] { throw 1; });
    worker.push_task([owned = std::move(capture_owner)] { ++*owned; });
    worker.start_batch();
    EXPECT_THROW(worker.wait(), int);
    EXPECT_TRUE(watch.expired());  // gone with the batch, not kept until the worker dies
}

// An int has no what(), so the log line carries "(...)" instead of a message, yet the caller still
// catches the original value.
TEST(WorkerThread, AJobThrowingANonStandardTypeIsRethrownAsIs) {
    test::LogCapture capture;
    util::worker_thread worker;
    worker.push_task([] { throw 7; });
    worker.start_batch();
    try {
        worker.wait();
        ADD_FAILURE() << "wait did not rethrow";
    } catch (int value) {
        EXPECT_EQ(value, 7);
    }
    EXPECT_EQ(capture.lines_with("(E) Exception in worker thread (...)  [").size(), 1u) << capture.text();
}

// A batch without tasks still has to be reported as finished, or the wait would hang.
TEST(WorkerThread, AnEmptyBatchCompletes) {
    util::worker_thread worker;
    worker.start_batch();
    EXPECT_NO_THROW(worker.wait());
    bool ran = false;
    worker.push_task([&ran] { ran = true; });
    worker.start_batch();
    worker.wait();
    EXPECT_TRUE(ran);
}

TEST(WorkerThread, PushingWhileABatchRunsIsAnAssertion) {
    test::LogCapture capture;
    util::worker_thread worker;
    // Both flags are read by one thread while the other writes them, so they have to be atomic.
    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
    worker.push_task([&] {
        started = true;
        while (!release)
            std::this_thread::yield();
    });
    worker.start_batch();
    // Only once the job itself has reported in is it certain that the batch is running when the
    // two forbidden calls are made.
    while (!started)
        std::this_thread::yield();
    EXPECT_THROW(worker.push_task([] {}), util::exception);
    EXPECT_THROW(worker.start_batch(), util::exception);
    // The job spins until this is set, so it has to come before the wait. The checks above are
    // non-fatal for the same reason: returning early would leave the job spinning.
    release = true;
    worker.wait();
}

TEST(WorkerThread, DestroyingAnIdleWorkerJoinsPromptly) {
    auto worker = std::make_unique<util::worker_thread>();
    std::this_thread::sleep_for(2ms);  // let the worker reach its wait
    auto const start = std::chrono::steady_clock::now();
    worker.reset();
    // At most one poll interval (16 ms) when the wake-up is missed; the bound only catches a hang.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(WorkerThread, AnExceptionLeftAtDestructionIsLoggedNotThrown) {
    test::LogCapture capture;
    {
        // The worker lives in its own block so that its destructor has run, and logged, before the
        // capture is searched.
        util::worker_thread worker;
        worker.push_task([] { throw std::runtime_error("late"); });
        worker.start_batch();
    }  // the destructor's own wait finds the exception
    EXPECT_EQ(capture.lines_with("worker_thread destroyed with an unhandled job exception: late").size(), 1u)
        << capture.text();
}

// Exactly 8 ms still belongs to the 10 ns interval, and one nanosecond more switches to 1 ms. A
// last batch of zero length gives the longest interval, 16 ms.
TEST(WorkerThread, PollIntervalFollowsTheLastBatch) {
    struct interval_case {
        std::chrono::nanoseconds last_batch;
        std::chrono::nanoseconds interval;
    };
    for (auto const c : {interval_case{0ns, 16ms}, interval_case{3ms, 10ms}, interval_case{7999999ns, 10ns},
                         interval_case{8ms, 10ns}, interval_case{8000001ns, 1ms}, interval_case{50ms, 1ms}})
        EXPECT_EQ(util::worker_thread::poll_interval(c.last_batch), c.interval) << c.last_batch.count();
}

TEST(WorkerThreadTask, CapturesUpTo48BytesLiveInsideTheTask) {
    // Stores its own address when called, which tells where the task keeps the callable.
    struct probe {
        std::array<char, 40> payload{};
        void const** seen;
        void operator()() { *seen = this; }
    };
    // 40 bytes of payload and an 8-byte pointer fill the capacity exactly, so the test sits on the
    // limit and not below it.
    static_assert(sizeof(probe) == task_t::capture_capacity);
    void const* seen = nullptr;
    task_t task(probe{.seen = &seen});
    task();
    auto const* begin = reinterpret_cast<char const*>(&task);
    auto const* at = static_cast<char const*>(seen);
    EXPECT_TRUE(at >= begin && at < begin + sizeof(task_t)) << "the callable lives outside the task";
}

// A unique_ptr cannot be copied, so this compiles only if the task never needs to copy its
// callable. Moving leaves the source empty, and calling it then throws.
TEST(WorkerThreadTask, MoveOnlyCapturesMoveWithTheTask) {
    auto value = std::make_unique<int>(5);
    int result = 0;
    task_t first([v = std::move(value), &result] { result = *v; });
    task_t second = std::move(first);
    EXPECT_FALSE(static_cast<bool>(first));
    EXPECT_THROW(first(), std::bad_function_call);
    second();
    EXPECT_EQ(result, 5);

    task_t third;
    // Assignment is tested apart from the move construction above.
    third = std::move(second);
    third();
    EXPECT_EQ(result, 5);
}

TEST(WorkerThreadTask, AnEmptyTaskThrowsBadFunctionCall) {
    task_t task;
    EXPECT_FALSE(static_cast<bool>(task));
    EXPECT_THROW(task(), std::bad_function_call);
}

TEST(WorkerThreadTask, CapturesAreDestroyedExactlyOnce) {
    auto owned = std::make_shared<int>(1);
    std::weak_ptr<int> const watch = owned;
    {
        task_t a([o = std::move(owned)] {});
        task_t b = std::move(a);
        task_t c([] {});
        c = std::move(b);  // c's old callable is destroyed, b's moves in
        // One owner left means that the moves made no extra copy and that the capture was not
        // released early. At the end of the block the emptied tasks are destroyed too and must not
        // release it again.
        EXPECT_EQ(watch.use_count(), 1);
    }
    EXPECT_TRUE(watch.expired());
}

}  // namespace
