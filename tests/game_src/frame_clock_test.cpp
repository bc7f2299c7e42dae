#include "game_src/frame/frame_clock.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kMs = 1'000'000;

TEST(FrameClock, StepIsTheTimeSinceTheLastTickClamped) {
    struct case_t {
        std::int64_t last_ns;
        std::int64_t now_ns;
        double step;
    };
    case_t const cases[] = {
        {1000 * kMs, 1020 * kMs, 0.020},        // an ordinary frame
        {1000 * kMs, 1001 * kMs, 1.0 / 240.0},  // a burst: at least 1/240 s
        {1000 * kMs, 1000 * kMs, 1.0 / 240.0},  // a clock that did not move
        {1000 * kMs, 3000 * kMs, 1.0 / 15.0},   // a hitch: at most 1/15 s
        {-1000 * kMs, 0, 1.0 / 15.0},           // the first tick of new globals
    };
    for (auto const& c : cases) {
        game::FrameClock clock;
        clock.last_ns_ = c.last_ns;
        clock.game_time_ = 10.0;
        clock.Tick(c.now_ns);
        EXPECT_NEAR(clock.step_, c.step, 1e-12) << c.last_ns << " -> " << c.now_ns;
        EXPECT_NEAR(clock.game_time_, 10.0 + c.step, 1e-12);
        EXPECT_EQ(clock.last_ns_, c.now_ns);
        EXPECT_EQ(clock.frame_count_, 1u);
        EXPECT_EQ(clock.step_f_, static_cast<float>(clock.step_));
        EXPECT_EQ(clock.game_time_f_, static_cast<float>(clock.game_time_));
    }
}

// Fixed steps repeat exactly, wherever the platform clock stood when the run began.
TEST(FrameClock, TheSameStepsGiveTheSameGameTimeFromAnyStart) {
    game::FrameClock early;
    game::FrameClock late;
    std::int64_t const step = 16'666'667;
    for (int i = 0; i < 500; ++i) {
        early.Tick(i * step);
        late.Tick(123'456'789'000 + i * step);
    }
    EXPECT_EQ(early.game_time_, late.game_time_);
    EXPECT_NEAR(early.game_time_, 1.0 / 15.0 + 499 * 0.016666667, 1e-9);
    EXPECT_EQ(early.frame_count_, 500u);
}

}  // namespace
