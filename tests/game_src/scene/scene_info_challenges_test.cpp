// Challenges made from slalom poles: gates, courses, their settings and what they default to.

#include <gtest/gtest.h>

#include <cmath>

#include "game_src/scene/scene_info.h"
#include "util_src/string_util.h"
#include "scene_info_core_fixture.h"

namespace {

using game::ChallengeInfo;
using game::EGameItemSub;
using game::GameItem;
using game::gate_segment_t;
using game::ns_scene::SceneInfo;
using game::ns_scene::build::BuildChallenges;
using scene_info_fixture::run_stage;
using scene_info_fixture::slope_t;
using V3 = math::Vec3<float>;

// A course straight down the slope: gates of two poles `width` apart (x), at the given y, listed in
// that order.
std::vector<GameItem> course(slope_t const& slope, EGameItemSub sub, float x, std::vector<float> const& ys,
                             float width = 10.0f) {
    // Gate i takes items 2i (the pole at x) and 2i + 1 (the pole at x + width). Tests below pick
    // single poles by that index, so a changed push order would move their settings and flags to
    // other poles.
    std::vector<GameItem> items;
    for (float y : ys) {
        items.push_back(slope.at(sub, x, y));
        items.push_back(slope.at(sub, x + width, y));
    }
    return items;
}

// The info is taken by value so that a test can preset what the stage reads, the start position
// and the lifts. By default there are no lifts.
SceneInfo challenges_of(slope_t const& slope, std::vector<GameItem> const& items, SceneInfo info = {}) {
    return run_stage(slope.scene(items), BuildChallenges, std::move(info));
}

// The width limit is exclusive: 50 m fails and 49.9 m passes. A single gate is not yet a course.
// In the last two cases the rows lie 50 m apart, so no pole can pair with one of the other row.
TEST(SceneInfoChallenges, PolesPairIntoGatesWithinFiftyMetres) {
    struct case_t {
        char const* what;
        std::vector<math::Vec2<float>> poles;
        std::size_t challenges;
    };
    case_t const cases[] = {
        {"a pair and a pole 70 m away: one gate, no course", {{100, 300}, {110, 300}, {105, 230}}, 0},
        {"a gate 50 m wide is no gate", {{100, 300}, {110, 300}, {100, 250}, {150, 250}}, 0},
        {"a gate 49.9 m wide is one", {{100, 300}, {110, 300}, {100, 250}, {149.9f, 250}}, 1},
    };
    slope_t const flat{.rise = 0.0f};
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GameItem> items;
        for (math::Vec2<float> const& p : c.poles)
            items.push_back(flat.at(EGameItemSub::SlalomPole_Gate_Hiscore0, p.x, p.y));
        EXPECT_EQ(challenges_of(flat, items).challenges_.size(), c.challenges);
    }
}

// The poles arrive from y 100 up to 250 and the gates must come out from 250 down to 100, since
// the ground rises with y.
TEST(SceneInfoChallenges, ACourseStartsAtItsTopGateWithPolesOnTheGroundAndOnOneSide) {
    slope_t const slope;
    // Listed bottom first; the middle gate's poles were placed the other way round (left pole east).
    std::vector<GameItem> items = course(slope, EGameItemSub::SlalomPole_Gate_Hiscore0, 100, {100, 150});
    items.push_back(slope.at(EGameItemSub::SlalomPole_Gate_Hiscore0, 125, 200));
    items.push_back(slope.at(EGameItemSub::SlalomPole_Gate_Hiscore0, 105, 200));
    for (GameItem const& pole : course(slope, EGameItemSub::SlalomPole_Gate_Hiscore0, 90, {250}))
        items.push_back(pole);
    for (GameItem& pole : items)
        pole.pos_.z += 30.0f;  // placed above the snow: the gates stand on it all the same
    SceneInfo const info = challenges_of(slope, items);
    ASSERT_EQ(info.challenges_.size(), 1u);
    std::vector<gate_segment_t> const& gates = info.challenges_[0].beamlight_gates_;
    ASSERT_EQ(gates.size(), 4u);
    std::vector<float> ys;
    // The heights are compared exactly with the slope's own, so a pole that kept any of its extra
    // 30 m fails here.
    for (gate_segment_t const& g : gates) {
        ys.push_back(g.first.y);
        EXPECT_EQ(g.first.z, slope.height(g.first.y));
        EXPECT_EQ(g.second.z, slope.height(g.second.y));
    }
    EXPECT_EQ(ys, (std::vector<float>{250, 200, 150, 100}));
    // Every first pole on the same side: the segments joining consecutive first poles and
    // consecutive second poles never cross.
    float const side = gates[0].first.x - gates[0].second.x;
    // The product tests for an equal sign and leaves open which side that is. Left as placed, the
    // gate at y 200 would give 125 - 105 = 20 against -10 for a west-first top gate, a product of
    // -200.
    for (gate_segment_t const& g : gates)
        EXPECT_GT((g.first.x - g.second.x) * side, 0.0f) << g.first.y;
    EXPECT_EQ(info.challenges_[0].gates_, gates);
}

