#pragma once
// The shared state behind `kestel::async_que`. Only async_que.cpp and its tests include this.

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "kestel_src/async_que.h"

namespace kestel {

struct async_que::impl_async_que {
    // Held for the whole run of a task body: what makes the tasks run one at a time.
    std::mutex task_mutex_;
    // Tasks added and not yet finished or dropped. Raised by add before the task is queued,
    // lowered by the task thread after the task ran or was dropped.
    std::atomic<std::int32_t> running_{0};

    // One future per started task: true when the task ran (or threw an exception that was not
    // stored), false when its exception was stored. A consumed future stays as an empty slot until
    // the next add prunes it.
    std::mutex futures_mutex_;
    std::vector<std::future<bool>> futures_;

    // Added tasks, oldest first. A task thread runs the oldest one, not necessarily the one whose
    // add started it; the count of queued tasks always equals the count of threads yet to take one.
    std::mutex tasks_mutex_;
    std::deque<std::shared_ptr<std::function<void()>>> tasks_;

    // The first exception nobody has taken yet. Its own small lock, not task_mutex_, so that
    // rethrow_stored_exception never waits for a long task.
    std::mutex exception_mutex_;
    std::shared_ptr<std::exception_ptr> first_exception_;

    std::atomic<bool> stop_{false};     // set by the destructor: queued tasks are dropped
    std::atomic<bool> discard_{false};  // set by clear while it waits: queued tasks are dropped

    // Test seam: when set, the next add fails to start its thread as if the system refused one.
    std::atomic<bool> fail_next_thread_start_{false};
};

}  // namespace kestel
