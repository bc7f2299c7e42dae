#include "math_src/remap.h"

#include <gtest/gtest.h>

#include "math_src/fade_times.h"

namespace {

TEST(RemapClamped, MapsLinearlyAndClampsToTheTargetRange) {
    struct case_t {
        float v, a0, a1, b0, b1, want;
    };
    case_t const cases[] = {
        {5, 0, 10, 0, 1, 0.5f},
        {5, 0, 10, 1, 0, 0.5f},  // a falling target, as fades out use
        {12, 0, 10, 1, 0, 0},
        {-3, 0, 10, 1, 0, 1},
        {2.5f, 0, 10, 100, 200, 125},
        {30, 20, 40, -1, 1, 0},
        {15, 20, 10, 0, 1, 0.5f},  // a falling source range
        {25, 20, 10, 0, 1, 0},
        // An empty source range is a step with its midpoint on the step.
        {3, 3, 3, 0, 1, 0.5f},
        {2, 3, 3, 0, 1, 0},
        {4, 3, 3, 0, 1, 1},
        {3, 3, 3, 1, 0, 0.5f},
        {2, 3, 3, 1, 0, 1},
    };
    for (case_t const& c : cases) {
        EXPECT_FLOAT_EQ(math::remap_clamped(c.v, c.a0, c.a1, c.b0, c.b1), c.want)
            << c.v << " [" << c.a0 << ", " << c.a1 << "] -> [" << c.b0 << ", " << c.b1 << "]";
        EXPECT_EQ(math::remap_clamped_fwd(c.v, c.a0, c.a1, c.b0, c.b1),
                  math::remap_clamped(c.v, c.a0, c.a1, c.b0, c.b1));
    }
}

TEST(FadeEnvelope, RisesAfterTheStartAndFallsAfterTheEnd) {
    struct case_t {
        math::FadeTimes times;
        float fade_in, fade_out, want;
    };
    case_t const cases[] = {
        {{.start = {}, .end = {}, .now = 5}, 1, 1, 0},  // never started
        {{.start = {}, .end = 1.0f, .now = 5}, 1, 1, 0},
        {{.start = 0.0f, .end = {}, .now = 0.5f}, 2, 1, 0.25f},
        {{.start = 0.0f, .end = {}, .now = -1}, 2, 1, 0},  // before the start
        {{.start = 0.0f, .end = {}, .now = 9}, 2, 1, 1},
        {{.start = 0.0f, .end = 5.0f, .now = 4}, 2, 4, 1},  // fully in, not yet ended
        {{.start = 0.0f, .end = 5.0f, .now = 6}, 2, 4, 0.75f},
        {{.start = 0.0f, .end = 5.0f, .now = 20}, 2, 4, 0},
        {{.start = 0.0f, .end = 0.5f, .now = 1}, 2, 1, 0.25f},  // ended while fading in: 0.5 x 0.5
        // An end older than the start belongs to an earlier window: the larger ramp counts.
        {{.start = 5.0f, .end = 2.0f, .now = 6}, 2, 4, 0.5f},
        {{.start = 5.0f, .end = 4.5f, .now = 5.5f}, 2, 4, 0.75f},
        // A zero span switches, half-way exactly at the time.
        {{.start = 3.0f, .end = {}, .now = 2.9f}, 0, 0, 0},
        {{.start = 3.0f, .end = {}, .now = 3}, 0, 0, 0.5f},
        {{.start = 3.0f, .end = {}, .now = 3.1f}, 0, 0, 1},
        {{.start = 1.0f, .end = 3.0f, .now = 3}, 0, 0, 0.5f},
        {{.start = 1.0f, .end = 3.0f, .now = 3.1f}, 0, 0, 0},
    };
    for (case_t const& c : cases) {
        EXPECT_FLOAT_EQ(math::fade_envelope(c.times, c.fade_in, c.fade_out), c.want)
            << c.times.start.value_or(-1) << " " << c.times.end.value_or(-1) << " " << c.times.now;
    }
}

}  // namespace
