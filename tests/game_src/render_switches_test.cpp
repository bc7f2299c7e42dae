// A fresh session draws every render feature: the switches the draw code tests start on.

#include <gtest/gtest.h>

#include "game_src/session/misc_immortal_data.h"

TEST(RenderSwitches, AFreshSessionDrawsEveryFeature) {
    game::MiscImmortalData immortal;
    game::RenderSwitches const& s = immortal.Data().render_switches_;
    // Bit 0 of the bit switches, the whole value of the others.
    EXPECT_TRUE(s.particles_on & 1);
    EXPECT_TRUE(s.occlusion_pass & 1);
    EXPECT_EQ(s.ground_on, 1);
    EXPECT_EQ(s.late_groups_on, 1);
    EXPECT_EQ(s.background_on, 1);
    EXPECT_EQ(s.depth_blur_on, 1);
    EXPECT_EQ(s.post_process_on, 1);
    EXPECT_EQ(s.blur_kernel_size, 5);
    EXPECT_FALSE(s.gamma_off & 1);
    EXPECT_LE(s.debug_overlay, 0);
    EXPECT_EQ(s.touch_markers, 0);  // a debugging aid, off
}
