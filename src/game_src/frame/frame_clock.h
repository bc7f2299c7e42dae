#pragma once
// The game's clock: one tick per frame. The step is the time since the last tick, clamped so that
// a hitch never moves the game by more than 1/15 s and a burst of frames never by less than
// 1/240 s. The time comes from the platform's frame clock, which a fixed time step makes
// repeatable; nothing here reads the wall clock. Steps are taken between whole nanoseconds, so two
// runs with the same fixed step advance the game by identical steps wherever their clocks started.
//
//   clock.Tick();                        // main thread, once per frame
//   float const t = clock.game_time_f_;  // what this frame's update and events use
//
// Main thread only (the frame driver and the loading screens).

#include <cstdint>

namespace game {

struct FrameClock {
    static constexpr double kMinStep = 1.0 / 240.0;  // seconds
    static constexpr double kMaxStep = 1.0 / 15.0;

    std::int64_t last_ns_ = -1'000'000'000;  // the platform clock at the last tick
    double game_time_ = 0.0;                 // seconds of game time
    double step_ = 1.0 / 60.0;               // seconds, the last tick's step
    std::uint64_t frame_count_ = 0;
    float game_time_f_ = 0.0f;
    float step_f_ = 1.0f / 60.0f;

    // Advances the clock to `now_ns` of the platform clock.
    void Tick(std::int64_t now_ns);
    // Advances it to the platform's current frame time.
    void Tick();
};

}  // namespace game
