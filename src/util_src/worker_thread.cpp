#include "util_src/worker_thread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "util_src/exception.h"
#include "util_src/log.h"

namespace util {

using steady = std::chrono::steady_clock;

// `tasks_` is handed over by `has_work_`: the owner writes it while the flag is clear, the worker runs
// and empties it while the flag is set. Notifications are sent without taking the mutexes, so either
// side may miss one; both therefore wait with time-outs and re-test the flags.
struct worker_thread::worker_thread_impl {
    std::atomic<bool> has_work_{false};  // set by the owner in start_batch, cleared by the worker
    std::atomic<bool> stop_{false};      // set by the destructor
    std::vector<task_t> tasks_;
    std::thread thread_;
    std::exception_ptr exception_;  // written by the worker before it clears has_work_
    std::condition_variable wake_cv_;
    std::mutex wake_mutex_;
    std::condition_variable done_cv_;
    std::mutex done_mutex_;
    steady::time_point batch_start_{};  // written by the owner before it sets has_work_

    void run();        // worker thread
    void run_batch();  // worker thread, while has_work_ is set (or stop_ at the end)
};

std::chrono::nanoseconds worker_thread::poll_interval(std::chrono::nanoseconds last_batch) {
    using namespace std::chrono_literals;
    if (last_batch > 8ms)
        return 1ms;
    return std::max<std::chrono::nanoseconds>(16ms - 2 * last_batch, 10ns);
}

void worker_thread::worker_thread_impl::run() {
    std::chrono::nanoseconds last_batch{0};
    while (!stop_.load(std::memory_order_acquire)) {
        auto const interval = poll_interval(last_batch);
        while (!has_work_.load(std::memory_order_acquire) && !stop_.load(std::memory_order_acquire)) {
            std::unique_lock lock(wake_mutex_);
            wake_cv_.wait_for(lock, interval);
        }
        // When woken by stop_, this runs what was pushed but never started (usually nothing).
        run_batch();
        last_batch = steady::now() - batch_start_;
        has_work_.store(false, std::memory_order_release);
        done_cv_.notify_all();
    }
}

void worker_thread::worker_thread_impl::run_batch() {
    for (task_t& task : tasks_) {
        try {
            task();
        } catch (std::exception const& e) {
            LOG_E << "Exception in worker thread" << e.what();
            exception_ = std::current_exception();
            break;
        } catch (...) {
            LOG_E << "Exception in worker thread (...)";
            exception_ = std::current_exception();
            break;
        }
    }
    // Last to first, so a job may rely on the ones before it outliving it.
    while (!tasks_.empty())
        tasks_.pop_back();
}

worker_thread::worker_thread() : impl_(std::make_shared<worker_thread_impl>()) {
    impl_->tasks_.reserve(4);
    // The raw pointer is safe: the destructor joins the thread before it drops the state.
    impl_->thread_ = std::thread([state = impl_.get()] { state->run(); });
}

worker_thread::~worker_thread() {
    // The owners wait before they destroy the worker, so an exception here is one nobody will see
    // again: log it rather than let it leave the destructor.
    try {
        wait();
    } catch (std::exception const& e) {
        LOG_E << "worker_thread destroyed with an unhandled job exception:" << e.what();
    } catch (...) {
        LOG_E << "worker_thread destroyed with an unhandled job exception (...)";
    }
    impl_->stop_.store(true);
    impl_->wake_cv_.notify_all();
    // Joining also waits for the last batch the worker runs on its way out.
    impl_->thread_.join();
}

void worker_thread::push_task(task_t task) {
    KESTEL_ASSERT_MSG(!impl_->has_work_.load(std::memory_order_acquire), "push_task while a batch runs");
    impl_->tasks_.push_back(std::move(task));
}

void worker_thread::start_batch() {
    KESTEL_ASSERT_MSG(!impl_->has_work_.load(std::memory_order_acquire), "start_batch while a batch runs");
    impl_->batch_start_ = steady::now();
    impl_->has_work_.store(true);
    impl_->wake_cv_.notify_all();
}

void worker_thread::wait() {
    worker_thread_impl& state = *impl_;
    while (state.has_work_.load(std::memory_order_acquire)) {
        std::unique_lock lock(state.done_mutex_);
        state.done_cv_.wait_for(lock, std::chrono::microseconds(250));
    }
    if (state.exception_) {
        LOG_E << "Rethrowing worker_thread exception";
        std::rethrow_exception(std::exchange(state.exception_, nullptr));
    }
}

}  // namespace util
