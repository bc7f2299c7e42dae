#pragma once
// One piece of work started on a thread of its own so that it overlaps what its owner does next, and
// joined where its result is needed. Start-up uses it to build what needs no window while the main
// thread waits for the graphics driver to load:
//
//   util::ahead_task tables([] { build_tables(); });
//   SDL_Window* window = SDL_CreateWindow(...);   // the main thread, meanwhile
//   tables.join();                                // rethrows what the work threw
//
// When no thread can be started the work runs inside `join` instead, on the owner's thread, so a
// failure to start changes only the timing. Owner thread only: construct, join, destroy. The work
// must not touch what the owner uses before `join` without a lock of its own.

#include <exception>
#include <functional>
#include <thread>

namespace util {

class ahead_task {
public:
    using work_fn = std::function<void()>;
    // Starts a thread running its argument; throws std::system_error when none can be started.
    using thread_starter_fn = std::function<std::thread(std::function<void()>)>;

    explicit ahead_task(work_fn work);
    // For tests: `start` replaces the starting of a std::thread.
    ahead_task(work_fn work, thread_starter_fn const& start);
    ahead_task(ahead_task const&) = delete;
    ahead_task& operator=(ahead_task const&) = delete;
    // Waits for the work when it was not joined; an exception it threw is then logged and dropped.
    ~ahead_task();

    // Waits until the work has finished (or runs it here when no thread started) and rethrows, once,
    // the exception it threw. Later calls return at once.
    void join();

private:
    void wait_or_run();

    work_fn work_;  // kept until `join` when no thread was started
    std::thread thread_;
    std::exception_ptr failure_;  // written by the work's thread, read after joining it
    bool joined_ = false;
};

}  // namespace util