// With nothing set on the poles, the subtype and the course decide everything. Times to beat fall
// from 9.6 to 7.6, while points and distances rise. Gates with tricks get their limit from the
// length: 300 m / 13.888889 m/s = 21.6 s. The GateCornerProxy0 row still forms a challenge, of
// kind 0 and named like a record.
TEST(SceneInfoChallenges, WithoutSettingsEachKindGetsItsDefaults) {
    struct case_t {
        EGameItemSub sub;
        std::uint8_t kind;
        bool trial;
        std::optional<float> time;
        std::vector<float> thresholds;
    };
    using E = EGameItemSub;
    // A course of 4 gates 100 m apart on flat ground: 300 m long.
    case_t const cases[] = {
        {E::SlalomPole_Gate_Hiscore0, 1, false, std::nullopt, {9.6f, 8.5f, 7.6f}},
        {E::SlalomPole_Invincible_Hiscore2, 1, false, std::nullopt, {9.6f, 8.5f, 7.6f}},
        {E::SlalomPole_TimeTrick_Hiscore1, 2, false, 20.0f, {1000, 1500, 2000}},
        {E::SlalomPole_GateTrick_Hiscore0, 3, false, 300.0f / 13.888889f, {1000, 1500, 2000}},
        {E::SlalomPole_Distance_Hiscore3, 4, false, 20.0f, {416.7f, 472.2f, 527.8f}},
        {E::SlalomPole_Drop_Hiscore0, 6, false, 20.0f, {200, 230, 250}},
        {E::SlalomPole_Gate_Trial0, 1, true, std::nullopt, {70}},
        {E::SlalomPole_TopToBottom_Trial1, 1, true, std::nullopt, {200}},
        {E::SlalomPole_TimeTrick_Trial0, 2, true, 20.0f, {1000, 2000}},
        {E::SlalomPole_GateTrick_Trial3, 3, true, 300.0f / 13.888889f, {300, 1000}},
        {E::SlalomPole_Various_Trial0, 5, true, 20.0f, {5, 7}},
        {E::SlalomPole_GateCornerProxy0, 0, false, std::nullopt, {}},
    };
    slope_t const flat{.rise = 0.0f};
    for (case_t const& c : cases) {
        SCOPED_TRACE(game::GetEntityTypeNames()[game::to_index(c.sub)]);
        SceneInfo const info = challenges_of(flat, course(flat, c.sub, 100, {400, 300, 200, 100}));
        ASSERT_EQ(info.challenges_.size(), 1u);
        ChallengeInfo const& ch = info.challenges_[0];
        EXPECT_EQ(ch.kind_, c.kind);
        EXPECT_EQ(ch.kind2_, c.kind);
        EXPECT_EQ(ch.is_trial_, c.trial ? 1 : 0);
        EXPECT_EQ(ch.subtype_, static_cast<std::int32_t>(c.sub));
        // Presence is compared first and the value read only when both sides have one, so a
        // missing limit is a failed check and not a read of an empty optional.
        EXPECT_EQ(ch.time_limit_.has_value(), c.time.has_value());
        if (c.time && ch.time_limit_)
            EXPECT_FLOAT_EQ(*ch.time_limit_, *c.time);
        // This comparison is exact, so a default must be rounded to the literal's tenth: an
        // unrounded 416.667 would not equal 416.7.
        EXPECT_EQ(std::vector<float>(ch.thresholds_.begin(), ch.thresholds_.end()), c.thresholds);
        EXPECT_EQ(ch.reference_speed_, 13.888889f);
        // rfind from position 0 can only match at the very start, so this tests the prefix; the
        // number after it is left open.
        EXPECT_EQ(ch.name_.rfind(c.trial ? "unnamed_trial_" : "unnamed_hiscore_", 0), 0u) << ch.name_;
    }
}

