#include "game_src/world/track_sampler.h"

#include <gtest/gtest.h>

namespace {

using V3 = math::Vec3<float>;

// Samples at least 1 m apart (squared 1) and 0.1 s apart.
game::TrackSampler Sampler() {
    return game::TrackSampler{.min_distance_sq = 1.0f, .min_interval = 0.1f};
}

TEST(TrackSampler, LaysTwoSegmentsBehindEachAcceptedSample) {
    game::TrackSampler track = Sampler();
    EXPECT_FALSE(track.Update({10, 0, 0}, 1.0f));  // starts the track
    auto const first = track.Update({10, 2, 0}, 1.2f);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->first, (math::Line3<float>{{10, 0, 0}, {10, 0, 0}}));
    EXPECT_EQ(first->second, (math::Line3<float>{{10, 0, 0}, {10, 2, 0}}));
    auto const second = track.Update({11, 4, 0}, 1.4f);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->first, (math::Line3<float>{{10, 0, 0}, {10, 2, 0}}));
    EXPECT_EQ(second->second, (math::Line3<float>{{10, 2, 0}, {11, 4, 0}}));
}

// A new sampler's last point is the origin: a first sample within the minimum distance of it is
// too close like any other, and the track starts with the next one.
TEST(TrackSampler, ANewSamplerStartsWithItsFirstAcceptedSample) {
    game::TrackSampler track = Sampler();
    EXPECT_FALSE(track.Update({0, 0.5f, 0}, 1.0f));
    EXPECT_TRUE(track.restart);
    EXPECT_FALSE(track.Update({0, 3, 0}, 1.2f));
    EXPECT_FALSE(track.restart);
    EXPECT_TRUE(track.Update({0, 5, 0}, 1.4f));
}

TEST(TrackSampler, TooCloseOrTooSoonKeepsItsState) {
    game::TrackSampler track = Sampler();
    track.Update({0, -2, 0}, 1.0f);
    track.Update({0, 2, 0}, 1.2f);
    game::TrackSampler const before = track;
    EXPECT_FALSE(track.Update({0, 2.9f, 0}, 2.0f));  // 0.9 m from the last point
    EXPECT_FALSE(track.Update({0, 6, 0}, 1.25f));    // 0.05 s after it
    EXPECT_EQ(track.last_point, before.last_point);
    EXPECT_EQ(track.older_point, before.older_point);
    EXPECT_EQ(track.last_time, before.last_time);
    auto const next = track.Update({0, 3, 0}, 1.5f);  // exactly the minimum distance: accepted
    ASSERT_TRUE(next);
    EXPECT_EQ(next->second, (math::Line3<float>{{0, 2, 0}, {0, 3, 0}}));
}

TEST(TrackSampler, AJumpOfMoreThanEightMetresStartsANewTrack) {
    game::TrackSampler track = Sampler();
    track.Update({0, -2, 0}, 1.0f);
    track.Update({0, 2, 0}, 1.2f);
    EXPECT_FALSE(track.Update({0, 11, 0}, 1.4f));  // 9 m: no line across the gap
    EXPECT_EQ(track.older_point, (V3{0, 11, 0}));
    EXPECT_EQ(track.last_point, (V3{0, 11, 0}));
    auto const resumed = track.Update({0, 13, 0}, 1.6f);
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->first, (math::Line3<float>{{0, 11, 0}, {0, 11, 0}}));
    EXPECT_EQ(resumed->second, (math::Line3<float>{{0, 11, 0}, {0, 13, 0}}));
    // Exactly 8 m is still one track.
    EXPECT_TRUE(track.Update({0, 21, 0}, 1.8f));
}

TEST(TrackSampler, ARestartRequestStartsTheNextTrackAfresh) {
    game::TrackSampler track = Sampler();
    track.Update({0, -2, 0}, 1.0f);
    track.Update({0, 2, 0}, 1.2f);
    track.restart = true;
    EXPECT_FALSE(track.Update({0, 4, 0}, 1.4f));
    EXPECT_FALSE(track.restart);
    auto const next = track.Update({0, 6, 0}, 1.6f);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->first, (math::Line3<float>{{0, 4, 0}, {0, 4, 0}}));
}

}  // namespace
