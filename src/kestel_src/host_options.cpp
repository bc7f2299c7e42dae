/*
 * Holds the process-wide host options and the frame clock, whose time and started flag are two
 * atomics. Readers get the stored stamp, so the time stands still until the next advance.
 */
#include "kestel_src/host_options.h"

#include <atomic>
#include <chrono>

namespace kestel {
namespace {

std::atomic<std::int64_t> g_frame_time_ns{0};
std::atomic<bool> g_frame_time_started{false};

std::int64_t steady_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

host_options_t& host_options() {
    static host_options_t options;
    return options;
}

std::int64_t frame_time_ns() {
    // A read before the first advance makes that advance itself; with a fixed step the next
    // advance then stores the step, not 0.
    if (!g_frame_time_started.load(std::memory_order_acquire)) advance_frame_time();
    return g_frame_time_ns.load(std::memory_order_acquire);
}

void advance_frame_time() {
    auto const& step = host_options().fixed_step_ns;
    bool const first = !g_frame_time_started.exchange(true, std::memory_order_acq_rel);
    if (step) {
        g_frame_time_ns.store(first ? 0 : g_frame_time_ns.load() + *step, std::memory_order_release);
    } else {
        g_frame_time_ns.store(steady_now_ns(), std::memory_order_release);
    }
}

}  // namespace kestel
