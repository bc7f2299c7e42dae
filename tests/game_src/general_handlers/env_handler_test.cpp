// The environment handler: the day cycle through a mountain's lights, the season drawn per session,
// the trees' season colours, and a handler left without definitions.

#include "game_src/general_handlers/env_handler.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/general_handlers/tree_season_colours.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/frame/render_thread_data.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_header.h"
#include "game_src/environment/season_env.h"
#include "game_src/world/tree_data.h"
#include "math_src/bounds.h"
#include "game_src/handler_fixture.h"

namespace {

using game::EEvent;

// A light told apart by its scale; the other fields keep their defaults.
gfx::LightEnv Light(float scale) {
    return gfx::LightEnv{.scale_ = scale};
}

// The id is what the tests follow from the draw into the session, the lasting data and the render
// side.
game::SeasonEnv Season(std::uint32_t id) {
    game::SeasonEnv s;
    s.id_ = id;
    s.liftSpeed_ = static_cast<float>(id);
    return s;
}

// The handler on a mountain with no preset, so it cycles through every light in name order and
// draws from every season.
class EnvSession : public test::HandlerFixture<game::EnvHandler> {
public:
    explicit EnvSession(game::env_tables_t tables, std::string mountain = "nowhere") {
        // The definitions and the scene are in place before the first update, since that update
        // already picks a light and draws a season.
        handler().SetDefinitions(std::move(tables));
        context().immortal_.SetCurrentScene(mountain);
    }

    // One update `step` seconds after the last.
    void Update(float step) {
        // The clock moves first, so the absolute time and the step passed on agree, and an event a
        // test stamps with the clock carries the time of the last update.
        now_ += step;
        HandlerFixture::Update(now_, {}, step);
    }
    // Counts over the whole history and not just the latest frame, so an event pushed twice by
    // mistake is found even if the updates lie apart.
    std::size_t CountOf(EEvent type) { return history().OfType(type).size(); }

