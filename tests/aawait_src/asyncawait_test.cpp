/*
 * Exercises the task queue from the outside. A test queues named tasks, drives them from its own
 * thread with `work_for`, then checks run order, task count, status, recorded failure and log.
 * Tasks queued with `add_async` run on a thread of their own, so the helpers below pair atomics
 * and a mutex with polling loops to make the overlap repeatable. The error list, the longest-task
 * mark and the thread starter live outside any one queue, so they are reset or put back around the
 * tests that depend on them.
 */
#include "aawait_src/asyncawait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <regex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <vector>

#include "gl_src/gl_errors.h"
#include "kestel_src/env.h"
#include "support/test_support.h"
#include "aawait_src/detail/asyncawait_seams.h"
#include "util_src/exception.h"

namespace {

using namespace std::chrono_literals;
using aawait::asyncawait;
using aawait::queue_adder;
using steady = std::chrono::steady_clock;

// The platform's error list receives the failures; each test starts with a fresh one and with no
// longest-task mark.
class AsyncAwait : public ::testing::Test {
protected:
    void SetUp() override {
        // Destroying first drops an environment left from earlier code, so its messages cannot
        // show up in this test's error list.
        kestel::env::destroy();
        kestel::env::create_if_missing();
        // The mark outlives a queue: without the reset, a long task in an earlier test could keep
        // a later one from logging its maximum.
        aawait::detail::reset_max_task_time();
    }
    void TearDown() override { kestel::env::destroy(); }

    // One failed task leaves three entries, in the order errmsg, errtask, errtype; the tests
    // compare against exactly that.
    static std::vector<std::string> error_list() { return kestel::env::the().get_error_msgs(); }

    // Works the queue off as the owners do, with a bound that only catches a hang.
    static void run_until_finished(asyncawait& queue) {
        auto const give_up = steady::now() + 30s;
        // Both conditions are needed: tasks can wait while nothing runs, and after `clear_que` the
        // count is 0 while an async task is still running.
        while ((queue.task_count() != 0 || queue.busy()) && steady::now() < give_up)
            queue.work_for(100ms);
        // A failed ASSERT leaves this helper but not the test that called it, which carries on
        // with its own checks.
        ASSERT_EQ(queue.task_count(), 0);
        ASSERT_FALSE(queue.busy());
    }