// Six gates 100 m apart make 500 m, and 500 / 13.888889 is 36 s.
TEST(SceneInfoChallenges, AGatesWithTricksRecordOverFiveHundredMetresHasThirtySixSeconds) {
    slope_t const flat{.rise = 0.0f};
    SceneInfo const info =
        challenges_of(flat, course(flat, EGameItemSub::SlalomPole_GateTrick_Hiscore2, 100, {600, 500, 400, 300, 200, 100}));
    ASSERT_EQ(info.challenges_.size(), 1u);
    EXPECT_NEAR(info.challenges_[0].time_limit_.value(), 36.0f, 1e-4f);
}

// The settings sit on a pole of the middle gate, so the stage has to look beyond the first one.
// What is not given keeps its default: 45 s without values still has 1000, 1500, 2000. Given
// thresholds lose repeats and entries that are not positive, so 40, 60, -5, 60 becomes 60, 40.
TEST(SceneInfoChallenges, TheSettingsPoleGivesTimeThresholdsAndModes) {
    struct case_t {
        char const* what;
        EGameItemSub sub;
        // Signed: -1 read as unsigned would be 4294967295 s and pass the 5 s minimum.
        std::int32_t seconds;  // ints_[5]
        std::vector<float> values;
        std::optional<float> time;
        std::vector<float> thresholds;
    };
    using E = EGameItemSub;
    // Distance thresholds are speeds times the limit in force: 416.7 m in 20 s and 625 m in 30 s
    // are both 20.83 m/s. With -30 they follow the 20 s put in its place, not the number on the
    // pole.
    case_t const cases[] = {
        {"a time of 45 s", E::SlalomPole_TimeTrick_Hiscore0, 45, {}, 45.0f, {1000, 1500, 2000}},
        {"a time below 5 s is 20 s", E::SlalomPole_TimeTrick_Hiscore0, 4, {}, 20.0f, {1000, 1500, 2000}},
        {"a negative time is no time: 20 s, not 4e9 s", E::SlalomPole_TimeTrick_Hiscore0, -1, {}, 20.0f,
         {1000, 1500, 2000}},
        {"a negative time with a distance record", E::SlalomPole_Distance_Hiscore0, -30, {}, 20.0f,
         {416.7f, 472.2f, 527.8f}},
        {"distance thresholds follow the time", E::SlalomPole_Distance_Hiscore0, 30, {}, 30.0f, {625, 708.3f, 791.7f}},
        {"gate thresholds sorted down, merged, positive", E::SlalomPole_Gate_Hiscore0, 0, {40, 60, -5, 60}, std::nullopt,
         {60, 40}},
        {"trick thresholds sorted up", E::SlalomPole_TimeTrick_Trial0, 0, {8, 3, 5, 0}, 20.0f, {3, 5, 8}},
    };
    slope_t const flat{.rise = 0.0f};
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GameItem> items = course(flat, c.sub, 100, {300, 200, 100});
        GameItem& settings = items[3];  // a pole of the middle gate
        settings.ints_[5] = c.seconds;
        settings.values_.assign(c.values.begin(), c.values.end());
        settings.int_param_ = 0x104;
        // Replaces the default reference speed of 13.888889. The distance thresholds stay the
        // same, so they do not depend on it.
        settings.float_param_ = 20.0f;
        settings.properties_ = {{"EChallengeMultiplayerMode", "MultiOnly"}, {"EChallengeWeaponMode", "Sideways"}};
        SceneInfo const info = challenges_of(flat, items);
        ASSERT_EQ(info.challenges_.size(), 1u);
        ChallengeInfo const& ch = info.challenges_[0];
        EXPECT_EQ(ch.time_limit_, c.time);
        std::vector<float> const got(ch.thresholds_.begin(), ch.thresholds_.end());
        ASSERT_EQ(got.size(), c.thresholds.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.thresholds[i], 1e-3f) << i;
        EXPECT_EQ(ch.param_, 4);  // the low eight bits
        EXPECT_EQ(ch.param2_, 4);
        EXPECT_EQ(ch.reference_speed_, 20.0f);
        EXPECT_EQ(ch.multiplayer_mode_, 2);
        EXPECT_EQ(ch.weapon_mode_, 0);  // an unknown value is the default
    }
}

