// The depth blur handler: when blur is wanted, how its step, range, menu weight and focus plane move,
// the passing clouds of the mountain's cloud band, and over a session the fog it hands to its pass.

#include "game_src/general_handlers/depth_blur_handler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "game_src/environment/season_env.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/general_handlers/fog_handler.h"
#include "game_src/handler_fixture.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_state.h"

namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;

// Drift and colour values are picked so mistakes show: the two drift components differ in size and
// sign, so swapped axes would fail, and the alpha of 0.5 makes a colour that was not multiplied by
// it twice too large.
game::depth_blur_config_t const kConfig{
    .range = {0.12f, 0.55f}, .cloud_drift = {0.5f, -0.25f}, .cloud_colour = {0.5f, 0.6f, 0.8f, 0.5f}};

// Compares by component with an absolute tolerance, so a failure names the component that is off.
// Callers loosen the tolerance for angles.
void ExpectV3(V3 a, V3 b, std::string const& what, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Landscape play: the eye 30 m behind and 20 m above the rider at the origin, looking at it.
game::depth_blur_situation_t Play() {
    // The view direction has no x component, which lets the focus plane tests tell a plane that
    // contains the view from one that faces the eye. Fields not named here keep their defaults,
    // and tests switch on just what they need.
    return {.focus = {0.0f, 0.0f, 0.0f},
            .eye = {0.0f, -30.0f, 20.0f},
            .target = {0.0f, 0.0f, 0.0f},
            .up = {0.0f, 0.0f, 1.0f},
            .now = 10.0f,
            .step = 1.0f / 30.0f};
}

TEST(StepDepthBlur, StepAndRangeEaseTowardsTheSituationsTargets) {
    // Targets for one call on a fresh state. Two flags choose the step target: 2 in play, 4 when
    // blur is wanted without a menu page, 6 with one. The slow flag changes the rate and leaves
    // the target alone.
    struct Case {
        char const* what;
        bool wanted;
        bool menu_page;
        bool slow;
        float step_target;
        V2 range_target;
    } const cases[] = {
        {"play", false, false, false, 2.0f, kConfig.range},
        {"the map or title page", true, false, false, 4.0f, {0.0f, 0.1f}},
        {"another menu page", true, true, false, 6.0f, {0.0f, 0.1f}},
        {"a crash window eases slowly", true, true, true, 6.0f, {0.0f, 0.1f}},
    };
    for (Case const& c : cases) {
        game::depth_blur_state_t state;  // step 4, range (0, 0.1)
        game::depth_blur_situation_t s = Play();
        s.blur_wanted = c.wanted;
        s.menu_page = c.menu_page;
        s.slow_easing = c.slow;
        game::StepDepthBlur(state, s, kConfig);
        // One call covers a fixed share of the remaining gap. In play the step goes from 4 to 4 +
        // (2 - 4) * 0.05 = 3.9; a slow window with target 6 only reaches 4.001.
        float const k = c.slow ? 0.0005f : 0.05f;
        float const step = 4.0f + (c.step_target - 4.0f) * k;
        // The expectation repeats the snap rule: within 0.01 of the target the value becomes the
        // target itself. In this table it applies to the map page, which already starts at 4.
        EXPECT_FLOAT_EQ(state.step, std::abs(step - c.step_target) < 0.01f ? c.step_target : step) << c.what;
        V2 const range = V2{0.0f, 0.1f} + (c.range_target - V2{0.0f, 0.1f}) * k;
        EXPECT_NEAR(state.range.x, range.x, 1e-6f) << c.what;
        EXPECT_NEAR(state.range.y, range.y, 1e-6f) << c.what;
    }

    // Once close the values snap onto their targets.
    game::depth_blur_state_t state;
    // 0.005 is inside the snap distance. Easing alone would leave 2.00475, so the exact
    // comparisons below fail if the snap is lost. The range is displaced upwards in x and
    // downwards in y to cover both directions.
    state.step = 2.005f;
    state.range = kConfig.range + V2{0.005f, -0.005f};
    game::StepDepthBlur(state, Play(), kConfig);
    EXPECT_EQ(state.step, 2.0f);
    EXPECT_EQ(state.range, kConfig.range);
}

TEST(StepDepthBlur, AnOpenMenuPullsTheFocusPlaneOntoTheEyeAndAcrossTheView) {
    game::depth_blur_state_t state;
    // A fresh state starts with the weight at its menu end, so it is cleared here to begin from
    // settled play.
    state.menu_weight = 0.0f;
    game::depth_blur_situation_t s = Play();
    // The length is the square root of 30 * 30 + 20 * 20 = 1300, which makes this a unit vector
    // that can be compared with the plane's normal directly.
    V3 const n = V3{0.0f, -30.0f, 20.0f} / std::sqrt(1300.0f);  // from the target to the eye
    game::StepDepthBlur(state, s, kConfig);
    EXPECT_EQ(state.menu_weight, 0.0f);
    ExpectV3(state.focus_position, s.focus, "in play the focus is the rider");
    // The normal is perpendicular to the line from eye to rider, so the rider and everything along
    // that line lie in the plane of focus.
    ExpectV3(state.focus_normal, {-1.0f, 0.0f, 0.0f}, "in landscape play the plane holds the view");

    s.portrait = true;
    game::StepDepthBlur(state, s, kConfig);
    ExpectV3(state.focus_normal, n, "in portrait the plane faces the eye");

    s.portrait = false;
    s.blur_wanted = true;
    // At 0.02 per call, 48 calls are enough to climb from 0 to the cap of 0.95. A hundred calls
    // therefore also show that the weight stays there.
    for (int i = 0; i < 100; ++i)
        game::StepDepthBlur(state, s, kConfig);
    EXPECT_FLOAT_EQ(state.menu_weight, 0.95f);
    // The focus slides along the line from rider to eye by the weight: 0.95 of (0, -30, 20) is (0,
    // -28.5, 19).
    ExpectV3(state.focus_position, s.focus + (s.eye - s.focus) * 0.95f, "focus almost on the eye");
    // A dot product above 0.99 allows about 8 degrees between the normals; exact agreement is not
    // asked for, as the weight stops short of 1.
    EXPECT_GT(math::dot(state.focus_normal, n), 0.99f);

    s.blur_wanted = false;
    game::StepDepthBlur(state, s, kConfig);
    EXPECT_FLOAT_EQ(state.menu_weight, 0.93f);
}

TEST(DepthBlurWanted, TheMenuOrAPopupWhoseMenuPageAsksForIt) {
    // An empty page flag means that no menu page event is pushed at all, which differs from a page
    // whose flag is 0: a popup alone wants blur, a popup after a page with flag 0 does not. An
    // open menu wants blur even with flag 0.
    struct Case {
        char const* what;
        bool menu;
        bool popup;
        std::optional<std::uint8_t> page_flag;
        bool wanted;
    } const cases[] = {
        {"nothing open", false, false, std::nullopt, false},
        {"the menu", true, false, 0, true},
        {"a popup without menu pages", false, true, std::nullopt, true},
        {"a popup after a page with its flag", false, true, 1, true},
        {"a popup after a page without", false, true, 0, false},
    };
    for (Case const& c : cases) {
        game::EventHistory history;
        if (c.page_flag) {
            game::GameEvent e;
            e.type = game::EEvent::MenuPage;
            // The page is stamped and pushed before the menu or popup, because the popup's answer
            // depends on the page that preceded it.
            e.time = 0.5f;
            e.payload.value.emplace<game::ns_events::menu_page_t>(
                game::ns_events::menu_page_t{.page = 3, .flag = *c.page_flag});
            history.PushEvent(std::move(e));
        }
        if (c.menu)
            history.PushEmpty(game::EEvent::MenuOpened, 1.0f);
        if (c.popup) {
            game::GameEvent e;
            game::MakeEventPopup(e, 0, 0, "popup", 1.0f);
            history.PushEvent(std::move(e));
        }
        // The frame is advanced past the event times of 0.5 and 1 before the history is asked.
        history.AdvanceFrame(2.0f);
        EXPECT_EQ(game::DepthBlurWanted(history), c.wanted) << c.what;
    }
}

TEST(Clouds, PassInTheMountainsBandEveryTwoMinutes) {
    // Bands are fractions of the mountain's height. With heights from 100 to 1100, the fractions
    // 0.3 and 0.7 become 400 and 800.
    EXPECT_EQ(game::CloudBand("hirschalm"), (V2{0.8f, 1.0f}));
    EXPECT_EQ(game::CloudBand("waldtal"), (V2{0.4f, 0.6f}));
    EXPECT_EQ(game::CloudBand("firnhorn"), (V2{0.3f, 0.7f}));

    // A mountain from 100 to 1100: the band 400..800, fading over 10 on either side.
    struct Band {
        float z;
        float weight;
    } const bands[] = {{390.0f, 0.0f}, {395.0f, 0.5f}, {400.0f, 1.0f}, {600.0f, 1.0f},
                       {805.0f, 0.5f}, {810.0f, 0.0f}, {200.0f, -19.0f}};
    // The weight is capped at 1 inside the band but has no floor: at 200 it is (200 - 390) / 10 =
    // -19. Code that uses the weight has to handle negative values.
    for (Band const& b : bands)
        EXPECT_NEAR(game::CloudBandWeight(b.z, 100.0f, 1100.0f, {0.3f, 0.7f}), b.weight, 1e-4f) << b.z;

    // The target is 1 less up to half for a cloud, scaled by the band weight. At 75 seconds a
    // weight of 0.5 gives 1 - 0.5 * 0.5 = 0.75, and a weight of -3 counts as 0, so the light never
    // rises above 1.
    struct Light {
        float now;
        float band;
        bool allowed;
        float target;
    } const lights[] = {
        {30.0f, 1.0f, true, 1.0f},    // between clouds
        {62.5f, 1.0f, true, 0.75f},   // fading in: half of the smoothstep
        {75.0f, 1.0f, true, 0.5f},    // a cloud overhead
        {195.0f, 1.0f, true, 0.5f},   // two minutes later again
        {75.0f, 0.5f, true, 0.75f},   // at the band's edge, half the shadow
        {75.0f, -3.0f, true, 1.0f},   // outside the band
        {75.0f, 1.0f, false, 1.0f},   // a challenge, the telescope or a replay
    };
    for (Light const& l : lights)
        EXPECT_NEAR(game::CloudLightTarget(l.allowed, l.now, l.band), l.target, 1e-4f) << l.now << " " << l.band;
}

TEST(StepDepthBlur, TheCloudLightEasesAtOneUnitPerSecondAndTheCloudsDrift) {
    game::depth_blur_state_t state;
    state.cloud_light = 0.5f;
    game::depth_blur_situation_t s = Play();
    s.now = 100.0f;
    // With clouds ruled out the target is full light, whatever the time says about a passing
    // cloud.
    s.clouds_allowed = false;  // e.g. a challenge runs
    game::StepDepthBlur(state, s, kConfig);
    // The gain equals the remaining gap of 0.5 times the step of 1/30, giving about 0.5167.
    EXPECT_NEAR(state.cloud_light, 0.5f + 0.5f / 30.0f, 1e-6f);
    // The offset comes from the absolute time and is not accumulated: 0.5 * 100 * 0.04 = 2 in x
    // and -1 in y after a single call.
    EXPECT_NEAR(state.cloud_offset.x, 0.5f * 100.0f * 0.04f, 1e-5f);
    EXPECT_NEAR(state.cloud_offset.y, -0.25f * 100.0f * 0.04f, 1e-5f);
    EXPECT_FLOAT_EQ(state.cloud_scale, 0.003f);
    ExpectV3(state.cloud_colour, {0.25f, 0.3f, 0.4f}, "colour times alpha");
}

TEST(LookDirSpherical, YawAndPolarAngleOfTheViewDirection) {
    float const pi = std::numbers::pi_v<float>;
    // The expected vector holds the radius, then the yaw measured from the x axis towards y, then
    // the polar angle measured down from the z axis. The radius is 1 as the direction is
    // normalised. Looking straight down has no yaw of its own and yields 0.
    struct Case {
        V3 target;
        V3 expected;
    } const cases[] = {
        {{0.0f, 1.0f, 0.0f}, {1.0f, pi / 2.0f, pi / 2.0f}},
        {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, pi / 2.0f}},
        {{-1.0f, 0.0f, 0.0f}, {1.0f, pi, pi / 2.0f}},
        {{0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, pi}},
        {{0.0f, 0.0f, 0.0f}, {1.0f, pi / 2.0f, pi / 2.0f}},  // eye on the target: looking along y
    };
    for (Case const& c : cases)
        ExpectV3(game::LookDirSpherical({0.0f, 0.0f, 0.0f}, c.target), c.expected, "look", 1e-3f);
}