    // Unlike `run_until_finished` this never calls `work_for`, so a test can look at the queue
    // after the running task ended and before the next one starts.
    static void wait_until_idle(asyncawait& queue) {
        auto const give_up = steady::now() + 30s;
        while (queue.busy() && steady::now() < give_up)
            std::this_thread::yield();
        ASSERT_FALSE(queue.busy());
    }
};

// A kind-1 task that holds its thread until released.
struct gate {
    // Set by the task's thread and read by the test's; `open` goes the other way. Both are atomic
    // because neither side takes a lock.
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
    void pass() {
        entered = true;
        while (!open)
            std::this_thread::sleep_for(100us);
    }
    // Has no time limit, so call it once `work_for` has had the chance to start the task. The gate
    // must later be opened, or the queue's destructor would wait for the task forever.
    void wait_entered() const {
        while (!entered)
            std::this_thread::sleep_for(100us);
    }
};

// Names in run order, from any thread.
struct run_log {
    // Needed because tasks on the main thread and on their own threads add to the same list.
    std::mutex mutex;
    std::vector<std::string> names;
    void add(std::string name) {
        std::lock_guard lock(mutex);
        names.push_back(std::move(name));
    }
    std::vector<std::string> get() {
        // The copy is made while the lock is still held, so the caller compares a list that no
        // running task can change.
        std::lock_guard lock(mutex);
        return names;
    }
};

TEST_F(AsyncAwait, FollowUpsRunBeforeLaterGroups) {
    test::LogCapture capture;
    asyncawait queue;
    run_log log;
    // The two fonts are queued while this task runs, when "Load scene" is already waiting, and
    // still go ahead of it.
    queue.add("Load fonts", [&](queue_adder q) {
        log.add("Load fonts");
        q.add("Font A", [&](queue_adder) { log.add("Font A"); });
        q.add("Font B", [&](queue_adder) { log.add("Font B"); });
    });
    queue.add("Load scene", [&](queue_adder) { log.add("Load scene"); });
    // The fonts are not counted yet: they come into being when "Load fonts" runs.
    EXPECT_EQ(queue.task_count(), 2);

    queue.work_for(100ms);
    EXPECT_EQ(log.get(), (std::vector<std::string>{"Load fonts", "Font A", "Font B", "Load scene"}));
    EXPECT_EQ(queue.task_count(), 0);
    EXPECT_FALSE(queue.busy());
    EXPECT_EQ(queue.get_status(), "");
    EXPECT_FALSE(queue.has_error());
}

TEST_F(AsyncAwait, AZeroBudgetRunsExactlyOneTask) {
    test::LogCapture capture;
    asyncawait queue;
    int runs = 0;
    for (char const* name : {"first", "second", "third"})
        queue.add(name, [&](queue_adder) {
            ++runs;
            std::this_thread::sleep_for(1ms);  // the budget is surely spent afterwards
        });
    // The budget does not keep the first task from starting, so even 0 ms makes progress: of three
    // tasks one runs and two remain.
    queue.work_for(0ms);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(queue.task_count(), 2);
    // The status keeps the name of the last task started, even after it ended, until a later
    // `work_for` finds the queue empty.
    EXPECT_EQ(queue.get_status(), "first");
}

TEST_F(AsyncAwait, WorkOnAnEmptyQueueClearsTheStatusAndReturns) {
    test::LogCapture capture;
    asyncawait queue;
    queue.add("only", [](queue_adder) { std::this_thread::sleep_for(1ms); });
    queue.work_for(0ms);
    EXPECT_EQ(queue.get_status(), "only");

    auto const start = steady::now();
    queue.work_for(std::chrono::minutes(10));
    EXPECT_LT(steady::now() - start, 5min);  // did not sit out the budget
    EXPECT_EQ(queue.get_status(), "");
}

TEST_F(AsyncAwait, AsyncTaskRunsOnItsOwnThreadWhileWorkForWaitsOutItsBudget) {
    test::LogCapture capture;
    asyncawait queue;
    gate running;
    run_log log;
    // Needs no lock: the task writes it before `pass` sets `entered`, and the test reads it after
    // `wait_entered` has seen that flag.
    std::thread::id task_thread;
    queue.add_async("Decode heights", [&](queue_adder) {
        task_thread = std::this_thread::get_id();
        running.pass();
        log.add("Decode heights");
    });
    queue.add("Later group", [&](queue_adder) { log.add("Later group"); });

    auto const start = steady::now();
    // The task sits at the closed gate and "Later group" may not overtake it, so there is nothing
    // to run and the call lasts its full 20 ms.
    queue.work_for(20ms);
    EXPECT_GE(steady::now() - start, 20ms);
    running.wait_entered();
    EXPECT_TRUE(queue.busy());
    EXPECT_EQ(queue.get_status(), "Decode heights");

    // Added by another thread while the task runs: joins the running task's group.
    queue.add("Joined", [&](queue_adder) { log.add("Joined"); });
    // The running task still counts: "Decode heights", "Joined" and "Later group" make 3.
    EXPECT_EQ(queue.task_count(), 3);

    running.open = true;
    run_until_finished(queue);
    EXPECT_EQ(log.get(), (std::vector<std::string>{"Decode heights", "Joined", "Later group"}));
    EXPECT_NE(task_thread, std::this_thread::get_id());
}

TEST_F(AsyncAwait, AsyncTaskMayQueueFollowUpsFromItsThread) {
    test::LogCapture capture;
    asyncawait queue;
    run_log log;
    queue.add_async("Scan files", [&](queue_adder q) {
        q.add("Load a", [&](queue_adder) { log.add("Load a"); });
        q.add("Load b", [&](queue_adder) { log.add("Load b"); });
    });
    // Queued before the scan starts, so it is surely ahead of both follow-ups in time; it must
    // still run after them.
    queue.add("Done", [&](queue_adder) { log.add("Done"); });
    run_until_finished(queue);
    EXPECT_EQ(log.get(), (std::vector<std::string>{"Load a", "Load b", "Done"}));
}

TEST_F(AsyncAwait, StartTimeMarksTheFirstAdditionToAnEmptyQueue) {
    test::LogCapture capture;
    asyncawait queue;
    auto const before = steady::now();
    queue.add("a", [](queue_adder) {});
    auto const stamped = queue.start_time();
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, steady::now());
    queue.add("b", [](queue_adder) {});
    EXPECT_EQ(queue.start_time(), stamped);
    // The queue has to be empty again for "c" to count as a first addition; otherwise it would
    // keep the old stamp, as "b" did.
    run_until_finished(queue);
    queue.add("c", [](queue_adder) {});
    EXPECT_GT(queue.start_time(), stamped);
}

