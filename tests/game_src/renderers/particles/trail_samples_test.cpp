/*
 * Checks the trail functions by what they leave in a sample vector and a seed cursor. TrailAppend
 * spreads a given number of samples over an emission, TrailPush picks that number from the
 * distance moved and the spacing and returns either the new or the old position, and
 * TrimTrailBefore removes samples by age. The vector and the cursor go in by reference, so a
 * second append extends the same trail and carries on from the advanced cursor.
 */
#include "game_src/renderers/particles/trail_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using game::ns_particles::TrailEmitter;
using game::ns_particles::TrailSample;
using game::ns_particles::trail_emission_t;
using V3 = math::Vec3<float>;

// Both velocities point along +z and differ only in their fourth component, 1 and 3. A sample's
// direction is therefore (0, 0, 1) wherever it falls between them, so it can be compared exactly
// while the speed only gets bounds.
trail_emission_t Emission() {
    return {.segment = {{0, 0, 0}, {2, 0, 0}},
            .vel_a = {0, 0, 1, 1},
            .vel_b = {0, 0, 1, 3},
            .value_b_range = {0.5f, 0.75f},
            .value_a_range = {0.2f, 0.4f}};
}

TEST(TrailSamples, AnAppendSpreadsItsSamplesOverTheSegmentAndTheRanges) {
    std::vector<TrailSample> trail;
    std::uint64_t cursor = 41;
    game::ns_particles::TrailAppend(3, Emission(), trail, 7.5f, cursor);
    ASSERT_EQ(trail.size(), 3u);
    EXPECT_EQ(cursor, 42u);
    // The cursor advances before it is scrambled: from 41 it goes to 42, and the scrambled 42 is
    // the first sample's seed.
    std::uint64_t const base = game::ns_particles::ScrambleCounter(42);
    for (std::size_t i = 0; i < trail.size(); ++i) {
        TrailSample const& s = trail[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(s.seed, base + i);
        EXPECT_EQ(s.spawn_time, 7.5f);
        EXPECT_EQ(s.direction, (V3{0, 0, 1}));
        EXPECT_GE(s.speed, 1.0f);
        EXPECT_LE(s.speed, 3.0f);
        EXPECT_GE(s.position.x, 0.0f);
        EXPECT_LE(s.position.x, 2.0f);
        EXPECT_EQ(s.position.y, 0.0f);
        EXPECT_GE(s.value_a, 0.2f);
        EXPECT_LE(s.value_a, 0.4f);
        EXPECT_GE(s.value_b, 0.5f);
        EXPECT_LE(s.value_b, 0.75f);
    }
    // Each sample reads values of its own: three samples in the same place would be one particle.
    EXPECT_FALSE(trail[0].position == trail[1].position && trail[1].position == trail[2].position);
}

TEST(TrailSamples, ConsecutiveAppendsUseDifferentSeedsAndValues) {
    std::vector<TrailSample> trail;
    std::uint64_t cursor = 0;
    game::ns_particles::TrailAppend(1, Emission(), trail, 0.0f, cursor);
    game::ns_particles::TrailAppend(1, Emission(), trail, 0.0f, cursor);
    ASSERT_EQ(trail.size(), 2u);
    EXPECT_EQ(cursor, 2u);
    EXPECT_NE(trail[0].seed, trail[1].seed);
    EXPECT_NE(trail[0].position, trail[1].position);
}

// The number of samples one push appends, for an emitter that moved `moved` metres since its last
// emission, with samples every 0.3 m.
TEST(TrailSamples, TrailPushesAtMostTwoSamplesPerCall) {
    struct case_t {
        char const* what;
        std::uint8_t has_last;
        float moved;
        std::size_t appended;
        bool moves_on;  // the push returns the new position
    };
    // The distance is held against the spacing before any rounding: 0.25 / 0.3 is 0.83 and would
    // round to one, yet nothing is appended. 10 / 0.3 is about 33 and is cut to two.
    case_t const cases[] = {
        {"less than the spacing", 1, 0.25f, 0, false},
        {"a spacing and two thirds rounds to two", 1, 0.5f, 2, true},
        {"a long jump still gives only two", 1, 10.0f, 2, true},
        {"just over the spacing", 1, 0.31f, 1, true},
        {"the first push of an emitter", 0, 10.0f, 1, true},
        {"the first push, not moved", 0, 0.0f, 1, true},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        TrailEmitter const emitter{.last_position = {5, 5, 5}, .has_last = c.has_last};
        V3 const here{5, 5 + c.moved, 5};
        std::vector<TrailSample> trail;
        std::uint64_t cursor = 0;
        V3 const next = game::ns_particles::TrailPush(emitter, here, Emission(), trail, 0.3f, 1.0f, cursor);
        EXPECT_EQ(trail.size(), c.appended);
        // Below the spacing the old position comes back, so a caller that stores the result lets
        // short steps add up.
        EXPECT_EQ(next, c.moves_on ? here : emitter.last_position);
    }
}

TEST(TrailSamples, AZeroSpacingNeverAppendsMoreThanTwo) {
    TrailEmitter const emitter{.last_position = {0, 0, 0}, .has_last = 1};
    // With no spacing, distance over spacing is 0 / 0 at rest and infinite otherwise, yet the
    // count must still be one or two.
    for (float moved : {0.0f, 0.01f, 100.0f}) {
        std::vector<TrailSample> trail;
        std::uint64_t cursor = 0;
        game::ns_particles::TrailPush(emitter, {moved, 0, 0}, Emission(), trail, 0.0f, 1.0f, cursor);
        EXPECT_GE(trail.size(), 1u) << moved;
        EXPECT_LE(trail.size(), 2u) << moved;
    }
}

TEST(TrailSamples, TrimDropsExactlyTheSamplesOlderThanTheMaximumAge) {
    auto trail_at = [](std::vector<float> const& times) {
        std::vector<TrailSample> trail;
        for (float t : times)
            trail.push_back(TrailSample{.spawn_time = t});
        return trail;
    };
    struct case_t {
        char const* what;
        std::vector<float> times;
        float now;
        std::vector<float> kept;
    };
    case_t const cases[] = {
        {"all younger", {4.5f, 4.75f, 5.0f}, 5.0f, {4.5f, 4.75f, 5.0f}},
        {"all older", {1.0f, 2.0f, 3.0f}, 5.0f, {}},
        {"the boundary sample stays", {3.0f, 4.0f, 4.5f}, 5.0f, {4.0f, 4.5f}},
        {"empty", {}, 5.0f, {}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TrailSample> trail = trail_at(c.times);
        // A maximum age of 1 at time 5 puts the limit at 4.0. The rows list their times in
        // ascending order, so an unsorted trail is not covered.
        game::ns_particles::TrimTrailBefore(trail, 1.0f, c.now);
        std::vector<float> kept;
        for (TrailSample const& s : trail)
            kept.push_back(s.spawn_time);
        EXPECT_EQ(kept, c.kept);
    }
}

}  // namespace
