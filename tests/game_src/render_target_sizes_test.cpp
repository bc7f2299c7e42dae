// The frame target sizes the globals keep: from the window and the resolution setting, and computed
// again only when either changes.

#include "game_src/frame/render_target_sizes.h"

#include <gtest/gtest.h>

#include <optional>

#include "game_src/saves/preferences_local.h"
#include "kestel_src/env.h"

namespace {

// An env with a 600 x 300 screen over a 1200 x 600 drawable; destroyed with the test when the test
// made it.
class TargetSizes : public ::testing::Test {
protected:
    TargetSizes() : made_(!kestel::env::exists()), env_(kestel::env::create_if_missing()) {
        env_.drawable_size() = {600, 300};
        env_.framebuffer_size() = {1200, 600};
    }
    ~TargetSizes() override {
        if (made_)
            kestel::env::destroy();
    }

    bool made_;
    kestel::env& env_;
};

TEST_F(TargetSizes, TheResolutionSettingDividesTheDrawableAndAnyOtherValueReadsNormal) {
    struct case_t {
        char const* setting;  // null: absent
        math::Vec2<std::int32_t> render;
    };
    case_t const cases[] = {
        {"1", {400, 200}}, {"3", {600, 300}}, {"5", {1200, 600}}, {nullptr, {600, 300}},
        {"2", {600, 300}}, {"4", {600, 300}}, {"0", {600, 300}},  {"high", {600, 300}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "absent");
        game::PreferencesLocal prefs;
        if (c.setting)
            prefs.SetString("gfx_resolution", c.setting);
        game::RenderTargetSizes const s = game::ComputeRenderTargetSizes(env_, prefs);
        EXPECT_EQ(s.render, c.render);
        EXPECT_EQ(s.render_f, (math::Vec2<float>{static_cast<float>(c.render.x), static_cast<float>(c.render.y)}));
        EXPECT_EQ(s.screen, (math::Vec2<std::int32_t>{600, 300}));
        EXPECT_EQ(s.drawable, (math::Vec2<std::int32_t>{1200, 600}));
        EXPECT_EQ(s.occlusion, (math::Vec2<std::int32_t>{1024, 1024}));
    }
}

// A changed setting waits for its explicit update; a resized window is picked up by the next check.
TEST_F(TargetSizes, AreComputedAgainWhenTheWindowIsResizedOrTheUpdateIsForced) {
    game::PreferencesLocal prefs;
    prefs.SetString("gfx_resolution", "5");
    game::RenderTargetSizes sizes = game::ComputeRenderTargetSizes(env_, prefs);

    prefs.SetString("gfx_resolution", "1");
    EXPECT_FALSE(game::UpdateRenderTargetSizes(sizes, env_, prefs));
    EXPECT_EQ(sizes.render, (math::Vec2<std::int32_t>{1200, 600}));
    EXPECT_TRUE(game::UpdateRenderTargetSizes(sizes, env_, prefs, true));
    EXPECT_EQ(sizes.render, (math::Vec2<std::int32_t>{400, 200}));

    env_.framebuffer_size() = {900, 300};
    EXPECT_TRUE(game::UpdateRenderTargetSizes(sizes, env_, prefs));
    EXPECT_EQ(sizes.drawable, (math::Vec2<std::int32_t>{900, 300}));
    EXPECT_EQ(sizes.render, (math::Vec2<std::int32_t>{300, 100}));
    env_.drawable_size() = {450, 150};
    EXPECT_TRUE(game::UpdateRenderTargetSizes(sizes, env_, prefs));
    EXPECT_EQ(sizes.screen, (math::Vec2<std::int32_t>{450, 150}));
    EXPECT_FALSE(game::UpdateRenderTargetSizes(sizes, env_, prefs));
}

}  // namespace
