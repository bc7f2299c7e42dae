#include "aawait_src/asyncawait.h"

#include <atomic>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "gl_src/gl_errors.h"
#include "kestel_src/env.h"
#include "kestel_src/synchronized_value.h"
#include "aawait_src/detail/asyncawait_seams.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace aawait {

using steady = std::chrono::steady_clock;
using task_ptr = std::shared_ptr<funcinfo_t>;

// The state shared by the queue, every queue_adder and every running task, so that a detached task may
// outlive the queue object.
//
// `busy_` is the hand-over between work_for and a runner: work_for sets it when it takes a task, the
// runner clears it as its very last step (work_for itself when it finds no task, or when no thread
// could be started for the task). The front task of the front group is the running or next task.
struct asyncawait_impl {
    std::atomic<bool> stop_{false};            // set by the destructor: every addition is dropped
    steady::time_point start_time_{};          // guarded by groups_mutex_
    std::atomic<std::int64_t> task_count_{0};  // sum of the group sizes, the running task included
    std::atomic<bool> busy_{false};
    mutable std::shared_mutex groups_mutex_;
    // A group is a list: nearly every group holds one task, and a std::deque allocates a 512-byte
    // block for its first; for the few hundred steps queued as loading starts that was about four
    // times the time of the lists, on the main thread of a fresh process.
    std::deque<std::list<task_ptr>> groups_;
    kestel::synchronized_shared_value<std::string> status_;

    // The first failure. The fields are written once, under error_mutex_, before has_error_ is set, so
    // a reader that sees the flag sees the whole record.
    std::atomic<bool> has_error_{false};
    mutable std::mutex error_mutex_;
    std::string error_task_;
    std::string error_type_;
    std::string error_message_;
    std::exception_ptr error_exception_;

    void enqueue(std::int32_t kind, std::string name, task_fn fn, bool follow_up = false);
    task_ptr front_task() const;
    void remove_finished(task_ptr const& task);
    void clear();
    void set_status(std::string const& text) {
        status_.write([&](std::string& status) { status = text; });
    }
    // Keeps the first failure and reports it to the platform's error list; later ones change nothing.
    void store_error(std::string const& task, std::string const& type, std::string const& message,
                     std::exception_ptr exception);
    // The failure without texts, for when recording them failed; allocates nothing.
    void mark_failed(std::exception_ptr exception) noexcept {
        std::lock_guard lock(error_mutex_);
        if (has_error_.load())
            return;
        error_exception_ = std::move(exception);
        has_error_.store(true);
    }

private:
    void recount() {  // under groups_mutex_
        std::int64_t count = 0;
        for (auto const& group : groups_)
            count += static_cast<std::int64_t>(group.size());
        task_count_.store(count);
    }
};

void detail::default_thread_starter(std::function<void()> body) {
    std::thread(std::move(body)).detach();
}

