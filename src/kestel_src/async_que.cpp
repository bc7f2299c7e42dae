#include "kestel_src/async_que.h"

#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "kestel_src/detail/async_que_impl.h"
#include "util_src/log.h"

namespace kestel {
namespace {

using impl_t = async_que::impl_async_que;

// Runs on the task's own thread. Takes the oldest queued task, not necessarily the one whose add
// started this thread: the task mutex, not thread start order, decides the order of the bodies.
void run_task_body(std::shared_ptr<impl_t> const& s, std::promise<bool>& done) {
    bool result = true;
    {
        std::lock_guard task_lock(s->task_mutex_);
        bool const drop = s->stop_.load() || s->discard_.load();
        std::shared_ptr<std::function<void()>> task;
        {
            std::lock_guard tasks_lock(s->tasks_mutex_);
            task = std::move(s->tasks_.front());
            s->tasks_.pop_front();
        }
        if (!drop) {
            std::exception_ptr thrown;
            try {
                (*task)();
            } catch (std::exception const& e) {
                LOG_W << "Exception" << e.what();
                // Only the text matters to the owners, and it is in the log; a plain exception keeps
                // the task's own types from having to outlive it.
                thrown = std::make_exception_ptr(std::exception());
            } catch (...) {
                LOG_W << "Exception ...";
                thrown = std::current_exception();
            }
            if (thrown) {
                std::lock_guard exception_lock(s->exception_mutex_);
                if (!s->first_exception_) {
                    s->first_exception_ = std::make_shared<std::exception_ptr>(std::move(thrown));
                    result = false;
                }
            }
        }
        task.reset();
    }
    s->running_.fetch_sub(1);
    done.set_value(result);
}

// Starts the detached task thread, or throws std::system_error. The test seam fails it on request.
void start_task_thread(std::shared_ptr<impl_t> const& s, std::promise<bool>&& done) {
    if (s->fail_next_thread_start_.exchange(false))
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    std::thread([s, done = std::move(done)]() mutable { run_task_body(s, done); }).detach();
}

}  // namespace

async_que::async_que() : impl_(std::make_shared<impl_async_que>()) {
    impl_->futures_.reserve(10);
}

async_que::~async_que() {
    impl_->stop_.store(true);
    try {
        wait();
    } catch (std::exception const& e) {
        LOG_E << "Exception" << e.what();
    } catch (...) {
        LOG_E << "Exception";
    }
}

void async_que::add(std::function<void()>&& task) {
    if (!task)
        return;
    auto& s = *impl_;
    s.running_.fetch_add(1);

    std::promise<bool> done;
    std::future<bool> future = done.get_future();
    {
        // Queueing and starting happen under one lock so that a task whose thread cannot be started
        // is still the newest queued task and no thread has taken it: it can be taken back out,
        // leaving as many queued tasks as threads that will take one.
        std::lock_guard tasks_lock(s.tasks_mutex_);
        s.tasks_.push_back(std::make_shared<std::function<void()>>(std::move(task)));
        try {
            start_task_thread(impl_, std::move(done));
        } catch (std::system_error const& e) {
            s.tasks_.pop_back();
            s.running_.fetch_sub(1);
            throw std::system_error(e.code(), "thread constructor failed");
        }
    }

    std::lock_guard futures_lock(s.futures_mutex_);
    s.futures_.push_back(std::move(future));
    // Keeps the list short; costs up to 1 ms per task still running. A finished task's result is
    // read before its slot goes, so a stored exception is reported here when no wait will see it
    // (a quick task is often done before its own add gets here).
    for (auto& f : s.futures_) {
        if (f.valid() && f.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready && !f.get())
            LOG_W << "Exception in async_que";
    }
    std::erase_if(s.futures_, [](std::future<bool> const& f) { return !f.valid(); });
}

bool async_que::idle() const {
    return impl_->running_.load() == 0;
}

void async_que::wait() {
    auto& s = *impl_;
    while (s.running_.load() > 0) {
        std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard futures_lock(s.futures_mutex_);
    for (auto const& f : s.futures_)
        if (f.valid())
            f.wait();
    for (auto& f : s.futures_) {
        if (!f.valid())
            continue;
        try {
            if (!f.get())
                LOG_W << "Exception in async_que";
        } catch (std::exception const& e) {
            LOG_E << "Exception in async_que" << e.what();
            throw;
        } catch (...) {
            LOG_E << "Exception in async_que ...";
            throw;
        }
    }
}

void async_que::clear() {
    impl_->discard_.store(true);
    try {
        wait();
    } catch (...) {
        impl_->discard_.store(false);
        throw;
    }
    impl_->discard_.store(false);
}

void async_que::rethrow_stored_exception() {
    std::shared_ptr<std::exception_ptr> stored;
    {
        std::lock_guard exception_lock(impl_->exception_mutex_);
        stored = std::exchange(impl_->first_exception_, nullptr);
    }
    if (stored && *stored)
        std::rethrow_exception(*stored);
}

}  // namespace kestel