TEST(BlurKernelSize, TheSwitchBelowQualitySevenSevenFromThere) {
    // The first two checks swap 5 and 3, which proves that the result is the first argument and
    // not, say, the larger one.
    EXPECT_EQ(game::BlurKernelSize(5, 3), 5);
    EXPECT_EQ(game::BlurKernelSize(3, 5), 3);
    EXPECT_EQ(game::BlurKernelSize(5, 7), 7);
}

// The fog handler and the depth blur over one session: the fog the blur's pass draws is the session's
// fog record of the same update, at the normal fog distances of the perspective preference.
class DepthBlurSession : public ::testing::Test, public test::HandlerFixture<game::Handler_DepthBlur> {
protected:
    DepthBlurSession() {
        // The multiplier of 1 and the single full blend weight let the season's fog colour arrive
        // unchanged, so the test can compare it directly. The scene is reported as loaded before
        // the first update.
        handler().SetConfig(kConfig);
        immortal().camera_.SetPerspective({1280, 720}, {1, 1000}, {0, -30, 20}, {0, 0, 0}, {0, 0, 1}, 60);
        game::SeasonEnv& season = immortal().season_env_;
        season.fogColor_ = {0.6f, 0.8f, 1.0f};
        season.fogColorMul_ = 1.0f;
        season.fogBlends_ = {1.0f, 0.0f, 0.0f};
        history().PushEmpty(game::EEvent::LoadSceneFinished, 0.5f);
    }
    void Update(float t) {
        game::inputhandled_t handled;
        // The fog handler has to run first: it writes the session's fog record, which the depth
        // blur then picks up in the same update. In the other order the pass would draw the fog of
        // the update before.
        session().Update(fog_, t, {}, handled, 1.0f / 30.0f);
        HandlerFixture::Update(t, {}, 1.0f / 30.0f);
    }

