#pragma once
// A fire-and-forget queue for work that must not hold up a frame (preference and save writes,
// cloud requests, ghost files, screenshots). Every added task gets a thread of its own, but the
// task bodies run one at a time, in the order they were added. No result comes back: the caller
// can wait for everything added so far, drop what has not started, and collect the first
// exception a task threw.
//
//   kestel::async_que que;
//   que.add([path, bytes] { write_file(path, bytes); });
//   ...
//   que.wait();                       // everything added before this call has finished
//   que.rethrow_stored_exception();   // the first failure, once
//
// Any thread may call add, wait, clear and rethrow_stored_exception. Calling wait, clear or the
// destructor from inside a task of the same queue deadlocks.

#include <functional>
#include <memory>

namespace kestel {

class async_que {
public:
    // The shared state; every task thread holds a share, so it outlives the handle until the last
    // task thread has ended. Defined in kestel_src/detail/async_que_impl.h.
    struct impl_async_que;

    async_que();
    // Drops queued tasks that have not started, waits for the running one, never throws.
    ~async_que();
    async_que(async_que const&) = delete;
    async_que& operator=(async_que const&) = delete;

    // Queues the task and starts its thread. An empty function is ignored. Throws std::system_error
    // ("thread constructor failed") when no thread can be started; the task is then not queued
    // and the queue stays usable. May block about 1 ms per task still running, while it prunes
    // finished tasks' records.
    void add(std::function<void()>&& task);
    // Returns when every task added before the call has finished or been dropped. Every task whose
    // exception was stored is reported once with the warning "Exception in async_que", by this
    // wait or by an earlier add that found the task finished.
    void wait();
    // Drops every queued task that has not started yet, then waits like wait(); a running task
    // finishes normally.
    void clear();
    // Rethrows the first stored task exception (a plain std::exception when the task threw a
    // standard exception; its text is in the log) and forgets it; does nothing when none is stored.
    void rethrow_stored_exception();
    // No task added is still queued or running (any thread; a moment's answer, an add may follow).
    bool idle() const;

    impl_async_que& impl() { return *impl_; }
    impl_async_que const& impl() const { return *impl_; }

private:
    std::shared_ptr<impl_async_que> impl_;
};

}  // namespace kestel