// How a failure is recorded and handed to the main thread, for each kind of exception.
struct failure_case {
    char const* label;
    std::function<void()> fail;
    std::string type;
    // Just the start is compared, since some messages go on with a stack trace or with text from
    // the standard library.
    std::string message_prefix;
    // A reference, because `std::type_info` cannot be copied; the objects behind `typeid` last
    // until the program ends.
    std::type_info const& rethrown;
};

// Catching by reference to the base and asking `typeid` gives the exception's real type, so
// slicing shows. The pointer must not be null. Anything outside `std::exception` gives `void`,
// which no case expects.
std::type_info const& type_of(std::exception_ptr const& error) {
    try {
        std::rethrow_exception(error);
    } catch (std::exception const& e) {
        return typeid(e);
    } catch (...) {
        return typeid(void);
    }
}

TEST_F(AsyncAwait, AFailureIsRecordedByItsMostDerivedKnownType) {
    // `type` is the text put on record, `rethrown` the C++ type that comes back out. A type with a
    // name of its own wins over its base: `std::out_of_range` keeps its name although it is a
    // `std::logic_error`, while `std::invalid_argument` falls back to `std::logic_error`.
    std::vector<failure_case> const cases = {
        {"shader", [] { throw gl::GLShaderException("link failed"); }, "gl::GLShaderException", "link failed",
         typeid(gl::GLShaderException)},
        {"obb", [] { throw util::obb_exception("obb"); }, "kestel::obb_exception", "obb\nStacktrace\n",
         typeid(util::obb_exception)},
        {"kestel", [] { KESTEL_ASSERT(1 + 1 == 3); }, "kestel::exception",
         "Exception\nExpression: [1 + 1 == 3]", typeid(util::exception)},
        {"optional", [] { (void)std::optional<int>().value(); }, "std::bad_optional_access",
         "bad optional access", typeid(std::bad_optional_access)},
        {"range", [] { throw std::range_error("r"); }, "std::range_error", "r", typeid(std::range_error)},
        {"out of range", [] { (void)std::vector<int>().at(3); }, "std::out_of_range",
         "vector::_M_range_check", typeid(std::out_of_range)},
        {"underflow", [] { throw std::underflow_error("u"); }, "std::underflow_error", "u",
         typeid(std::underflow_error)},
        {"overflow", [] { throw std::overflow_error("o"); }, "std::overflow_error", "o",
         typeid(std::overflow_error)},
        {"system", [] { throw std::system_error(std::make_error_code(std::errc::io_error), "disk"); },
         "std::system_error", "disk", typeid(std::system_error)},
        // Kept as the named base: the derived part is sliced off.
        {"logic", [] { throw std::invalid_argument("bad key"); }, "std::logic_error", "bad key",
         typeid(std::logic_error)},
        {"runtime", [] { throw std::runtime_error("rt"); }, "runtime_error", "rt",
         typeid(std::runtime_error)},
        {"other std", [] { throw std::bad_alloc(); }, "std::exception", "std::bad_alloc",
         typeid(std::exception)},
    };
    for (auto const& c : cases) {
        test::LogCapture capture;
        // `SetUp` runs once for the whole loop, so the list is renewed here; otherwise the second
        // case would find six entries instead of three.
        kestel::env::destroy();
        kestel::env::create_if_missing();
        // Each case needs its own queue, because one that has failed runs no further task.
        asyncawait queue;
        queue.add(c.label, [&](queue_adder) { c.fail(); });
        queue.work_for(100ms);
        ASSERT_TRUE(queue.has_error()) << c.label;
        EXPECT_EQ(queue.error_task(), c.label);
        EXPECT_EQ(queue.error_type(), c.type) << c.label;
        // `rfind` with position 0 can match only at the very start, which makes this a "starts
        // with" test.
        EXPECT_EQ(queue.error_message().rfind(c.message_prefix, 0), 0u)
            << c.label << ": " << queue.error_message();
        EXPECT_EQ(type_of(queue.error_exception()), c.rethrown) << c.label;
        EXPECT_EQ(error_list(),
                  (std::vector<std::string>{"errmsg:" + queue.error_message(),
                                            std::string("errtask:") + c.label, "errtype:" + c.type}));
    }
}

