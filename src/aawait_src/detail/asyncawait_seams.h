#pragma once
// The two process-wide pieces of the loading queue that tests need to control: how a kind-1 task gets
// its thread, and the longest kind-0 task time behind the "Max asyncawait time:" line. Not for game
// code; the queue itself is in aawait_src/asyncawait.h.

#include <functional>

namespace aawait::detail {

// Starts `body` on a new detached thread; throws std::system_error when no thread can be created.
using thread_starter_t = void (*)(std::function<void()> body);

// The starter every queue uses: a std::thread, detached at once.
void default_thread_starter(std::function<void()> body);
// Replaces the starter for every queue and returns the previous one. Call it while no queue takes a
// task (the starter is read by work_for, on the main thread).
thread_starter_t exchange_thread_starter(thread_starter_t starter);

// Forgets the longest kind-0 task time, so that the next kind-0 task counts as the first one again.
void reset_max_task_time();

}  // namespace aawait::detail
