// The flow handler's rules: the rate each activity steers towards, and when a run starts and ends.

#include "game_src/general_handlers/flow_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FlowHandler, TheRateFollowsTheFirstActivityThatApplies) {
    game::flow_anchors_t base;
    base.steer_start[0] = 10.0f;
    base.steer_rate[0] = 0.2f;
    base.steer_start[1] = 10.0f;
    base.steer_rate[1] = 0.4f;
    base.air_rate = 0.3f;
    base.rail_rate = 0.5f;
    base.glide_start = 10.0f;
    base.glide_rate = 0.9f;
    game::flow_anchors_t trick = base;
    trick.trick_time = 10.0f;
    trick.trick_value = 550.0f;
    game::flow_anchors_t big_trick = trick;
    big_trick.trick_value = 900.0f;
    struct case_t {
        std::string what;
        game::flow_anchors_t anchors;
        game::flow_activity_t activity;
        float now;
        float rate;
    };
    std::vector<case_t> const cases = {
        {"gliding, at its start", base, {}, 10.0f, 0.9f},
        {"gliding sinks to 0.1 in 0.25 s", base, {}, 10.125f, 0.5f},
        {"gliding long", base, {}, 20.0f, 0.1f},
        {"steering right, half way", base, {.steer = {true, false}}, 10.4f, 0.4f},
        {"steering left, at its end", base, {.steer = {false, true}}, 10.8f, 0.6f},
        {"in the air", base, {.airborne_since = 10.0f}, 10.25f, 0.5f},
        {"on a rail", base, {.rail_since = 10.0f}, 11.0f, 0.7f},
        {"steering wins over the air", base, {.steer = {true, false}, .airborne_since = 10.0f}, 10.8f, 0.6f},
        {"a trick of 550", trick, {.steer = {true, false}}, 10.5f, 0.875f},
        {"a trick of 800 or more gives 1", big_trick, {}, 10.9f, 1.0f},
        {"a trick a second ago no longer counts", big_trick, {}, 11.0f, 0.1f},
    };
    for (case_t const& c : cases)
        EXPECT_NEAR(game::FlowRate(c.anchors, c.activity, c.now), c.rate, 1e-4f) << c.what;
}

TEST(FlowHandler, ARunStartsFastOnTheGroundAndEndsSlowOnTheGround) {
    // Starts: more than 5 s after the last end, above 70 km/h, not in the air.
    EXPECT_TRUE(game::FlowRunStarts(20.0f, 10.0f, 75.0f, false));
    EXPECT_FALSE(game::FlowRunStarts(14.0f, 10.0f, 75.0f, false));
    EXPECT_FALSE(game::FlowRunStarts(20.0f, 10.0f, 65.0f, false));
    EXPECT_FALSE(game::FlowRunStarts(20.0f, 10.0f, 75.0f, true));
    // Ends: slow on the ground; a jump at 50 km/h keeps it; a rewind or the end of free roaming ends it.
    EXPECT_TRUE(game::FlowRunEnds(false, 60.0f, false, true));
    EXPECT_FALSE(game::FlowRunEnds(false, 50.0f, true, true));
    EXPECT_FALSE(game::FlowRunEnds(false, 75.0f, false, true));
    EXPECT_TRUE(game::FlowRunEnds(true, 90.0f, false, true));
    EXPECT_TRUE(game::FlowRunEnds(false, 90.0f, true, false));
}

}  // namespace