// In the third text the first of two levels counts, giving 2. Both brackets are cut out and the
// outer spaces trimmed, but the two spaces around the inner cut stay. Upper or lower case does not
// matter, 0 means no level was named, and text_ keeps the brackets.
TEST(SceneInfoChallenges, TheNameGivesTheDifficultyAndLosesItsBrackets) {
    struct case_t {
        char const* text;
        std::int32_t difficulty;
        char const* name;
    };
    case_t const cases[] = {
        {"Steep Run (Hard)", 3, "Steep Run"},
        {"(EASY) Nursery", 1, "Nursery"},
        {"Long (intermediate) Way (expert)", 2, "Long  Way"},
        {"Plain", 0, "Plain"},
    };
    slope_t const slope;
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<GameItem> items = course(slope, EGameItemSub::SlalomPole_Gate_Trial1, 100, {300, 200});
        items[0].text_ = c.text;
        SceneInfo const info = challenges_of(slope, items);
        ASSERT_EQ(info.challenges_.size(), 1u);
        EXPECT_EQ(info.challenges_[0].difficulty_, c.difficulty);
        EXPECT_EQ(info.challenges_[0].name_, c.name);
        EXPECT_EQ(info.challenges_[0].name_u32_, util::to_u32string(c.name));
        EXPECT_EQ(info.challenges_[0].text_, c.text);
    }
}

// A named pole outranks an unnamed one higher up. The pole is taken as a whole: in the second case
// the passes are 2, from the pole that gave the name, not 1 from the top gate. No lifts are
// preset, so nothing raises these counts.
TEST(SceneInfoChallenges, OfTwoSettingsPolesTheHigherNamedOneWins) {
    struct case_t {
        char const* what;
        char const* top_text;
        char const* lower_text;
        char const* name;
        std::int32_t passes;  // of the pole taken
    };
    case_t const cases[] = {
        {"both named", "Top", "Low", "Top", 1},
        {"only the lower named", "", "Low", "Low", 2},
    };
    slope_t const slope;
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GameItem> items = course(slope, EGameItemSub::SlalomPole_Gate_Hiscore1, 100, {300, 200, 100});
        items[0].text_ = c.top_text;
        items[0].ints_[0] = 1;
        items[0].float_param_ = 1.0f;  // a settings pole even without a text
        items[4].text_ = c.lower_text;
        items[4].ints_[0] = 2;
        SceneInfo const info = challenges_of(slope, items);
        ASSERT_EQ(info.challenges_.size(), 1u);
        EXPECT_EQ(info.challenges_[0].name_, c.name);
        EXPECT_EQ(info.challenges_[0].required_skipasses_, c.passes);
    }
}

