#include "game_src/general_handlers/post_process_handler.h"

#include <gtest/gtest.h>

#include "game_src/frame/frame_info.h"
#include "game_src/environment/season_env.h"

namespace {

using game::EPostProcessCase;

// A PostPassIntoBoundFramebuffer event draws the generic pass into the bound framebuffer whatever
// the quality and the switch; otherwise the generic pass needs both the switch at 1 and quality 3.
TEST(PostProcessHandler, ChoosesThePassByFlagSwitchAndQuality) {
    struct Case {
        bool into_bound_framebuffer;
        std::uint8_t post_process_on;
        std::int32_t quality;
        EPostProcessCase want;
    };
    for (Case const c : {Case{true, 0, 1, EPostProcessCase::IntoBound}, Case{true, 1, 3, EPostProcessCase::IntoBound},
                         Case{false, 1, 3, EPostProcessCase::Generic}, Case{false, 1, 1, EPostProcessCase::LowQuality},
                         Case{false, 0, 3, EPostProcessCase::LowQuality},
                         Case{false, 2, 3, EPostProcessCase::LowQuality}})
        EXPECT_EQ(game::ChoosePostProcessCase(c.into_bound_framebuffer, c.post_process_on, c.quality), c.want)
            << c.into_bound_framebuffer << " " << int(c.post_process_on) << " " << c.quality;
}

TEST(PostProcessHandler, KeepsQualityOneAndTurnsEveryOtherSettingIntoThree) {
    for (auto const [pref, want] : {std::pair{1u, 1}, {2u, 3}, {3u, 3}, {0u, 3}, {7u, 3}})
        EXPECT_EQ(game::PostProcessQuality(pref), want) << pref;
}

// Identical settings build the name once; any changed field (or quality) builds it again, and the
// name carries the settings' switches.
TEST(PostProcessHandler, BuildsTheGenericProgramNameOnlyWhenTheSettingsChange) {
    game::GenericProgramName names;
    game::post_process_settings_t s;
    s.gamma = 1.0f / 2.2f;
    s.film_grain = 1.0f / 32.0f;
    std::string const first = names.Get(s, 3);
    EXPECT_EQ(first,
              "PostProcess_Generic:CHROMATIC_ABBERATION 0:DITHER 0:FILM_GRAIN 1:FOG 0:FXAA 0:GAMMA 1:GFX_QUALITY 3:"
              "TONE_MAPPING 0:VIGNETTE 0");
    names.Get(s, 3);
    EXPECT_EQ(names.builds(), 1u);

    s.vignette_colour.y = 0.5f;  // no switch of its own, but a changed field
    EXPECT_EQ(names.Get(s, 3), first);
    EXPECT_EQ(names.builds(), 2u);
    s.gamma.reset();
    EXPECT_NE(names.Get(s, 3).find(":GAMMA 0:"), std::string::npos);
    EXPECT_EQ(names.builds(), 3u);
    EXPECT_NE(names.Get(s, 5).find(":GFX_QUALITY 5:"), std::string::npos);
    EXPECT_EQ(names.builds(), 4u);
}

}  // namespace
