#pragma once
// The frame-thread record: which thread runs the frame (and so owns the GL context), plus two flag
// bytes of the loading sequence. One function-local static, zeroed on first use and destroyed at
// exit.
//
//   util::record_frame_thread_once();    // frame driver, every frame; only the first call counts
//   if (util::frame_thread()) { ... }    // the GL thread is known

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>

namespace util {

struct frame_thread_record_t {
    // flags[0] is cleared by the loading sequence while it builds its steps; flags[1] has no user
    // yet. Main thread only.
    std::array<std::uint8_t, 2> flags{};
    // The thread that runs the frame; a default id while none is known. Atomic because holders
    // on loading threads may ask whether the GL thread is known.
    std::atomic<std::thread::id> thread{};
};

// Makes sure the record exists (thread-safe static initialisation zeroes it on the first call).
void reset_static_state_once();

// The record itself; creates it on first use.
frame_thread_record_t& frame_thread_record();

// Records the calling thread as the frame thread unless one is already known. Returns true when
// this call recorded it.
bool record_frame_thread_once();

// The recorded frame thread, if any. Any thread.
std::optional<std::thread::id> frame_thread();

// True when a frame thread is known and it is the calling thread. Any thread.
bool on_frame_thread();

// Forgets the recorded thread, so that the next record_frame_thread_once() takes the caller. For a
// context re-created on another thread, and for tests.
void forget_frame_thread();

}  // namespace util
