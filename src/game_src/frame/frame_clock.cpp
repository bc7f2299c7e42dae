/*
 * Sums clamped steps in double and derives the float copies from them, so float rounding never
 * accumulates.
 */
#include "game_src/frame/frame_clock.h"

#include <algorithm>

#include "kestel_src/host_options.h"

namespace game {

void FrameClock::Tick(std::int64_t now_ns) {
    // A 100 ms gap adds 1/15 s; the rest is dropped, not caught up.
    step_ = std::clamp(static_cast<double>(now_ns - last_ns_) * 1e-9, kMinStep, kMaxStep);
    game_time_ += step_;
    last_ns_ = now_ns;
    ++frame_count_;
    game_time_f_ = static_cast<float>(game_time_);
    step_f_ = static_cast<float>(step_);
}

void FrameClock::Tick() {
    Tick(kestel::frame_time_ns());
}

}  // namespace game
