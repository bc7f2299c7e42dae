#include "gl_src/gl_task_list.h"

#include <utility>

#include "gl_src/gl_global_state.h"
#include "util_src/frame_thread.h"
#include "util_src/log.h"

namespace gl {

void GLTaskList::queue(task_t task) {
    std::lock_guard const lock(lock_);
    tasks_.push_back(std::move(task));
    pending_.fetch_add(1);
}

void GLTaskList::run() {
    if (pending_.load() == 0) return;
    std::vector<task_t> batch;
    {
        std::lock_guard const lock(lock_);
        batch.swap(tasks_);
    }
    // Outside the lock: a task may queue another, which lands in the fresh list and runs next time.
    for (task_t& task : batch) {
        task();
        pending_.fetch_sub(1);
    }
}

void GLTaskList::discard() {
    std::vector<task_t> dropped;
    {
        std::lock_guard const lock(lock_);
        dropped.swap(tasks_);
        pending_.fetch_sub(static_cast<std::int64_t>(dropped.size()));
    }
    // The tasks die here, outside the lock, in case something they captured queues work as it dies.
}

namespace detail {

bool gl_teardown_begun() { return context_lost.load() || state_destroyed.load(); }

void queue_gl_task(std::function<void()> task) {
    if (gl_teardown_begun()) return;
    GLGlobalState* state = GLGlobalState::instance_if_constructed();
    if (state == nullptr) {
        LOG_W << "GL: No GL state, dropped a GL task";
        return;
    }
    state->tasks_.queue(std::move(task));
}

void run_gl_tasks() {
    if (GLGlobalState* state = GLGlobalState::instance_if_constructed()) state->tasks_.run();
}

bool has_gl_context() { return util::frame_thread().has_value(); }

}  // namespace detail

}  // namespace gl