    float now_ = 0.0f;
};

game::env_tables_t TwoLightsTwoSeasons() {
    game::env_tables_t t;
    // Scales 1 and 3 make the blend readable from one number: 2 means halfway. The two season ids
    // differ so that a second draw can be told from the first.
    t.lights = {{"a", Light(1.0f)}, {"b", Light(3.0f)}};
    t.seasons = {{"s1", Season(101)}, {"s2", Season(102)}};
    t.base_light_name = "a";
    t.base_season_name = "s1";
    return t;
}

TEST(DayCyclePhase, EachLightHoldsThenBlendsIntoTheNextOverEightSeconds) {
    // A pair of lights spans 240 seconds with the blend centred on 120, so it runs from 116 to
    // 124. When the pair moves on, the picture does not jump: at 230 it is lights 0 and 1 with
    // factor 1, at 250 lights 1 and 0 with factor 0, and both show light 1.
    struct Case {
        float timer;
        std::size_t count;
        std::size_t i0, i1;
        float f;
    } const cases[] = {
        {0.0f, 2, 0, 0, 0.0f},
        {110.0f, 2, 0, 1, 0.0f},  // still the first light
        {120.0f, 2, 0, 1, 0.5f},  // halfway, after smoothing
        {125.0f, 2, 0, 1, 1.0f},  // the second light
        {230.0f, 2, 0, 1, 1.0f},
        {250.0f, 2, 1, 0, 0.0f},  // the second holds, then blends back into the first
        {245.0f + 240.0f, 3, 2, 0, 0.0f},  // the third of three lights blends back into the first
        {245.0f + 2 * 240.0f, 3, 0, 1, 0.0f},
        {120.0f, 1, 0, 0, 0.5f},  // a single light blends into itself: it stays constant
        {120.0f, 0, 0, 0, 0.0f},  // nothing to show
    };
    for (Case const& c : cases) {
        // The second index wraps round at the count, and with no lights both indices come back as
        // 0, so a caller must check for an empty table before it uses them.
        game::day_cycle_phase_t const p = game::DayCyclePhase(c.timer, c.count);
        EXPECT_EQ(p.i0, c.i0) << c.timer << " " << c.count;
        EXPECT_EQ(p.i1, c.i1) << c.timer << " " << c.count;
        EXPECT_NEAR(p.f, c.f, 1e-4f) << c.timer << " " << c.count;
    }
    // Smoothed: a quarter of the way through the blend is less than a quarter blended.
    EXPECT_LT(game::DayCyclePhase(118.0f, 2).f, 0.25f);
}

TEST(DayCycleTimerAfterSpeed, FastAndNightPhasesRunFasterAndAChallengeHoldsThePlainOnes) {
    // The gain is in steps. Night adds 10 steps to the update's own and fast adds 80; when both
    // are set, fast wins. During a challenge the plain light gains nothing, while night adds 20
    // and fast 90, so those lights still pass, and sooner than usual.
    struct Case {
        bool fast, night, held;
        float gain;  // x the step, the update's own step included
    } const cases[] = {
        {false, false, false, 1.0f}, {false, true, false, 11.0f}, {true, false, false, 81.0f},
        {true, true, false, 81.0f},  {false, false, true, 0.0f},  {false, true, true, 21.0f},
        {true, false, true, 91.0f},
    };
    // Starting away from zero shows that the speed applies to the step and not to the timer as a
    // whole. With a step of 0.5, a night light ends at 1000.5 + 10 * 0.5 = 1005.5.
    float const old_timer = 1000.0f;
    float const step = 0.5f;
    for (Case const& c : cases) {
        // The first argument already includes the update's step. Holding the day therefore means
        // going back to the old timer, not merely adding nothing.
        float const timer = game::DayCycleTimerAfterSpeed(old_timer + step, old_timer, step, c.fast, c.night, c.held);
        EXPECT_FLOAT_EQ(timer - old_timer, c.gain * step) << c.fast << c.night << c.held;
    }
}

TEST(LerpLightEnv, BlendsEveryFieldAndClampsTheFactor) {
    // Defaults are not all zero, so a blend that scaled the second light alone would fail: the
    // scale goes from 1 to 1 + (3 - 1) * 0.25 = 1.5.
    gfx::LightEnv const a{};
    // The indirect sun and ambient colours use opposite patterns, so mixing up the two fields, or
    // their components, would be noticed.
    gfx::LightEnv const b{.scale_ = 3.0f,
                           .colorSun_ = {4, 4, 4, 4},
                           .colorSky_ = {8, 8, 8, 8},
                           .colorSunIndirect_ = {4, 0, 4, 0},
                           .colorAmbient_ = {0, 4, 0, 4},
                           .fao_dark_light_ = {4.1f, 2.1f},
                           .material_color_scale_ = 4.2f,
                           .gamma_denominator_ = 6.2f,
                           .lightsource_amplitude_ = 5.0f};
    gfx::LightEnv const quarter{.scale_ = 1.5f,
                                 .colorSun_ = {1, 1, 1, 1},
                                 .colorSky_ = {2, 2, 2, 2},
                                 .colorSunIndirect_ = {1, 0, 1, 0},
                                 .colorAmbient_ = {0, 1, 0, 1},
                                 .fao_dark_light_ = {1.1f, 0.6f},
                                 .material_color_scale_ = 1.2f,
                                 .gamma_denominator_ = 3.2f,
                                 .lightsource_amplitude_ = 2.0f};
    gfx::LightEnv const got = game::LerpLightEnv(a, b, 0.25f);
    EXPECT_FLOAT_EQ(got.scale_, quarter.scale_);
    EXPECT_EQ(got.colorSun_, quarter.colorSun_);
    EXPECT_EQ(got.colorSky_, quarter.colorSky_);
    EXPECT_EQ(got.colorSunIndirect_, quarter.colorSunIndirect_);
    EXPECT_EQ(got.colorAmbient_, quarter.colorAmbient_);
    EXPECT_FLOAT_EQ(got.fao_dark_light_.x, quarter.fao_dark_light_.x);
    EXPECT_FLOAT_EQ(got.fao_dark_light_.y, quarter.fao_dark_light_.y);
    EXPECT_FLOAT_EQ(got.material_color_scale_, quarter.material_color_scale_);
    EXPECT_FLOAT_EQ(got.gamma_denominator_, quarter.gamma_denominator_);
    EXPECT_FLOAT_EQ(got.lightsource_amplitude_, quarter.lightsource_amplitude_);
    // Factors outside 0 to 1 must give the end lights exactly, with no field extrapolated.
    EXPECT_EQ(game::LerpLightEnv(a, b, -1.0f), a);
    EXPECT_EQ(game::LerpLightEnv(a, b, 2.0f), b);
}

TEST(DrawSeasonIndex, NeverTheLastOneWhileThereIsAChoice) {
    std::uint64_t counter = 0;
    // An index outside the three candidates excludes nothing, which leaves the first draw free.
    std::size_t last = 7;  // none
    std::vector<int> seen(3);
    for (int i = 0; i < 60; ++i) {
        // The counter is advanced by the call for each try, including the tries rejected for
        // repeating the last index. Keeping the same counter between calls is what makes the
        // sequence move on.
        std::size_t const index = game::DrawSeasonIndex(counter, 3, last);
        ASSERT_LT(index, 3u);
        EXPECT_NE(index, last);
        ++seen[index];
        last = index;
    }
    // Avoiding the last index could still be met by alternating between two, so each of the three
    // has to turn up.
    for (int n : seen)
        EXPECT_GT(n, 0);
    // The first draw of a fresh counter is that of c = 1.
    std::uint64_t fresh = 0;
    // 99 cannot match one of five candidates, so the first try is accepted and the counter ends at
    // 1.
    EXPECT_EQ(game::DrawSeasonIndex(fresh, 5, 99), ((32767u ^ 1073610755u ^ 1u) % 5u));
    EXPECT_EQ(fresh, 1u);

    // One candidate: 50 draws give up, and it is taken again.
    std::uint64_t single = 0;
    EXPECT_EQ(game::DrawSeasonIndex(single, 1, 0), 0u);
    EXPECT_EQ(single, 50u);
    // None: nothing is drawn and nothing divides by the count.
    std::uint64_t none = 0;
    EXPECT_EQ(game::DrawSeasonIndex(none, 0, 0), 0u);
    EXPECT_EQ(none, 0u);
}

TEST(EnvHandler, TheLightFollowsTheDayCycleAndANewSceneRestartsIt) {
    EnvSession e(TwoLightsTwoSeasons());
    struct Step {
        float step;
        float timer;
        float scale;  // of the session's light: 1 for light "a", 3 for "b"
    } const steps[] = {{110.0f, 110.0f, 1.0f}, {10.0f, 120.0f, 2.0f}, {5.0f, 125.0f, 3.0f}};
    for (Step const& s : steps) {
        // The steps add up to the timer in the next column. At 120 the factor is 0.5 and the scale
        // is 1 + (3 - 1) * 0.5 = 2.
        e.Update(s.step);
        EXPECT_FLOAT_EQ(e.handler().DayCycleTimer(), s.timer);
        EXPECT_NEAR(e.state().light_.scale_, s.scale, 1e-3f) << s.timer;
    }
    e.history().PushEmpty(EEvent::NewScene, e.now_);
    e.Update(1.0f);
    // The timer is 0 and not 1: the step of the update that sees the new scene is dropped, so the
    // first light starts its full time.
    EXPECT_EQ(e.handler().DayCycleTimer(), 0.0f);
    EXPECT_EQ(e.state().light_.scale_, 1.0f);
}

TEST(EnvHandler, NightAndFastLightsPassQuickerAndAChallengeHoldsThePlainLight) {
    struct Case {
        std::vector<char const*> lights;  // the cycle, in name order
        bool challenge;
        float step;   // of the one update from 0
        float timer;  // after it
    } const cases[] = {
        {{"x"}, false, 2.0f, 2.0f},
        {{"x"}, true, 2.0f, 0.0f},  // the day stands still during a challenge
        {{"x_night"}, false, 2.0f, 22.0f},
        {{"x_night"}, true, 2.0f, 42.0f},
        {{"x_Fast"}, false, 2.0f, 162.0f},
        {{"x_fast"}, true, 2.0f, 182.0f},
        {{"a_night", "b"}, false, 100.0f, 1100.0f},  // the night light holds
        {{"a_night", "b"}, false, 120.0f, 120.0f},   // halfway into the next light: plain speed
        {{"a", "b_night"}, false, 125.0f, 1375.0f},  // the night light has taken over
    };
    for (Case const& c : cases) {
        game::env_tables_t t = TwoLightsTwoSeasons();
        // The case's lights replace both default ones, while the seasons stay. The scales are all
        // alike because this test looks at the timer alone.
        t.lights.clear();
        for (char const* name : c.lights)
            t.lights[name] = Light(1.0f);
        EnvSession e(std::move(t));
        if (c.challenge) {
            // The challenge is in the history before the single update, so the hold applies to its
            // whole step.
            game::GameEvent start;
            game::MakeEventChallengeStarted(start, 0, 0, 0, 0, 0.0f, {}, {});
            e.history().PushEvent(std::move(start));
        }
        // The light that sets the speed is looked up at the timer with the step already added.
        // From 0, a step of 125 lands on the second light; if that is a night light, the timer
        // becomes 125 + 10 * 125 = 1375. During a blend neither light's name speeds up the day.
        e.Update(c.step);
        EXPECT_FLOAT_EQ(e.handler().DayCycleTimer(), c.timer) << c.lights.front() << " " << c.challenge;
    }
}

TEST(EnvHandler, TheMapPageEasesTowardsTheShownMountainsFirstLight) {
    game::env_tables_t t = TwoLightsTwoSeasons();
    t.lights["ben_ailig_light"] = Light(11.0f);
    EnvSession e(std::move(t));
    // The minimap event refers to a mountain by its position in this list, so index 1 below means
    // the second header. Its light is found through the mountain's name.
    e.immortal().scene_headers_ = std::vector<game::SceneHeader>{game::SceneHeader("nowhere"),
                                                                    game::SceneHeader("ben_ailig")};
    e.Update(1.0f);
    EXPECT_EQ(e.state().light_.scale_, 1.0f);  // "nowhere" cycles through every light by name

    game::GameEvent shown;
    shown.type = EEvent::MinimapScene;
    shown.payload.value.emplace<game::ns_events::minimap_scene_t>(game::ns_events::minimap_scene_t{.scene_index = 1});
    e.history().PushEvent(std::move(shown));
    game::GameEvent page;
    page.type = EEvent::MenuPage;
    page.payload.value.emplace<game::ns_events::menu_page_t>(game::ns_events::menu_page_t{.page = 10});
    e.history().PushEvent(std::move(page));
    e.history().PushEmpty(EEvent::MenuOpened, e.now_);
    // The timer is kept to show that the day goes on behind the map page: it must gain both steps
    // although the light shown no longer follows it.
    float const timer = e.handler().DayCycleTimer();
    e.Update(1.0f);
    EXPECT_FLOAT_EQ(e.state().light_.scale_, 2.0f);  // a tenth of the way from 1 to 11
    e.Update(1.0f);
    // The share is taken from the gap that is left, so the approach slows down: 2 + (11 - 2) * 0.1
    // = 2.9.
    EXPECT_FLOAT_EQ(e.state().light_.scale_, 2.9f);
    EXPECT_FLOAT_EQ(e.handler().DayCycleTimer(), timer + 2.0f);
}

TEST(EnvHandler, EachSessionDrawsASeasonOnceAndHandsItToTheRenderSide) {
    EnvSession e(TwoLightsTwoSeasons());
    e.Update(1.0f);
    // The second update would draw again if the session did not remember that it already has a
    // season; the count of one event below checks that.
    e.Update(1.0f);
    ASSERT_TRUE(e.state().applied_season_id_.has_value());
    std::uint32_t const first = *e.state().applied_season_id_;
    EXPECT_EQ(e.CountOf(EEvent::SeasonApplied), 1u);
    EXPECT_EQ(e.immortal().season_env_.id_, first);
    game::RenderThreadData render;
    // Requests are queued during the update and run later against the render side's data. The test
    // plays that part by running them on a local record.
    for (auto const& request : e.context().render_thread_requests_)
        request(render);
    EXPECT_EQ(render.season_env_.id_, first);

    // A new session draws again, never the season it had.
    e.context().immortal_.ResetSessionState();
    e.Update(1.0f);
    e.Update(1.0f);  // the event is seen from the next update on
    EXPECT_EQ(e.CountOf(EEvent::SeasonApplied), 2u);
    ASSERT_TRUE(e.state().applied_season_id_.has_value());
    EXPECT_NE(*e.state().applied_season_id_, first);
}

TEST(EnvHandler, WithoutLightsOrSeasonsNothingIsIndexed) {
    struct Case {
        char const* what;
        bool lights;
        bool seasons;
    } const cases[] = {{"nothing", false, false}, {"no season", true, false}, {"no light", false, true}};
    for (Case const& c : cases) {
        game::env_tables_t t = TwoLightsTwoSeasons();
        if (!c.lights)
            t.lights.clear();
        if (!c.seasons)
            t.seasons.clear();
        EnvSession e(std::move(t));
        // A scale that no light in the tables has, so a session light that is left untouched can
        // be told from one that was written.
        e.state().light_ = Light(7.0f);
        // 130 seconds lie past the blend that ends at 124, so with lights present the second one,
        // of scale 3, is shown in full. The further update gives the season event time to be seen.
        e.Update(130.0f);
        e.Update(1.0f);
        EXPECT_EQ(e.state().light_.scale_, c.lights ? 3.0f : 7.0f) << c.what;
        EXPECT_EQ(e.CountOf(EEvent::SeasonApplied), c.seasons ? 1u : 0u) << c.what;
        EXPECT_EQ(e.state().applied_season_id_.has_value(), c.seasons) << c.what;
    }
    // A handler that never loaded a definition.
    EnvSession e{game::env_tables_t{}};
    // An empty table must leave the session's light at its defaults and not index into nothing.
    e.Update(1.0f);
    EXPECT_EQ(e.state().light_, gfx::LightEnv{});
}

TEST(TreeGroupOf, SubTypesFallIntoTheirGroups) {
    using S = game::EGameItemSub;
    using G = game::ETreeGroup;
    // The cases sit at the borders between groups. Dead birches count as birches and not as dead
    // trees, and the fifth tall dead tree falls outside the dead group although the fourth is in
    // it.
    struct Case {
        S sub;
        G group;
    } const cases[] = {
        {S::Tree_Gran_Bush0, G::Spruce},        {S::Tree_Gran_Rundel0, G::Spruce},
        {S::Tree_Gran_Tall0, G::Spruce},        {S::Tree_Birch_Leaves_Tall3, G::Birch},
        {S::Tree_Dead_Short_Birch0, G::Birch},  {S::Tree_Dead_Tall_Birch3, G::Birch},
        {S::Tree_Pine_Lowpoly0, G::Pine},       {S::Tree_Dead_Short1, G::Dead},
        {S::Tree_Dead_Tall3, G::Dead},          {S::Tree_Dead_Tall4, G::None},
        {S::Tree_Stump7, G::Stump},             {S::Tree_Twisted0, G::None},
        {S::Tree_cherry_tree0, G::None},        {S::Tree_Snowpark1, G::None},
        {S::Tree_Trigger_FallAway, G::None},    {S::Tree_Scattering_Proxy, G::None},
    };
    for (Case const& c : cases)
        EXPECT_EQ(game::TreeGroupOf(c.sub), c.group) << game::to_index(c.sub);
}

// A season whose spruce leaves run from black to white, so a leaf colour shows its blend factor.
game::SeasonEnv GreySpruces() {
    game::SeasonEnv s;
    s.colors_.names = {"tree_gran_leaves_a", "tree_gran_leaves_b", "tree_gran_trunk_a", "tree_gran_trunk_b"};
    // Colours are multiplied by their alpha: 2 at alpha 0.5 comes to 1, so the leaves run from 0
    // to 1. The trunk's two ends are equal, which makes its colour independent of the blend
    // factor.
    s.colors_.values = {{0, 0, 0, 1}, {2, 2, 2, 0.5f}, {0.5f, 0.25f, 0, 1}, {0.5f, 0.25f, 0, 1}};
    s.snow_tree_leaves_.amount_ = 0.7f;
    return s;
}

TEST(TreeSeasonLook, LeavesBlendBetweenTheSeasonsColoursAndAvoidTheMiddleHole) {
    game::SeasonEnv season = GreySpruces();
    std::vector<float> factors;
    for (std::uint32_t id = 0; id < 400; ++id) {
        game::tree_season_look_t const look = game::TreeSeasonLook(season, game::EGameItemSub::Tree_Gran_Tall0, id);
        // Equal components show that one factor blends the whole colour. A factor for each
        // component would tint the grey.
        EXPECT_EQ(look.leaf_colour.x, look.leaf_colour.y);
        EXPECT_EQ(look.trunk_colour, (math::Vec3<float>{0.5f, 0.25f, 0.0f}));  // both ends alike
        factors.push_back(look.leaf_colour.x);
    }
    auto const in_middle = [&](float lo, float hi) {
        // The list is captured by reference, so the same helper counts the second set of factors
        // after it has been refilled.
        return std::count_if(factors.begin(), factors.end(), [&](float f) { return f > lo && f < hi; });
    };
    // Without a hole the middle must be populated, otherwise the empty middle checked later would
    // prove nothing.
    EXPECT_GT(in_middle(0.3f, 0.7f), 0);

    season.floats_.names = {"tree_leaves_middle_hole"};
    // The value is the width of the gap around 0.5: a hole of 0.5 empties the range from 0.25 to
    // 0.75. The bounds checked are slightly narrower to forgive rounding at the edges.
    season.floats_.values = {0.5f};
    factors.clear();
    for (std::uint32_t id = 0; id < 400; ++id)
        factors.push_back(game::TreeSeasonLook(season, game::EGameItemSub::Tree_Gran_Tall0, id).leaf_colour.x);
    EXPECT_EQ(in_middle(0.2501f, 0.7499f), 0);
    EXPECT_GT(in_middle(0.0f, 0.25f), 0);
    EXPECT_GT(in_middle(0.75f, 1.0f), 0);
}

TEST(TreeSeasonLook, MissingColoursAreRedAndTheSnowyShareFollowsTheSeason) {
    game::SeasonEnv season = GreySpruces();
    // A birch: its names are not in the season. A twisted tree: in no group.
    for (game::EGameItemSub sub : {game::EGameItemSub::Tree_Birch_Leaves_Tall0, game::EGameItemSub::Tree_Twisted0}) {
        game::tree_season_look_t const look = game::TreeSeasonLook(season, sub, 5);
        // Red marks a colour that could not be found, and a tree outside the groups gets the same
        // answer as one whose names the season lacks.
        EXPECT_EQ(look.leaf_colour, (math::Vec3<float>{1, 0, 0}));
        EXPECT_EQ(look.trunk_colour, (math::Vec3<float>{1, 0, 0}));
    }
    struct Case {
        float share;
        // The draw is made per tree id, so a share of 0.5 gives about 100 of 200 and the limits
        // leave room for chance. Shares of 0 and 1 have to be exact.
        int snowy_min, snowy_max;  // of 200 trees
    } const cases[] = {{0.0f, 0, 0}, {0.5f, 60, 140}, {1.0f, 200, 200}};
    for (Case const& c : cases) {
        season.amount_snowy_trees01_ = c.share;
        int snowy = 0;
        for (std::uint32_t id = 0; id < 200; ++id) {
            float const snow = game::TreeSeasonLook(season, game::EGameItemSub::Tree_Stump0, id).snow;
            // A tree is either bare or carries the season's full amount of 0.7; the share decides
            // how many trees have snow, not how much lies on each.
            EXPECT_TRUE(snow == 0.0f || snow == 0.7f);
            snowy += snow > 0.0f ? 1 : 0;
        }
        EXPECT_GE(snowy, c.snowy_min) << c.share;
        EXPECT_LE(snowy, c.snowy_max) << c.share;
    }
}

TEST(EnvHandler, TreesTakeTheAppliedSeasonsColoursOnce) {
    game::env_tables_t t = TwoLightsTwoSeasons();
    // With a single season the draw has one possible result, and a snowy share of 1 removes the
    // chance from the snow values checked below.
    t.seasons = {{"grey", GreySpruces()}};
    t.seasons["grey"].id_ = 55;
    t.seasons["grey"].amount_snowy_trees01_ = 1.0f;
    EnvSession e(std::move(t));
    game::EntityTree& tree = *e.immortal().entity_tree_;
    auto add = [&](game::EGameItemSub sub, bool with_data) {
        // The box is centred at height 2 and 4 high, so the tree stands on the ground plane.
        std::uint32_t const id = tree.AddBody(sub, math::box_from_centre_size({0, 0, 2}, {2, 2, 4}));
        if (with_data)
            tree.entity(id).data_ = std::make_unique<game::ns_entitydata::Tree>();
        return id;
    };
    std::uint32_t const spruce = add(game::EGameItemSub::Tree_Gran_Kisto_Medium2, true);
    std::uint32_t const stump = add(game::EGameItemSub::Tree_Stump3, true);
    add(game::EGameItemSub::Tree_Trigger_FallAway, false);  // no tree record: left alone
    // One update is enough: the season is drawn and the trees are coloured in the same pass, and
    // the season's id is noted so that later updates skip the work.
    e.Update(1.0f);
    EXPECT_EQ(e.state().trees_season_id_, std::optional<std::uint32_t>(55));
    auto const& a = static_cast<game::ns_entitydata::Tree const&>(*tree.entity(spruce).data_);
    auto const& b = static_cast<game::ns_entitydata::Tree const&>(*tree.entity(stump).data_);
    EXPECT_EQ(a.trunk_colour_, (math::Vec3<float>{0.5f, 0.25f, 0.0f}));
    EXPECT_EQ(a.snow_leaves_, 0.7f);
    EXPECT_EQ(a.snow_trunk_, 0.7f);
    EXPECT_EQ(b.leaf_colour_, (math::Vec3<float>{1, 0, 0}));  // a stump has no leaves

    // Not again while the season stays: a colour changed since is kept.
    auto& mutable_a = static_cast<game::ns_entitydata::Tree&>(*tree.entity(spruce).data_);
    // This refers to the same record as the constant reference above, so the final check sees
    // whatever the next update does to it. Painting the trees again would put the season's trunk
    // colour back.
    mutable_a.trunk_colour_ = {9, 9, 9};
    e.Update(1.0f);
    EXPECT_EQ(a.trunk_colour_, (math::Vec3<float>{9, 9, 9}));
}

}  // namespace
