/*
 * Checks what a default-constructed MinimapState holds before anything has updated it: no
 * highlight, a button no touch can hit, three cameras that agree, and a position mapping that can
 * already be called.
 */
#include "game_src/gamemenu/minimap_state.h"

#include <gtest/gtest.h>

namespace {

using game::ns_gamemenu::highlight_t;

TEST(MinimapState, AFreshStateSelectsNothingAndHasThreeIdenticalDefaultCameras) {
    game::ns_gamemenu::MinimapState const s;
    EXPECT_FALSE(s.highlight_.has_value());
    EXPECT_EQ(s.highlight_, highlight_t{});
    EXPECT_EQ(s.pin_scale_, 1.0f);
    EXPECT_EQ(s.cam_current_, s.cam_target_);
    EXPECT_EQ(s.cam_saved_, s.cam_target_);
    EXPECT_EQ(s.cam_current_.height_, 1200.0f);
    EXPECT_EQ(s.cam_current_.fov_, 60.0f);
    EXPECT_EQ(s.cam_current_.polar_, 2.4f);
    EXPECT_EQ(s.cam_current_.near_far_, game::ns_gamemenu::MinimapLimits().near_far);
    EXPECT_EQ(s.lower_center_button_.alpha_, 0.0f);
    EXPECT_LT(s.lower_center_button_.rect_.x1, s.lower_center_button_.rect_.x0);  // taps nothing
    EXPECT_EQ(s.height_scale_, 1.0f);
    ASSERT_TRUE(s.wpos_to_mappos_);
    // The default mapping is not the identity: x and y pass through, while z is tripled, 5 to 15.
    EXPECT_EQ(s.wpos_to_mappos_({3.0f, 4.0f, 5.0f}), (math::Vec3<float>{3.0f, 4.0f, 15.0f}));
    EXPECT_EQ(s.slide_, 100.0f);
    EXPECT_EQ(s.slide_target_, 100.0f);
}

}  // namespace
