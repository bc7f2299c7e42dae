/*
 * Runs the work on a thread begun in the constructor, or inside join when starting one failed.
 * Both ways store an exception in failure_, and join rethrows it.
 */
#include "util_src/ahead_task.h"

#include <system_error>
#include <utility>

#include "util_src/log.h"

namespace util {
namespace {

std::thread start_std_thread(std::function<void()> body) {
    return std::thread(std::move(body));
}

}  // namespace

ahead_task::ahead_task(work_fn work) : ahead_task(std::move(work), &start_std_thread) {}

ahead_task::ahead_task(work_fn work, thread_starter_fn const& start) : work_(std::move(work)) {
    try {
        thread_ = start([this] {
            try {
                work_();
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is kept
                // for join.
                failure_ = std::current_exception();
            }
        });
    } catch (std::system_error const& e) {
        LOG_W << "Could not start a thread, the work runs when joined:" << e.what();
    }
}

ahead_task::~ahead_task() {
    if (joined_)
        return;
    try {
        join();
    } catch (std::exception const& e) {
        LOG_E << "Work ahead failed, never joined:" << e.what();
    } catch (...) {
        LOG_E << "Work ahead failed, never joined";
    }
}

void ahead_task::wait_or_run() {
    if (thread_.joinable()) {
        thread_.join();
        return;
    }
    try {
        work_();
    } catch (...) {
        failure_ = std::current_exception();
    }
}

void ahead_task::join() {
    if (joined_)
        return;
    // Set before the rethrow, so the destructor does not join again after a join that threw.
    joined_ = true;
    wait_or_run();
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
}

}  // namespace util