namespace {

std::atomic<detail::thread_starter_t> g_thread_starter{&detail::default_thread_starter};

// Longest kind-0 task so far in nanoseconds, -1 before the first one. Kind-0 tasks run on the main
// thread; the atomic only keeps tests and tools with queues on other threads free of data races.
std::atomic<std::int64_t> g_max_task_ns{-1};

struct failure_t {
    char const* type;
    std::string message;
    std::exception_ptr exception;
};

// Runs the task body and turns its failure into the stored form: the type name the frame driver and
// the error list show, and a copy of the exception as the caught type, for rethrowing on the main
// thread. The order matters: derived types come before their bases.
std::optional<failure_t> run_body(funcinfo_t& task, std::shared_ptr<asyncawait_impl> const& state) {
    try {
        task.func(queue_adder(state));  // an empty func throws std::bad_function_call: "std::exception"
        return std::nullopt;
    } catch (gl::GLShaderException const& e) {
        return failure_t{"gl::GLShaderException", e.what(), std::make_exception_ptr(e)};
    } catch (util::obb_exception const& e) {
        return failure_t{"kestel::obb_exception", e.what(), std::make_exception_ptr(e)};
    } catch (util::exception const& e) {
        return failure_t{"kestel::exception", e.what(), std::make_exception_ptr(e)};
    } catch (std::bad_optional_access const& e) {
        return failure_t{"std::bad_optional_access", e.what(),
                         std::make_exception_ptr(std::bad_optional_access())};
    } catch (std::range_error const& e) {
        return failure_t{"std::range_error", e.what(), std::make_exception_ptr(e)};
    } catch (std::out_of_range const& e) {
        return failure_t{"std::out_of_range", e.what(), std::make_exception_ptr(e)};
    } catch (std::underflow_error const& e) {
        return failure_t{"std::underflow_error", e.what(), std::make_exception_ptr(e)};
    } catch (std::overflow_error const& e) {
        return failure_t{"std::overflow_error", e.what(), std::make_exception_ptr(e)};
    } catch (std::system_error const& e) {
        return failure_t{"std::system_error", e.what(), std::make_exception_ptr(e)};
    } catch (std::logic_error const& e) {
        return failure_t{"std::logic_error", e.what(), std::make_exception_ptr(e)};
    } catch (std::runtime_error const& e) {
        return failure_t{"runtime_error", e.what(), std::make_exception_ptr(e)};
    } catch (std::exception const& e) {
        return failure_t{"std::exception", e.what(), std::make_exception_ptr(std::exception())};
    } catch (...) {
        return failure_t{"...", std::string(), std::make_exception_ptr(util::exception("..."))};
    }
}

// Kind-0 tasks only: logs each new longest task time; the first task only sets the mark.
void note_task_time(steady::duration elapsed, std::string const& name) {
    std::int64_t const ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    std::int64_t const max = g_max_task_ns.load();
    if (max < 0) {
        g_max_task_ns.store(ns);
    } else if (ns > max) {
        g_max_task_ns.store(ns);
        LOG_I << "Max asyncawait time:" << ns / 1'000'000 << name;
    }
}

// The body of every task, on the thread of work_for (kind 0) or on the task's own thread (kind 1).
// Nothing escapes it. The task is released before busy_ is cleared, so its captures are gone once
// the queue's destructor has seen busy_ clear.
void run_task(std::shared_ptr<asyncawait_impl> state, task_ptr task) noexcept {
    auto const start = steady::now();
    try {
        if (std::optional<failure_t> failure = run_body(*task, state))
            state->store_error(task->name, failure->type, failure->message, std::move(failure->exception));
        if (task->kind != 1)
            note_task_time(steady::now() - start, task->name);
    } catch (...) {
        // Out of memory while recording the failure: keep at least the exception that says so.
        state->mark_failed(std::current_exception());
    }
    state->remove_finished(task);
    task.reset();
    state->busy_.store(false);
}

}  // namespace

void asyncawait_impl::enqueue(std::int32_t kind, std::string name, task_fn fn, bool follow_up) {
    if (stop_.load())
        return;
    auto info = std::make_shared<funcinfo_t>(
        funcinfo_t{.kind = kind, .func = std::move(fn), .name = std::move(name), .follow_up = follow_up});
    std::unique_lock lock(groups_mutex_);
    // Tested again under the lock: the destructor empties the queue under it after setting stop_.
    if (stop_.load())
        return;
    if (groups_.empty())
        start_time_ = steady::now();
    if (busy_.load() && !groups_.empty()) {
        groups_.front().push_back(std::move(info));  // after the running task's group, before later ones
    } else {
        groups_.emplace_back().push_back(std::move(info));
    }
    recount();
}

task_ptr asyncawait_impl::front_task() const {
    std::unique_lock lock(groups_mutex_);
    if (groups_.empty() || groups_.front().empty())
        return nullptr;
    return groups_.front().front();
}

void asyncawait_impl::remove_finished(task_ptr const& task) {
    std::unique_lock lock(groups_mutex_);
    // Only when the finished task is still the front one: clear_que may have dropped it while it ran,
    // and the front may now be a task added since, which has not run yet.
    if (!groups_.empty() && !groups_.front().empty() && groups_.front().front() == task) {
        groups_.front().pop_front();
        if (groups_.front().empty())
            groups_.pop_front();
    }
    recount();
}

void asyncawait_impl::clear() {
    std::unique_lock lock(groups_mutex_);
    task_count_.store(0);
    groups_.clear();
}

void asyncawait_impl::store_error(std::string const& task, std::string const& type,
                                  std::string const& message, std::exception_ptr exception) {
    {
        std::lock_guard lock(error_mutex_);
        if (has_error_.load())
            return;
        error_task_ = task;
        error_type_ = type;
        error_message_ = message;
        error_exception_ = std::move(exception);
        has_error_.store(true);
    }
    // Tools and tests may run a queue without the platform layer.
    if (!kestel::env::exists())
        return;
    kestel::env& env = kestel::env::the();
    env.error_msgs_add("errmsg:" + message);
    env.error_msgs_add("errtask:" + task);
    env.error_msgs_add("errtype:" + type);
}

