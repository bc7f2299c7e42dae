/*
 * Keeps one thread id in a function-local static, where the default id means none.
 */
#include "util_src/frame_thread.h"

namespace util {

void reset_static_state_once() { (void)frame_thread_record(); }

frame_thread_record_t& frame_thread_record() {
    static frame_thread_record_t record;
    return record;
}

bool record_frame_thread_once() {
    // The exchange succeeds only against the default id, so later callers change nothing.
    std::thread::id none{};
    return frame_thread_record().thread.compare_exchange_strong(none, std::this_thread::get_id());
}

std::optional<std::thread::id> frame_thread() {
    std::thread::id const id = frame_thread_record().thread.load();
    if (id == std::thread::id{}) return std::nullopt;
    return id;
}

// An empty optional equals no id, giving false while none is recorded.
bool on_frame_thread() { return frame_thread() == std::this_thread::get_id(); }

void forget_frame_thread() { frame_thread_record().thread.store(std::thread::id{}); }

}  // namespace util
