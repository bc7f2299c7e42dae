// The fog handler: the target of each situation and their precedence, the normal fog's distances,
// the easing step, and the handler moving the session's fog record over a few updates.

#include "game_src/general_handlers/fog_handler.h"

#include <gtest/gtest.h>

#include <string>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/general_handlers/post_process_handler.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/environment/season_env.h"
#include "game_src/handler_fixture.h"
#include "game_src/session/session_state.h"

namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;

// The values differ from field to field, so a target that takes the wrong range fails the
// comparison. Each countdown pair holds one end of the fog at two moments, not a near and a far
// distance: countdown_start gives the near end, countdown_end the far one.
game::fog_config_t const kConfig{
    .dark_range = {3.0f, 40.0f},
    .dark_colour = {0.05f, 0.06f, 0.1f},
    .challenge_range = {15.0f, 70.0f},
    .countdown_start = {30.0f, 0.0f},   // 30 m at 0 s, 0 m at 3 s
    .countdown_end = {120.0f, 60.0f},   // 120 m at 0 s, 60 m at 3 s
};

void ExpectV3(V3 a, V3 b, std::string const& what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// Ranges here go up to 1100, and above 1024 neighbouring floats are about 0.00012 apart, so the
// tolerance of 0.0001 used for colours would fail on a single rounding step.
void ExpectV2(V2 a, V2 b, std::string const& what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
}

TEST(NormalFogRange, ThePerspectivePreferenceChoosesTheFractionsOfTheFarPlane) {
    ExpectV2(game::NormalFogRange(1000.0f, false), {1000.0f, 1100.0f}, "perspective 0");
    ExpectV2(game::NormalFogRange(1000.0f, true), {920.0f, 1050.0f}, "perspective 1");
}

// Precedence shows in the rows that set several things at once: loading beats the telescope, the
// telescope beats hidden track and countdown, and hidden track beats a menu page. A countdown
// keeps its own range under a popup but takes the popup's rate, 12 instead of 4. A lift changes
// only the rate, to four times the usual: 4 to 16, 12 to 48, 8 to 32.
TEST(ChooseFogTarget, EachSituationHasItsFogAndRate) {
    V3 const env{0.7f, 0.8f, 0.9f};
    // The dark fog of menu pages and popups is centred half way between eye and player, here (5,
    // -15, 12), while a countdown centres it on the player.
    V3 const eye{0.0f, -30.0f, 20.0f};
    V3 const player{10.0f, 0.0f, 4.0f};
    V3 const ahead{10.0f, 300.0f, -20.0f};
    V3 const black{0.0f, 0.0f, 0.0f};
    struct Case {
        char const* what;
        game::fog_situation_t s;
        V3 colour;
        V3 position;
        V2 range;
        float max_alpha;
        float rate;
        bool jump;
    };
    // Perspective is on and the far plane is 100, so plain play expects 0.92 * 100 = 92 and 1.05 *
    // 100 = 105. The telescope pulls the start in to 0.6 of that, 55.2, and leaves the end alone.
    auto base = [&] {
        game::fog_situation_t s;
        s.env_colour = env;
        s.eye = eye;
        s.player = player;
        s.far_plane = 100.0f;
        s.perspective = true;
        return s;
    };
    auto with = [&](auto change) {
        game::fog_situation_t s = base();
        change(s);
        return s;
    };
    // The countdown's ends follow straight lines through their values at 0 and 3 s and are not
    // clamped. At 1.5 s the start is half way from 30 to 0, so 15; at 4.5 s it is 30 - 30 * 1.5 =
    // -15 and the end is 120 - 60 * 1.5 = 30.
    Case const cases[] = {
        {"normal play", base(), env, eye, {92.0f, 105.0f}, 0.8f, 4.0f, false},
        {"normal play, perspective 0", with([](auto& s) { s.perspective = false; }), env, eye, {100.0f, 110.0f}, 0.8f,
         4.0f, false},
        {"normal play on a lift", with([](auto& s) { s.lift_ride = true; }), env, eye, {92.0f, 105.0f}, 0.8f, 16.0f,
         false},
        {"a menu page", with([](auto& s) { s.menu_page = true; }), kConfig.dark_colour, {5.0f, -15.0f, 12.0f},
         kConfig.dark_range, 0.8f, 12.0f, false},
        {"a popup on a lift", with([](auto& s) { s.popup = s.lift_ride = true; }), kConfig.dark_colour,
         {5.0f, -15.0f, 12.0f}, kConfig.dark_range, 0.8f, 48.0f, false},
        {"hidden track, under a menu page", with([&](auto& s) { s.hidden_track_ahead = ahead, s.menu_page = true; }),
         black, ahead, kConfig.challenge_range, 0.8f, 8.0f, false},
        {"hidden track on a lift", with([&](auto& s) { s.hidden_track_ahead = ahead, s.lift_ride = true; }), black,
         ahead, kConfig.challenge_range, 0.8f, 32.0f, false},
        {"countdown at 0 s", with([](auto& s) { s.countdown = 0.0f; }), kConfig.dark_colour, player, {30.0f, 120.0f},
         0.8f, 4.0f, false},
        {"countdown at 1.5 s with a popup", with([](auto& s) { s.countdown = 1.5f, s.popup = true; }),
         kConfig.dark_colour, player, {15.0f, 90.0f}, 0.8f, 12.0f, false},
        {"countdown at 4.5 s keeps going", with([](auto& s) { s.countdown = 4.5f, s.lift_ride = true; }),
         kConfig.dark_colour, player, {-15.0f, 30.0f}, 0.8f, 16.0f, false},
        {"telescope over a hidden track",
         with([&](auto& s) { s.telescope = true, s.hidden_track_ahead = ahead, s.countdown = 1.0f; }), env, eye,
         {55.2f, 105.0f}, 0.99f, 8.0f, false},
        {"telescope on a lift", with([](auto& s) { s.telescope = s.lift_ride = true; }), env, eye, {55.2f, 105.0f},
         0.99f, 32.0f, false},
        {"just loaded, whatever else holds",
         with([&](auto& s) { s.loading = s.telescope = s.menu_page = true, s.hidden_track_ahead = ahead; }), env, eye,
         {92.0f, 105.0f}, 0.8f, 0.0f, true},
    };
    for (Case const& c : cases) {
        game::fog_target_t const t = game::ChooseFogTarget(c.s, kConfig);
        ExpectV3(t.fog.colour, c.colour, c.what);
        ExpectV3(t.fog.position, c.position, c.what);
        ExpectV2(t.fog.range, c.range, c.what);
        EXPECT_FLOAT_EQ(t.fog.max_alpha, c.max_alpha) << c.what;
        EXPECT_FLOAT_EQ(t.rate, c.rate) << c.what;
        EXPECT_EQ(t.jump, c.jump) << c.what;
    }
}

// The factor is rate times step, held at 1: 48 / 30 would be 1.6 and carry the fog past its
// target. A snap or a jump gives 1 whatever the rate; the last row needs that, as its rate of 0
// would otherwise leave the fog where it is.
TEST(FogStep, MovesEveryFieldByTheRatesShareOfTheWay) {
    struct Case {
        float rate;
        bool jump;
        bool snap;
        float step;
        float k;
    } const cases[] = {
        {4.0f, false, false, 1.0f / 30.0f, 4.0f / 30.0f},     // normal play at 30 updates a second
        {16.0f, false, false, 1.0f / 30.0f, 16.0f / 30.0f},   // on a lift
        {48.0f, false, false, 1.0f / 30.0f, 1.0f},            // never past the target
        {4.0f, false, true, 1.0f / 30.0f, 1.0f},              // a warp or a challenge start
        {0.0f, true, false, 1.0f / 30.0f, 1.0f},              // just loaded
    };
    for (Case const& c : cases) {
        game::fog_target_t t;
        t.rate = c.rate;
        t.jump = c.jump;
        EXPECT_FLOAT_EQ(game::FogStepFactor(t, c.snap, c.step), c.k) << c.rate;
    }

    // The colour has one part rising, one already at its target and one falling, so a wrong sign
    // shows. A quarter of the way takes the range's end from 1 to 1 + 200 * 0.25 = 51.
    game::FogState fog{.colour = {0.0f, 0.5f, 1.0f}, .position = {10.0f, 0.0f, 0.0f}, .range = {0.0f, 1.0f},
                       .max_alpha = 0.8f};
    game::FogState const target{.colour = {1.0f, 0.5f, 0.0f}, .position = {20.0f, -10.0f, 4.0f},
                                .range = {100.0f, 201.0f}, .max_alpha = 0.4f};
    game::StepFog(fog, target, 0.25f);
    ExpectV3(fog.colour, {0.25f, 0.5f, 0.75f}, "colour");
    ExpectV3(fog.position, {12.5f, -2.5f, 1.0f}, "position");
    ExpectV2(fog.range, {25.0f, 51.0f}, "range");
    EXPECT_FLOAT_EQ(fog.max_alpha, 0.7f);
}

// The handler over a session: the fog record after updates at 30 a second.
class FogSession : public ::testing::Test, public test::HandlerFixture<game::FogHandler> {
protected:
    // The far plane of 1000 set here is where the expected 920 and 1050 come from. With a
    // multiplier of 1 and the whole blend on the first entry, the environment's fog colour is
    // expected to be fogColor_ as it stands.
    FogSession() {
        handler().SetConfig(kConfig);
        immortal().camera_.SetPerspective({1280, 720}, {1, 1000}, {0, -30, 20}, {0, 0, 0}, {0, 0, 1}, 60);
        game::SeasonEnv& season = immortal().season_env_;
        season.fogColor_ = {0.6f, 0.8f, 1.0f};
        season.fogColorMul_ = 1.0f;
        season.fogBlends_ = {1.0f, 0.0f, 0.0f};
    }

    // The step handed over is 1/30 s whatever time says, so the gaps between the calls do not
    // change how far the fog moves. The eye is read after the update, to match the position that
    // update used.
    void Update(float time) {
        HandlerFixture::Update(time, {}, 1.0f / 30.0f);
        eye_ = immortal().camera_.eye;
    }
    void PushMenuPage(std::uint8_t page, float time) {
        game::GameEvent e;
        e.type = game::EEvent::MenuPage;
        e.time = time;
        e.payload.value.emplace<game::ns_events::menu_page_t>(game::ns_events::menu_page_t{.page = page});
        history().PushEvent(std::move(e));
    }
    game::FogState const& fog() { return state().fog_; }

    V3 eye_;
};

TEST_F(FogSession, JustLoadedTheFogIsThereAtOnceThenMenuPagesDarkenItStepByStep) {
    V3 const env{0.6f, 0.8f, 1.0f};
    // The scene finished loading half a second before the first update, which therefore jumps to
    // the target. By 3.0 s this must no longer count, or the menu page's fog would be there in
    // full instead of 0.4 of the way.
    history().PushEmpty(game::EEvent::LoadSceneFinished, 0.5f);
    Update(1.0f);
    ExpectV3(fog().colour, env, "loaded");
    ExpectV3(fog().position, eye_, "loaded");
    ExpectV2(fog().range, {920.0f, 1050.0f}, "loaded");  // perspective 1, far plane 1000

    // A menu page over the game: 12/30 of the way to the dark fog each update.
    history().PushEmpty(game::EEvent::MenuOpened, 3.0f);
    PushMenuPage(3, 3.0f);
    Update(3.0f);
    float const k = 12.0f / 30.0f;
    ExpectV3(fog().colour, env + (kConfig.dark_colour - env) * k, "menu page");
    ExpectV2(fog().range, V2{920.0f, 1050.0f} + (kConfig.dark_range - V2{920.0f, 1050.0f}) * k, "menu page");

    // The map page is not a page over the game: back towards the environment's fog, 4/30 a step.
    PushMenuPage(10, 3.1f);
    // Copied before the update, because fog() refers to the record that the update is about to
    // move.
    V3 const before = fog().colour;
    Update(3.1f);
    ExpectV3(fog().colour, before + (env - before) * (4.0f / 30.0f), "map page");

    // A warp snaps it there.
    game::GameEvent warp;
    game::MakeEventWarp(warp, std::nullopt, 0, 3.2f, 0.0f, 0.0f, 0.0f, 1.0f);
    history().PushEvent(std::move(warp));
    Update(3.2f);
    ExpectV3(fog().colour, env, "warp");
    ExpectV2(fog().range, {920.0f, 1050.0f}, "warp");
}

}  // namespace