void queue_adder::add(std::string name, task_fn fn) {
    state_->enqueue(0, std::move(name), std::move(fn), true);
}

asyncawait::asyncawait() : state_(std::make_shared<asyncawait_impl>()) {}

asyncawait::~asyncawait() {
    LOG_I << "Killing asyncawait...";
    state_->stop_.store(true);
    clear_que();
    while (state_->busy_.load())
        std::this_thread::yield();
    state_.reset();
    LOG_I << "Killed asyncawait!";
}

void asyncawait::add(std::string name, task_fn fn) {
    state_->enqueue(0, std::move(name), std::move(fn));
}

void asyncawait::add_async(std::string name, task_fn fn) {
    state_->enqueue(1, std::move(name), std::move(fn));
}

namespace {

// Starts a kind-1 task on its own thread. When no thread can be created the task fails like a throwing
// one would (error record, error list, type "std::system_error") and busy_ is cleared, so the queue
// stays drainable and its destructor does not wait for a runner that never started. Returns false then.
bool start_detached(std::shared_ptr<asyncawait_impl> const& state, task_ptr task) {
    std::string const name = task->name;
    try {
        g_thread_starter.load()(
            [state, task = std::move(task)]() mutable { run_task(std::move(state), std::move(task)); });
        return true;
    } catch (std::system_error const& e) {
        state->store_error(name, "std::system_error", e.what(), std::make_exception_ptr(e));
        state->busy_.store(false);
        return false;
    } catch (...) {
        state->busy_.store(false);
        throw;
    }
}

}  // namespace

void asyncawait::work_for(std::chrono::milliseconds budget) {
    using namespace std::chrono_literals;
    asyncawait_impl& state = *state_;
    auto const t0 = steady::now();
    // Compared in nanoseconds; a budget too large for them means "no limit".
    auto const limit =
        budget > std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds::max())
            ? std::chrono::nanoseconds::max()
            : std::chrono::nanoseconds(budget);
    bool expired = false;
    for (;;) {
        if (state.busy_.load() && !expired) {
            // A detached task runs; the loading screen keeps drawing between calls.
            std::this_thread::yield();
            std::this_thread::sleep_for(1ms);
        } else {
            if (state.has_error_.load() || expired)
                return;
            if (state.task_count_.load() == 0) {
                state.set_status({});
                return;
            }
            state.busy_.store(true);
            task_ptr task = state.front_task();
            if (!task) {
                state.busy_.store(false);
                return;
            }
            state.set_status(task->name);
            // The start of every task in the log: which step a report or a failure came from, and
            // how long each took (the start-up benchmark reads these lines).
            LOG_I << (task->follow_up ? "Loading task:" : "Loading step:") << task->name;
            if (task->kind == 1) {
                if (!start_detached(state_, std::move(task)))
                    return;
            } else {
                run_task(state_, std::move(task));
            }
        }
        expired = steady::now() - t0 > limit;
    }
}

void asyncawait::clear_que() {
    state_->clear();
}

std::string asyncawait::get_status() const {
    return state_->status_.copy();
}

std::int64_t asyncawait::task_count() const {
    return state_->task_count_.load();
}

bool asyncawait::busy() const {
    return state_->busy_.load();
}

steady::time_point asyncawait::start_time() const {
    std::shared_lock lock(state_->groups_mutex_);
    return state_->start_time_;
}

bool asyncawait::has_error() const {
    return state_->has_error_.load();
}

std::string asyncawait::error_task() const {
    std::lock_guard lock(state_->error_mutex_);
    return state_->error_task_;
}

std::string asyncawait::error_type() const {
    std::lock_guard lock(state_->error_mutex_);
    return state_->error_type_;
}

std::string asyncawait::error_message() const {
    std::lock_guard lock(state_->error_mutex_);
    return state_->error_message_;
}

std::exception_ptr asyncawait::error_exception() const {
    std::lock_guard lock(state_->error_mutex_);
    return state_->error_exception_;
}

namespace detail {

thread_starter_t exchange_thread_starter(thread_starter_t starter) {
    return g_thread_starter.exchange(starter);
}

void reset_max_task_time() {
    g_max_task_ns.store(-1);
}

}  // namespace detail
}  // namespace aawait