// One flagged pole is enough to drop its gate: items[3] is just the second pole at y 300.
// beamlight_gates_ still holds all four, so the two lists can differ in length and an index into
// one does not fit the other.
TEST(SceneInfoChallenges, FlaggedInnerGatesAreLeftOutOfTheGatesToPass) {
    slope_t const slope;
    std::vector<GameItem> items = course(slope, EGameItemSub::SlalomPole_Gate_Hiscore0, 100, {400, 300, 200, 100});
    items[3].flag_ = true;  // second gate
    items[0].flag_ = true;  // first gate: always kept
    SceneInfo const info = challenges_of(slope, items);
    ASSERT_EQ(info.challenges_.size(), 1u);
    std::vector<float> ys;
    for (gate_segment_t const& g : info.challenges_[0].gates_)
        ys.push_back(g.first.y);
    EXPECT_EQ(ys, (std::vector<float>{400, 200, 100}));
    EXPECT_EQ(info.challenges_[0].beamlight_gates_.size(), 4u);

    // A top-to-bottom trial passes its first and last gate only.
    SceneInfo const trial =
        challenges_of(slope, course(slope, EGameItemSub::SlalomPole_TopToBottom_Trial0, 100, {900, 500, 100}));
    ASSERT_EQ(trial.challenges_.size(), 1u);  // gates 400 m apart still make one course
    ASSERT_EQ(trial.challenges_[0].gates_.size(), 2u);
    EXPECT_EQ(trial.challenges_[0].gates_[0].first.y, 900.0f);
    EXPECT_EQ(trial.challenges_[0].gates_[1].first.y, 100.0f);
}

// A record needs the larger of its own passes and those of the cheapest lift reaching its start
// gate. Height is half of y here, so the gate at y 300 is 150 m up, and the tops at 160 m and 300
// m reach it for 2 and 5 passes. That gives 2 over an own 0, but an own 7 over 2. A start at y 900
// is already above the gate, so lifts do not count.
TEST(SceneInfoChallenges, ARecordAboveTheStartNeedsThePassesOfTheLiftsReachingIt) {
    struct case_t {
        char const* what;
        float start_y;       // of the scene's start position
        std::int32_t own;    // the settings pole's ski passes
        EGameItemSub sub;
        std::int32_t want;
    };
    using E = EGameItemSub;
    case_t const cases[] = {
        {"the cheapest lift reaching the start gate", 0, 0, E::SlalomPole_Gate_Hiscore0, 2},
        {"more of its own", 0, 7, E::SlalomPole_Gate_Hiscore0, 7},
        {"a course below the start needs only its own", 900, 1, E::SlalomPole_Gate_Hiscore0, 1},
        {"trials need none", 0, 7, E::SlalomPole_Gate_Trial0, 0},
    };
    slope_t const slope;
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        SceneInfo info;
        info.start_position_.pos_ = {500, c.start_y};
        // Top stations at y 250 (too low: 125 m against a start gate at 150 m), 320 and 600.
        for (auto [top, passes] : {std::pair{250.0f, 1}, std::pair{600.0f, 5}, std::pair{320.0f, 2}}) {
            game::ns_sceneinfo_types::LiftInfo lift;
            lift.linear_curve_ = {{0, 0, 0}, {0, top, slope.height(top)}};
            lift.required_skipasses_ = passes;
            info.lifts_.push_back(lift);
        }
        std::vector<GameItem> items = course(slope, c.sub, 100, {300, 200});
        items[0].ints_[0] = c.own;
        // The text makes this a settings pole, so its own pass count is read.
        items[0].text_ = "Run";
        EXPECT_EQ(challenges_of(slope, items, info).challenges_.at(0).required_skipasses_, c.want);
    }
}

// The gate at y 900 is 450 m up and the tops are at 50 m and 100 m, so none reaches it. Height
// then decides, not price: the lift for 4 passes is cheaper but ends lower. The one for 9 ends as
// high as the one for 6 but is listed later.
TEST(SceneInfoChallenges, WithoutALiftReachingItARecordNeedsThoseOfTheHighestLift) {
    slope_t const slope;
    SceneInfo info;
    info.start_position_.pos_ = {500, 0};
    for (auto [top, passes] : {std::pair{100.0f, 4}, std::pair{200.0f, 6}, std::pair{200.0f, 9}}) {
        game::ns_sceneinfo_types::LiftInfo lift;
        lift.linear_curve_ = {{0, top, slope.height(top)}};
        lift.required_skipasses_ = passes;
        info.lifts_.push_back(lift);
    }
    SceneInfo const made =
        challenges_of(slope, course(slope, EGameItemSub::SlalomPole_Drop_Hiscore1, 100, {900, 800}), info);
    EXPECT_EQ(made.challenges_.at(0).required_skipasses_, 6);  // the first of the two highest
}

}  // namespace
