#include <gtest/gtest.h>

#include "gfx_src/ping_pong_frames.h"

namespace {

TEST(PingPongFrames, RunsForwardThenBackAndStaysInTheAtlas) {
    struct Case {
        float x;
        std::uint32_t first, second;
        float t;
    };
    for (Case const c : {Case{0.0f, 0, 0, 0.0f},        // the start
                         Case{7.25f, 7, 8, 0.25f},      // forward, between two frames
                         Case{15.75f, 15, 15, 0.25f},   // the turn: the frame after 15 stays 15
                         Case{20.0f, 11, 11, 0.0f},     // on the way back
                         Case{31.0f, 0, 0, 0.0f},       // a whole cycle later
                         Case{38.25f, 7, 8, 0.25f},     // the next cycle repeats the first
                         Case{-23.75f, 7, 8, 0.25f}}) {  // before the start, the same cycle
        gfx::ping_pong_t const f = gfx::PingPongFrames(c.x);
        EXPECT_EQ(f.first, c.first) << c.x;
        EXPECT_EQ(f.second, c.second) << c.x;
        EXPECT_NEAR(f.t, c.t, 1e-5f) << c.x;
    }
}

TEST(PingPongFrames, FramesNameTheirAtlasCellByRowsOfFour) {
    EXPECT_EQ(gfx::AtlasCorner(0), (math::Vec2<float>{0.0f, 0.0f}));
    EXPECT_EQ(gfx::AtlasCorner(6), (math::Vec2<float>{0.5f, 0.25f}));
    EXPECT_EQ(gfx::AtlasCorner(15), (math::Vec2<float>{0.75f, 0.75f}));
}

}  // namespace