TEST_F(AsyncAwait, ASystemErrorKeepsItsCode) {
    test::LogCapture capture;
    asyncawait queue;
    queue.add("io", [](queue_adder) {
        throw std::system_error(std::make_error_code(std::errc::io_error), "disk");
    });
    queue.work_for(100ms);
    // `rethrow_exception` never returns, and another exception type would leave the test body and
    // fail it, so the check cannot be skipped unnoticed.
    try {
        std::rethrow_exception(queue.error_exception());
    } catch (std::system_error const& e) {
        EXPECT_EQ(e.code(), std::make_error_code(std::errc::io_error));
    }
}

TEST_F(AsyncAwait, AnythingElseIsRecordedAsThreeDots) {
    test::LogCapture capture;
    asyncawait queue;
    queue.add("Throws an int", [](queue_adder) { throw 42; });
    queue.work_for(100ms);
    EXPECT_EQ(queue.error_type(), "...");
    EXPECT_EQ(queue.error_message(), "");
    // The int itself is not handed on: the main thread gets a `util::exception` whose text starts
    // with the three dots, although the recorded message is empty.
    try {
        std::rethrow_exception(queue.error_exception());
    } catch (util::exception const& e) {
        EXPECT_EQ(std::string(e.what()).rfind("...\nStacktrace\n", 0), 0u) << e.what();
    }
    EXPECT_EQ(error_list(), (std::vector<std::string>{"errmsg:", "errtask:Throws an int", "errtype:..."}));
}

TEST_F(AsyncAwait, AnEmptyTaskFailsAsBadFunctionCall) {
    test::LogCapture capture;
    asyncawait queue;
    // Queuing the empty task is accepted; it fails when it is called. `std::bad_function_call` has
    // no entry of its own and so is recorded as `std::exception`.
    queue.add("empty", nullptr);
    queue.work_for(100ms);
    EXPECT_EQ(queue.error_type(), "std::exception");
    EXPECT_EQ(queue.error_message(), "bad_function_call");
}

TEST_F(AsyncAwait, AFailedQueueTakesNoFurtherTask) {
    test::LogCapture capture;
    asyncawait queue;
    bool later_ran = false;
    queue.add_async("fails", [](queue_adder) { throw std::runtime_error("first"); });
    queue.add("later", [&](queue_adder) { later_ran = true; });
    // The task throws on its own thread, so the error may take some rounds to appear; 20 rounds of
    // 10 ms bound the wait.
    for (int i = 0; i < 20 && !queue.has_error(); ++i)
        queue.work_for(10ms);
    // The error can be visible before the task's thread is done, so the checks below wait for that
    // too.
    wait_until_idle(queue);
    queue.work_for(100ms);
    EXPECT_FALSE(later_ran);
    // The failed task is gone from the count; the 1 is "later", which stays queued and is not
    // started.
    EXPECT_EQ(queue.task_count(), 1);
    EXPECT_EQ(queue.error_task(), "fails");
    EXPECT_EQ(error_list().size(), 3u);

    // The owners' drain at shut-down still ends.
    queue.clear_que();
    while (queue.task_count() != 0 || queue.busy())
        queue.work_for(1ms);
}

TEST_F(AsyncAwait, OnlyALongerMainThreadTaskLogsTheMaximumTime) {
    test::LogCapture capture;
    asyncawait queue;
    queue.add("quick", [](queue_adder) {});
    queue.add("slow", [](queue_adder) { std::this_thread::sleep_for(50ms); });
    queue.add("quick again", [](queue_adder) {});
    // Twice as long as "slow" but on its own thread, so it must not produce a second line.
    queue.add_async("slow on its thread", [](queue_adder) { std::this_thread::sleep_for(100ms); });
    run_until_finished(queue);

    auto const lines = capture.lines_with("Max asyncawait time:");
    ASSERT_EQ(lines.size(), 1u) << capture.text();
    std::smatch match;
    ASSERT_TRUE(
        std::regex_search(lines[0], match, std::regex(R"(\(i\) Max asyncawait time: (\d+) slow  \[)")))
        << lines[0];
    // The captured number is the time in milliseconds; `sleep_for` sleeps at least as long as
    // asked, so 50 is a sure lower bound.
    EXPECT_GE(std::stoi(match[1]), 50);
}