    // The fixture drives just the depth blur handler, so the fog handler is owned and updated by
    // this class.
    game::FogHandler fog_;
};

TEST_F(DepthBlurSession, ItsPassDrawsTheFogOfTheSessionAtThePerspectivesDistances) {
    struct Case {
        std::int64_t perspective;
        V2 range;
    } const cases[] = {{1, {920.0f, 1050.0f}}, {0, {1000.0f, 1100.0f}}};
    float t = 1.0f;
    for (Case const& c : cases) {
        // Both values are tried in one session, so a change of the preference must take effect
        // with the next update.
        prefs().SetInt("perspective", c.perspective);
        Update(t += 0.1f);
        auto const data = Rendered<game::DepthBlurRenderData>(t);
        EXPECT_NEAR(data.state.fog.range.x, c.range.x, 1e-2f) << c.perspective;
        EXPECT_NEAR(data.state.fog.range.y, c.range.y, 1e-2f) << c.perspective;
        ExpectV3(data.state.fog.colour, {0.6f, 0.8f, 1.0f}, "the season's fog colour");
        EXPECT_EQ(data.state.fog.range, state().fog_.range);
        EXPECT_EQ(data.quality, 3);
    }

    prefs().SetInt("gfx_quality", 1);
    // No update runs between the change and this call, so the quality is read when the render data
    // is built and is not kept from the last update.
    EXPECT_EQ(Rendered<game::DepthBlurRenderData>(t).quality, 1) << "the lowest setting draws no blur";
}

TEST_F(DepthBlurSession, OpeningTheMenuClimbsTheMenuWeightAndClosingItReversesIt) {
    float t = 1.0f;
    // Five updates give 0.95, 0.93, 0.91, 0.89 and 0.87. The weight moves per update, while the
    // step handed to the handlers stays 1/30 however far the time advances.
    for (int i = 0; i < 5; ++i)
        Update(t += 0.05f);
    EXPECT_NEAR(handler().state().menu_weight, 0.87f, 1e-5f) << "1 clamped to 0.95, then 0.02 less per update";
    history().PushEmpty(game::EEvent::MenuOpened, t += 0.01f);
    // The event is stamped between two updates and already counts in the first one after it: 0.87
    // climbs to 0.89 and then 0.91.
    Update(t += 0.05f);
    Update(t += 0.05f);
    EXPECT_NEAR(handler().state().menu_weight, 0.91f, 1e-5f);
    history().PushEmpty(game::EEvent::MenuClosed, t += 0.01f);
    Update(t += 0.05f);
    EXPECT_NEAR(handler().state().menu_weight, 0.89f, 1e-5f);
}

}  // namespace
