#pragma once
// The GL task list: GL work (mostly deletions) queued from any thread and run by the GL thread.
//
// GL calls are made on the GL thread only, but holders are built and dropped everywhere (loading
// tasks build meshes off the GL thread). So a holder never deletes its GL object itself: it queues
// a deletion task here, which the GL thread runs at its next opportunity (every frame, and before
// any holder creates a GL object).
//
//   // ~GLVBOHolder on a loading thread queues the glDeleteBuffers ...
//   gl::detail::run_gl_tasks();  // ... which runs here, on the GL thread

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace gl {

// GL work deferred to the GL thread: queued from any thread, run in queue order by the GL thread.
// A member of GLGlobalState; reached through the free functions of gl::detail below.
class GLTaskList {
public:
    using task_t = std::function<void()>;

    // Any thread.
    void queue(task_t task);
    // GL thread. Runs the tasks queued so far, outside the lock; tasks they queue run at the next
    // call. Costs one atomic load when nothing is queued. Tasks must not throw.
    void run();
    // Drops every queued task without running it.
    void discard();
    // Queued tasks not yet run. Any thread.
    std::int64_t pending() const { return pending_.load(); }

private:
    std::atomic<std::int64_t> pending_{0};
    std::mutex lock_;  // guards tasks_; never held while a task runs
    std::vector<task_t> tasks_;
};

namespace detail {

// Set by GLGlobalState::teardown once the context is gone: no GL work may be queued any more.
inline std::atomic<bool> context_lost{false};
// Set by the destructor of GLGlobalState: the task list no longer exists.
inline std::atomic<bool> state_destroyed{false};

// Either teardown flag is set: holders forget their GL objects instead of queueing deletions.
bool gl_teardown_begun();

// Appends a task to the GL task list. Any thread. Dropped when a teardown flag is set; dropped with
// a warning when no GL state exists.
void queue_gl_task(std::function<void()> task);

// Runs the queued GL tasks. GL thread only; does nothing when no GL state exists.
void run_gl_tasks();

// True once the thread that runs the frame (and owns the context) is known.
bool has_gl_context();

}  // namespace detail
}  // namespace gl