TEST_F(AsyncAwait, AdditionsAfterTheDestructorBeganAreDropped) {
    test::LogCapture capture;
    // Declared outside the block so that this copy of the adder outlives the queue it belongs to.
    std::optional<queue_adder> kept;
    {
        asyncawait queue;
        queue.add("keeps its adder", [&](queue_adder q) { kept = q; });
        queue.work_for(100ms);
    }
    auto const lines = capture.lines();
    // Guards the `size() - 2` below, which would wrap around with fewer than two lines.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[lines.size() - 2].find("(i) Killing asyncawait...  ["), std::string::npos);
    EXPECT_NE(lines.back().find("(i) Killed asyncawait!  ["), std::string::npos);

    // Works as a probe: a stored copy of the task would hold a second reference, so a use count of
    // 1 proves that the task was destroyed.
    auto const capture_count = std::make_shared<int>(0);
    ASSERT_TRUE(kept.has_value());
    kept->add("too late", [capture_count](queue_adder) {});
    EXPECT_EQ(capture_count.use_count(), 1);  // the task was not kept anywhere
}

TEST_F(AsyncAwait, TheDestructorWaitsForARunningAsyncTask) {
    test::LogCapture capture;
    std::atomic<bool> finished{false};
    {
        asyncawait queue;
        queue.add_async("slow", [&](queue_adder) {
            std::this_thread::sleep_for(20ms);
            finished = true;
        });
        // Starts the task and returns without waiting for it, so the 20 ms sleep is still going on
        // when the block ends and the destructor runs.
        queue.work_for(0ms);
    }
    EXPECT_TRUE(finished);
}

TEST_F(AsyncAwait, ATaskAddedAfterClearingWhileATaskRunsStillRuns) {
    test::LogCapture capture;
    asyncawait queue;
    gate running;
    bool added_ran = false;
    queue.add_async("running", [&](queue_adder) { running.pass(); });
    queue.add("dropped", [](queue_adder) { FAIL() << "cleared task ran"; });
    queue.work_for(0ms);
    // Makes sure the clearing below meets a task that is really running, not one still being
    // started.
    running.wait_entered();

    queue.clear_que();
    // Clearing takes the running task out of the count as well, though it cannot stop it.
    EXPECT_EQ(queue.task_count(), 0);
    queue.add("added after clearing", [&](queue_adder) { added_ran = true; });
    running.open = true;
    // `run_until_finished` would start the new task here and hide whether the finishing one had
    // removed it.
    wait_until_idle(queue);
    EXPECT_EQ(queue.task_count(), 1);  // the finished task removed only itself
    run_until_finished(queue);
    EXPECT_TRUE(added_ran);
}

// A platform that cannot create another thread.
void refuse_thread(std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
}

// Swaps the starter in for one scope. The destructor puts the old one back even when an ASSERT
// leaves the test early; otherwise async tasks in later tests would fail too.
struct thread_starter_override {
    aawait::detail::thread_starter_t previous;
    explicit thread_starter_override(aawait::detail::thread_starter_t starter)
        : previous(aawait::detail::exchange_thread_starter(starter)) {}
    ~thread_starter_override() { aawait::detail::exchange_thread_starter(previous); }
};

TEST_F(AsyncAwait, AThreadThatCannotStartFailsItsTaskAndLeavesTheQueueDrainable) {
    test::LogCapture capture;
    // Declared before the queue, so it is still in force while the queue is drained and destroyed.
    thread_starter_override const no_threads(&refuse_thread);
    bool ran = false;
    {
        asyncawait queue;
        queue.add_async("Decode heights", [&](queue_adder) { ran = true; });
        queue.add("After", [&](queue_adder) { ran = true; });

        // The starter's exception must end up as the task's failure and not reach the caller of
        // `work_for`.
        EXPECT_NO_THROW(queue.work_for(50ms));
        EXPECT_FALSE(queue.busy());
        EXPECT_FALSE(ran);
        ASSERT_TRUE(queue.has_error());
        EXPECT_EQ(queue.error_task(), "Decode heights");
        EXPECT_EQ(queue.error_type(), "std::system_error");
        try {
            std::rethrow_exception(queue.error_exception());
        } catch (std::system_error const& e) {
            EXPECT_EQ(e.code(), std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        auto const errors = error_list();
        ASSERT_EQ(errors.size(), 3u);
        EXPECT_EQ(errors[1], "errtask:Decode heights");
        EXPECT_EQ(errors[2], "errtype:std::system_error");

        // The owners' drain ends, and so does the destructor.
        queue.clear_que();
        int rounds = 0;
        // The limit on rounds turns a drain that never ends into a failed check instead of a hang.
        while ((queue.task_count() != 0 || queue.busy()) && rounds < 1000) {
            queue.work_for(1ms);
            ++rounds;
        }
        EXPECT_LT(rounds, 1000);
    }
    // Checked again after the block, since the destructor must not run either task on its way out.
    EXPECT_FALSE(ran);
}

}  // namespace
