#pragma once
// A queue of named loading tasks that the main thread works off in time slices. Each frame while
// loading, the frame driver calls `work_for(100ms)`, shows `get_status()` on the loading screen and
// rethrows `error_exception()` on the main thread when a task failed.
//
//   loading.add("Shaders", [](aawait::queue_adder q) {
//       q.add("Compile terrain shader", [](aawait::queue_adder) { ... });  // runs next
//   });
//   loading.add_async("Decode heights", [](aawait::queue_adder) { ... });  // own thread
//
// Tasks run one at a time, in order. A task added through the adder (or by anyone) while a task runs
// joins the running task's group: it runs after the rest of that group and before every group queued
// later. `add` tasks (kind 0) run inside `work_for` on the calling thread; `add_async` tasks (kind 1)
// run on a detached thread of their own while `work_for` only waits, in 1 ms sleeps, within its budget.
// The first task failure is kept (the error record) and stops the queue: no further task is taken.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace aawait {

struct asyncawait_impl;
class queue_adder;

using task_fn = std::function<void(queue_adder)>;

// One queued task, shared by the queue and the runner.
struct funcinfo_t {
    std::int32_t kind = 0;  // 1: own detached thread; anything else: the thread that calls work_for
    task_fn func;
    std::string name;  // status text while it runs; "errtask:" of its failure
    bool follow_up = false;  // added through a queue_adder: part of the step that added it
};

// The handle every task receives, by value. It keeps the queue's state alive, so a detached task may
// outlive the queue object; additions after the queue's destructor began are dropped.
class queue_adder {
public:
    explicit queue_adder(std::shared_ptr<asyncawait_impl> state) : state_(std::move(state)) {}
    // Any thread. Queues a kind-0 task.
    void add(std::string name, task_fn fn);

private:
    std::shared_ptr<asyncawait_impl> state_;
};

class asyncawait {
public:
    asyncawait();
    // Stops the queue, drops every queued task and waits (yielding) until a running detached task has
    // finished; such a task's later additions are dropped.
    ~asyncawait();
    asyncawait(asyncawait const&) = delete;
    asyncawait& operator=(asyncawait const&) = delete;

    // Any thread. Queue a task to run on the thread of work_for (add) or on a thread of its own
    // (add_async).
    void add(std::string name, task_fn fn);
    void add_async(std::string name, task_fn fn);

    // Main thread. Takes and runs tasks until `budget` is spent; takes at least one task when one is
    // queued and none runs, whatever the budget. Returns at once when the queue failed. A detached
    // thread that cannot be created counts as that task's failure (type "std::system_error"): the
    // queue stays drainable and nothing is thrown.
    void work_for(std::chrono::milliseconds budget);
    // Main thread. Drops every queued task; a running task is not interrupted.
    void clear_que();
    // Any thread. The name of the task taken last; empty once the queue was found empty.
    std::string get_status() const;

    // The queue is finished when task_count() is 0 and busy() is false.
    std::int64_t task_count() const;                           // queued tasks, the running one included
    bool busy() const;                                         // a task has been taken and has not finished
    std::chrono::steady_clock::time_point start_time() const;  // first addition to an empty queue

    // The first failure, kept for the main thread. The texts are empty and the pointer null until
    // has_error() is true; after that they never change.
    bool has_error() const;
    std::string error_task() const;
    std::string error_type() const;  // "kestel::exception" (for util::exception), "std::out_of_range", "runtime_error", "..."
    std::string error_message() const;
    std::exception_ptr error_exception() const;

private:
    std::shared_ptr<asyncawait_impl> state_;
};

}  // namespace aawait
