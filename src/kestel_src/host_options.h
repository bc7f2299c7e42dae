#pragma once
// What the host process tells the platform layer before the entry runs. On a phone the display and
// its refresh clock are given; on Linux the `main` of application_src chooses them from its command
// line (a window size for desktop and headless runs, a fixed time step so that runs repeat).

#include <cstdint>
#include <optional>

#include "kestel_src/basic_types.h"

namespace kestel {

struct host_options_t {
    std::optional<int2> window_size;           // windowed at this size instead of full-screen
    std::optional<std::int64_t> fixed_step_ns;  // every frame advances the frame clock by exactly this
    bool inline_worker = false;                 // the frame driver runs its worker's jobs on the main thread
    bool touch_markers = false;                 // the frames mark every finger with a square
};

// Set by the host before `app::sdl_zuv_main`; read on the main thread afterwards.
host_options_t& host_options();

// The frame clock: the steady-clock time of the current frame in nanoseconds, stamped once at the
// start of every frame callback. With a fixed step it starts at 0 and advances by exactly the step,
// whatever the wall clock does. Main thread writes; any thread may read.
std::int64_t frame_time_ns();
void advance_frame_time();

}  // namespace kestel
