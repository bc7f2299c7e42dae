// The map's left information panel: the Mountain Score, the result list's order and cut, its colours,
// the lift and unit texts, the countries, and the panel's layout rules (slide and fade, the halved
// alpha on another mountain, the notch shift, the lift rows here and elsewhere, a fresh result and the
// replay rows of a challenge).

#include "game_src/gamemenu/minimap_leftinfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game_src/gamemenu/minimap_countries.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/general_handlers/challenges/challenge_results.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "support/test_fonts.h"

namespace {

using namespace game::ns_gamemenu;

TEST(MountainScore, EachChallengeAddsItsTermPerThreshold) {
    float const three[] = {100.0f, 60.0f, 30.0f};
    float const zero[] = {0.0f};
    struct row_t {
        char const* what;
        score_challenge_t c;
        float term;
    };
    row_t const rows[] = {
        {"no best", {.thresholds = three}, 0.0f},
        {"a best of 0", {.thresholds = three, .best = 0.0f}, 0.0f},
        {"lower is better, twice as fast as gold",
         {.lower_is_better = true, .thresholds = three, .best = 15.0f},
         2.0f * std::log10(2.0f) + 1.0f},
        {"higher is better, twice the goal", {.thresholds = three, .best = 60.0f}, std::log10(2.0f) + 1.0f},
        {"sub-kind 4 counts twice",
         {.sub_kind = 4, .thresholds = three, .best = 60.0f},
         2.0f * std::log10(2.0f) + 1.0f},
        {"a tenth of the goal is raised to 0", {.thresholds = three, .best = 3.0f}, 0.0f},
        {"exactly the goal", {.thresholds = three, .best = 30.0f}, 1.0f},
        {"a lower-is-better result that only counts as reached",
         {.lower_is_better = true, .reached_only = true, .thresholds = three, .best = 99.0f},
         1.0f},
        {"a goal of 0, higher is better: reached", {.thresholds = zero, .best = 5.0f}, 1.0f},
        {"a goal of 0, lower is better: never reached",
         {.lower_is_better = true, .thresholds = zero, .best = 5.0f},
         0.0f},
    };
    for (row_t const& r : rows) {
        float const term = MountainScoreTerm(r.c);
        EXPECT_TRUE(std::isfinite(term)) << r.what;
        EXPECT_NEAR(term, r.term, 1e-5f) << r.what;
    }
    // One challenge at its goal (3 thresholds, term 1), 2 ski passes and 1 star group of 12: 6000 / 12.
    score_challenge_t const at_goal{.thresholds = three, .best = 30.0f};
    EXPECT_EQ(MountainScore({&at_goal, 1}, 2, 1, 12), 500u);
    EXPECT_EQ(MountainScore({&at_goal, 1}, 2, 1, 0), 0u);  // a mountain without ski passes
    // A zero goal never makes the score infinite.
    score_challenge_t const zero_goal{.thresholds = zero, .best = 1e30f};
    EXPECT_EQ(MountainScore({&zero_goal, 1}, 0, 0, 1), 1000u);
}

std::vector<challenge_entry_t> Entries(std::initializer_list<std::pair<float, std::uint8_t>> values) {
    std::vector<challenge_entry_t> out;
    for (auto const& [v, kind] : values)
        out.push_back({U"", v, kind, 0});
    return out;
}

std::vector<std::uint8_t> Kinds(std::vector<challenge_entry_t> const& list) {
    std::vector<std::uint8_t> k;
    for (challenge_entry_t const& e : list)
        k.push_back(e.kind);
    return k;
}

TEST(SortAndCutChallengeList, KeepsEightRowsDroppingOtherResultsThenTheWorstGlobalOnes) {
    // Three medal limits, a personal best at Silver, four other results and twenty global results.
    std::vector<challenge_entry_t> list =
        Entries({{10, 0}, {20, 0}, {30, 0}, {25, 5}, {21, 3}, {22, 3}, {23, 3}, {24, 3}});
    for (int i = 0; i < 20; ++i)
        list.push_back({U"", 1.0f + 2.0f * static_cast<float>(i), challenge_entry_t::Global, 0});
    SortAndCutChallengeList(list, false, true, 2);
    ASSERT_EQ(list.size(), 8u);
    // Highest first; the lowest medal limit went because the best is above Bronze; no other result stays.
    for (std::size_t i = 1; i < list.size(); ++i)
        EXPECT_GE(list[i - 1].value, list[i].value);
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](auto const& e) { return e.value == 10.0f; }), 0);
    for (std::uint8_t k : Kinds(list))
        EXPECT_NE(k, challenge_entry_t::OtherResult);
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](auto const& e) { return e.kind == 5; }), 1);
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](auto const& e) { return e.kind == 0; }), 2);
    // The worst global results went first; limits and the best stay.
    std::vector<float> values;
    for (auto const& e : list)
        values.push_back(e.value);
    EXPECT_EQ(values, (std::vector<float>{39, 37, 35, 33, 31, 30, 25, 20}));
}

TEST(SortAndCutChallengeList, WithoutTheGlobalResultsTheFirstEightStay) {
    std::vector<challenge_entry_t> list =
        Entries({{9, 3}, {1, 3}, {5, 3}, {7, 3}, {3, 3}, {8, 3}, {2, 3}, {6, 3}, {4, 3}, {30, 0}});
    SortAndCutChallengeList(list, true, false, 0);
    std::vector<float> values;
    for (auto const& e : list)
        values.push_back(e.value);
    EXPECT_EQ(values, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    std::vector<challenge_entry_t> short_list = Entries({{3, 0}, {1, 5}});
    SortAndCutChallengeList(short_list, false, true, 4);
    EXPECT_EQ(Kinds(short_list), (std::vector<std::uint8_t>{0, 5}));
}

TEST(GlobalResultValue, TheUnsignedScoreFirstThenTheSignedInTheChallengesUnit) {
    struct row_t {
        std::uint8_t kind;
        std::uint8_t param;
        std::optional<std::int64_t> u;
        std::optional<std::int64_t> v;
        float expected;
    };
    std::optional<std::int64_t> const none;
    row_t const rows[] = {
        {1, 0, 12345, 999, 12.345f},     // a time: milliseconds
        {1, 0, none, 1234, 12.34f},      // its signed score: hundredths
        {2, 4, none, none, 1000.0f},     // a timed trick without a score: the worst time
        {4, 0, 56000, none, 56.0f},      // a distance
        {0, 5, none, -2500, -2.5f},
        {3, 0, 7000, none, 7.0f},        // points
        {2, 0, none, 41000, 41.0f},
        {2, 7, none, none, 0.0f},
        {5, 2, 3, none, 3.0f},           // a count of bears
        {5, 1, none, 4, 4.0f},
        {5, 0, 3, none, -1.0f},          // no known kind
    };
    for (row_t const& r : rows) {
        game::ChallengeInfo c;
        c.kind_ = r.kind;
        c.param_ = r.param;
        EXPECT_FLOAT_EQ(GlobalResultValue(c, r.u, r.v), r.expected)
            << "kind " << int(r.kind) << " sub-kind " << int(r.param);
    }
}

TEST(ChallengeListColor, LimitsTheBestReachesAreHalfFaded) {
    challenge_entry_t const limit{U"", 30.0f, challenge_entry_t::MedalLimit, 0};
    challenge_entry_t const best{U"", 30.0f, challenge_entry_t::PersonalBest, 0};
    EXPECT_FLOAT_EQ(ChallengeListColor(40.0f, false, limit).w, 0.5f);
    EXPECT_FLOAT_EQ(ChallengeListColor(20.0f, false, limit).w, 1.0f);
    EXPECT_FLOAT_EQ(ChallengeListColor(20.0f, true, limit).w, 0.5f);  // a faster time beats it
    EXPECT_FLOAT_EQ(ChallengeListColor(std::nullopt, false, limit).w, 1.0f);
    EXPECT_FLOAT_EQ(ChallengeListColor(40.0f, false, best).w, 1.0f);
    EXPECT_EQ(ChallengeListColor(40.0f, false, {U"", 1.0f, 9, 0}), (math::Vec4<float>{0, 0, 0, 1}));
}

TEST(LiftTypeText, TheFirstWordFoundInTheSubTypeNameNamesTheLift) {
    EXPECT_EQ(LiftTypeText("Lift_Sitt0"), U"Chairlift");
    EXPECT_EQ(LiftTypeText("LIFT_ANKAR1"), U"T-Bar lift");
    EXPECT_EQ(LiftTypeText("Lift_CableCar2"), U"Cable car");
    EXPECT_EQ(LiftTypeText("Lift_Egg0"), U"Gondola lift");
    EXPECT_EQ(LiftTypeText("Lift_Knapp1"), U"Platter lift");
    EXPECT_EQ(LiftTypeText("Lift_Luftballong0"), U"UnknownLiftType");
}

TEST(ValueWithUnitText, EachUnitScalesAndRounds) {
    // Six columns for the integer part, then the decimals (cut, not rounded).
    EXPECT_EQ(ValueWithUnitText(245.0f, "m"), U"   122.5 m");
    EXPECT_EQ(ValueWithUnitText(1250.4f, "p"), U"  1250 p");
    EXPECT_EQ(ValueWithUnitText(3.24f, "s"), U"     3.2 s");
    EXPECT_EQ(ValueWithUnitText(10.0f, "kmh"), U"    18.0 kmh");
    EXPECT_EQ(ValueWithUnitText(10.0f, "ft"), U"");
    EXPECT_EQ(PointsColumnText(42.0f), U"    42 p");
}

TEST(MountainCountries, IdentifiersMatchExactly) {
    struct row_t {
        std::string_view id, country, flag;
    };
    row_t const rows[] = {
        {"dalarna", "Sweden", "flag_sv"},         {"Dalarna", "Unknown Country", "flag_brenholt"},
        {"", "Unknown Country", "flag_brenholt"}, {"mount_fairview", "Canada", "flag_ca"},
        {"pinecone_peaks", "USA", "flag_usa"},    {"firnhorn", "Switzerland", "flag_sui"},
        {"kaltsee", "Germany", "flag_de"},        {"kaltseee", "Unknown Country", "flag_brenholt"},
    };
    for (row_t const& r : rows) {
        EXPECT_EQ(game::GetCountryKey(r.id), r.country) << r.id;
        EXPECT_EQ(game::GetMountainFlagName(r.id), r.flag) << r.id;
    }
}

// A mountain with one chair lift and one challenge, nothing achieved yet.
class LeftPanel : public ::testing::Test {
protected:
    LeftPanel() {
        auto si = std::make_shared<game::ns_scene::SceneInfo>();
        game::ns_sceneinfo_types::LiftInfo lift;
        lift.linear_curve_ = {{0, 0, 0}, {0, 300, 150}};
        lift.subtype_ = static_cast<std::int32_t>(game::FindEntityTypeByName("Lift_Sitt0").value());
        lift.name_ = "Top Chair";
        si->lifts_.push_back(lift);
        game::ChallengeInfo c;
        c.gates_ = {{{0, 0, 0}, {4, 0, 0}}};
        c.thresholds_ = {30.0f, 20.0f, 10.0f};
        c.name_ = "Gates";
        si->challenges_.push_back(c);
        in_.viewed = &header_;
        in_.scene_info = si;
        in_.achievements = &achievements_;
        in_.viewing_loaded = true;
        in_.unlocked = true;
        in_.screen = {1280.0f, 720.0f};
    }
    leftinfo_t Build(highlight_t const& h, float blend) { return BuildLeftInfo(in_, h, blend, {}); }

    test::ScopedFonts fonts_{{test::MakeFont("staatliches", test::AsciiGlyphs({.width = 8, .xadvance = 9})),
                              test::MakeFont("contrailone", test::AsciiGlyphs({.width = 8, .xadvance = 9}))}};
    game::SceneHeader header_{"dalarna"};
    game::SceneAchievements achievements_;
    leftinfo_input_t in_;
};

TEST_F(LeftPanel, TheOverviewShowsTheMountainAndItsFlag) {
    leftinfo_t const panel = Build({}, 0.0f);
    ASSERT_EQ(panel.flags_.size(), 1u);
    EXPECT_EQ(panel.flags_[0].texture.view(), "flag_sv");
    // Name, country and the four progress rows.
    EXPECT_EQ(panel.texts_.size(), 6u);
    EXPECT_TRUE(panel.buttons_.empty());
    float right = 0.0f;
    for (auto const& t : panel.texts_)
        right = std::max(right, t.bounds.z / 1280.0f);
    EXPECT_FLOAT_EQ(panel.width_, right + 0.03f);
    // A locked mountain says so instead of its progress.
    in_.unlocked = false;
    EXPECT_EQ(Build({}, 0.0f).texts_.size(), 3u);
}

TEST_F(LeftPanel, SlidesInFromTheLeftWhileItFadesIn) {
    leftinfo_t const shown = Build({}, 0.0f);
    leftinfo_t const gone = Build({}, 1.0f);
    ASSERT_FALSE(shown.texts_.empty());
    ASSERT_FALSE(gone.texts_.empty());
    EXPECT_FLOAT_EQ(shown.texts_[0].alpha, 1.0f);
    EXPECT_FLOAT_EQ(gone.texts_[0].alpha, 0.0f);
    EXPECT_LT(gone.texts_[0].bounds.x, shown.texts_[0].bounds.x);
    in_.viewing_loaded = false;  // another mountain: everything at half the alpha
    EXPECT_FLOAT_EQ(Build({}, 0.0f).texts_[0].alpha, 0.5f);
}

TEST_F(LeftPanel, ANotchMovesEverythingRight) {
    leftinfo_t const plain = Build({}, 0.0f);
    in_.has_notch = true;
    leftinfo_t const notch = Build({}, 0.0f);
    EXPECT_NEAR(notch.width_, plain.width_ + 0.037f, 1e-6f);
    EXPECT_NEAR(notch.flags_[0].destination.x0, plain.flags_[0].destination.x0 + 0.037f, 1e-6f);
    EXPECT_NEAR(notch.texts_[0].bounds.x, plain.texts_[0].bounds.x + 0.037f * 1280.0f, 1e-3f);
}

TEST_F(LeftPanel, ALiftNeverRiddenHereIsForFastTravelElsewhereUnlocked) {
    highlight_t const lift{.lidx_ = 0};
    // Name, type and length, "Visit for fast travel".
    EXPECT_EQ(Build(lift, 1.0f).texts_.size(), 3u);
    // On another mountain: "Lift unlocked" and "Num rides 0".
    in_.viewing_loaded = false;
    EXPECT_EQ(Build(lift, 1.0f).texts_.size(), 4u);
    // Ridden here: the same two rows.
    in_.viewing_loaded = true;
    achievements_.liftname_to_num_rides_["Top Chair"] = 2;
    EXPECT_EQ(Build(lift, 1.0f).texts_.size(), 4u);
}

TEST_F(LeftPanel, AChallengeListsItsMedalLimits) {
    leftinfo_t const panel = Build(highlight_t{.cidx_ = 0}, 1.0f);
    // No overview, no flag; the three limits are drawn beside their values.
    EXPECT_TRUE(panel.flags_.empty());
    EXPECT_GE(panel.texts_.size(), 3u + 3u);
    EXPECT_GT(panel.width_, 0.0f);
}

TEST_F(LeftPanel, OtherPlayersGlobalResultsJoinTheListOnceLoaded) {
    highlight_t const challenge{.cidx_ = 0};
    // The panel's lowest text edge in screen fractions: each row of the list is 0.05 high.
    auto bottom = [](leftinfo_t const& panel) {
        float y = 0.0f;
        for (auto const& t : panel.texts_)
            y = std::max(y, t.bounds.w / 720.0f);
        return y;
    };
    float const limits_only = bottom(Build(challenge, 1.0f));
    // While the leaderboard loads: a blinking line and an empty one above the list.
    in_.global_loading = true;
    EXPECT_NEAR(bottom(Build(challenge, 1.0f)) - limits_only, 2 * 0.05f, 0.002f);
    // Two rows in: two more rows, one with the sport's icon.
    in_.global_loading = false;
    in_.global_results = std::vector<global_result_t>{{.name = U"Ada", .score = 15000, .sport = 3},
                                                     {.name = U"Loading...", .extra_score = 2500}};
    leftinfo_t const two = Build(challenge, 1.0f);
    EXPECT_NEAR(bottom(two) - limits_only, 2 * 0.05f, 0.002f);
    ASSERT_EQ(two.icons_.size(), 1u);
    EXPECT_EQ(two.icons_[0].texture.view(), "icon_snowboard_one_tip_r");
    // Twenty rows: the list keeps eight (the three limits and the five best results).
    in_.global_results = std::vector<global_result_t>(20, global_result_t{.name = U"Bo", .score = 9000});
    EXPECT_NEAR(bottom(Build(challenge, 1.0f)) - limits_only, 5 * 0.05f, 0.002f);
}

// With a room the unlocked overview lists its players and their wins instead of the progress rows:
// "Multiplayer", then "Players" and "Wins" heading two columns, one row a player, the local one lighter.
TEST_F(LeftPanel, ARoomsPlayersAndTheirWinsReplaceTheProgressRows) {
    in_.multiplayer = true;
    in_.players = {{.name = "Bo        ", .wins = 2}, {.name = "Ana       ", .wins = 0, .local = true}};
    leftinfo_t const panel = Build({}, 0.0f);
    // Name and country, "Multiplayer", "Players" and two names, "Wins" and two counts.
    ASSERT_EQ(panel.texts_.size(), 2u + 1u + 3u + 3u);
    auto const& t = panel.texts_;
    gfx::TextDrawItem const& players = t[3];
    gfx::TextDrawItem const& wins = t[6];
    float const row = 0.04f * 720.0f;
    // The names below "Players", one row each; the counts in a column right of every name, level with them.
    EXPECT_NEAR(t[4].bounds.y - players.bounds.y, row, 0.5f);
    EXPECT_NEAR(t[5].bounds.y - players.bounds.y, 2 * row, 0.5f);
    EXPECT_NEAR(wins.bounds.y, players.bounds.y, 0.5f);
    EXPECT_NEAR(t[8].bounds.y, t[5].bounds.y, 0.5f);
    float const names_right = std::max({players.bounds.z, t[4].bounds.z, t[5].bounds.z});
    // The column starts half a row's height right of the widest name.
    EXPECT_NEAR(wins.bounds.x - names_right, 0.5f * 0.04f * 720.0f, 2.0f);
    EXPECT_GE(t[7].bounds.x, names_right + 0.4f * 0.04f * 720.0f);
    // "Multiplayer" heads the table below the country row.
    EXPECT_GT(t[2].bounds.y, t[1].bounds.y + 0.03f * 720.0f);
    EXPECT_LT(t[2].bounds.y, players.bounds.y);
    // The local row is 30 % of the way from the list colour toward white.
    math::Vec3<float> const list = t[4].colour;
    math::Vec3<float> const lighter = list + (math::Vec3<float>{1, 1, 1} - list) * 0.3f;
    EXPECT_NEAR(t[5].colour.x, lighter.x, 1e-5f);
    EXPECT_NEAR(t[5].colour.y, lighter.y, 1e-5f);
    EXPECT_NEAR(t[5].colour.z, lighter.z, 1e-5f);
    EXPECT_EQ(t[8].colour, t[5].colour);
    EXPECT_EQ(t[7].colour, list);
    // A locked mountain says so, room or not.
    in_.unlocked = false;
    EXPECT_EQ(Build({}, 0.0f).texts_.size(), 3u);
}

TEST(MultiplayerTable, EveryParticipantMostWinsFirstWithItsNameInTenBytes) {
    game::MultiplayerSession room;
    game::SceneParticipants& p = room.participants_;
    p.local_id_ = 3;
    for (game::client_uid_t id : {9u, 3u, 8u, 5u})
        p.insert_client(id);
    p.set_display_name(3, "Ana");
    p.set_display_name(5, "Bartholomew the Great");
    p.set_display_name(9, "Eve");  // 8 never sent its name
    room.placements_[5] = {.first = 2};
    room.placements_[9] = {.first = 2, .second = 1};
    room.placements_[3] = {.second = 4};
    std::vector<multiplayer_row_t> const rows = MultiplayerTableRows(room);
    struct row_t {
        std::string name;
        std::uint32_t wins;
        bool local;
    };
    std::vector<row_t> const expected = {
        {"Bartholome", 2, false}, {"Eve       ", 2, false},  // equal wins: in uid order
        {"Ana       ", 0, true},  {"Unknown   ", 0, false},  // second places are no wins
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, expected[i].name) << i;
        EXPECT_EQ(rows[i].wins, expected[i].wins) << i;
        EXPECT_EQ(rows[i].local, expected[i].local) << i;
    }
}

// A result just finished leads the list as "New result", or as "New highscore!" when it is the best
// and a result came before it; the result before it is the "Last result" unless it is the best; a
// stored value already listed as a result is not repeated.
TEST_F(LeftPanel, AFreshResultLeadsTheListAsNewResultOrNewHighscore) {
    using K = challenge_entry_t::kind_t;
    struct Case {
        char const* what;
        std::vector<float> stored;  // in the order they were ridden; the fresh one, if any, last
        std::optional<game::challenge_result_state_t> fresh;
        std::vector<std::uint8_t> kinds;  // best (lowest time) first: Gold 10, Silver 20, Bronze 30 and the results
    };
    auto const fresh = [](float result, std::optional<float> previous_last) {
        return game::challenge_result_state_t{.result = result, .previous_last = previous_last, .sport = 3};
    };
    Case const cases[] = {
        {"a first result", {25.0f}, fresh(25.0f, std::nullopt), {K::MedalLimit, K::MedalLimit, K::NewResult, K::MedalLimit}},
        {"a new best", {25.0f, 15.0f}, fresh(15.0f, 25.0f),
         {K::MedalLimit, K::NewHighscore, K::MedalLimit, K::LastResult, K::MedalLimit}},
        {"behind the best", {15.0f, 25.0f}, fresh(25.0f, 15.0f),
         {K::MedalLimit, K::PersonalBest, K::MedalLimit, K::NewResult, K::MedalLimit}},
        {"no fresh result", {15.0f, 25.0f}, std::nullopt,
         {K::MedalLimit, K::PersonalBest, K::MedalLimit, K::LastResult, K::MedalLimit}},
    };
    for (Case const& c : cases) {
        game::SceneAchievements achievements;
        for (float v : c.stored)
            game::InsertChallengeResult(achievements, in_.scene_info->challenges_[0], v, 1);
        in_.achievements = &achievements;
        in_.fresh_result = c.fresh;
        challenge_list_t const list = ChallengeResultList(in_, in_.scene_info->challenges_[0], false);
        EXPECT_EQ(Kinds(list.entries), c.kinds) << c.what;
        for (challenge_entry_t const& e : list.entries) {
            if (e.kind == K::NewResult || e.kind == K::NewHighscore || (c.fresh && e.kind == K::LastResult)) {
                EXPECT_EQ(e.sport, 3) << c.what;  // the fresh run's sport
            }
        }
    }
}

// A fresh result with valid levels adds a row per reward it earned and "Restart challenge", the only
// row that acts; without valid levels neither.
TEST_F(LeftPanel, AFreshResultShowsItsRewardsAndRestart) {
    game::InsertChallengeResult(achievements_, in_.scene_info->challenges_[0], 25.0f, 1);
    highlight_t const challenge{.cidx_ = 0, .from_finish_ = true};
    in_.fresh_result = game::challenge_result_state_t{.result = 25.0f};
    std::size_t const plain = Build(challenge, 1.0f).texts_.size();
    EXPECT_TRUE(Build(challenge, 1.0f).buttons_.empty());

    struct Case {
        char const* what;
        std::uint64_t level_before, level_after;
        std::size_t rewards;
    };
    Case const cases[] = {
        {"none to Bronze: +1 ski passes", 0, 1, 1},
        {"Gold to Double Diamond: +1 double diamonds", 3, 4, 1},
        {"none to Double Diamond: +3 ski passes, +1 double diamonds", 0, 4, 2},
        {"no better: nothing earned", 2, 2, 0},
    };
    for (Case const& c : cases) {
        in_.fresh_result->levels_valid = true;
        in_.fresh_result->level_before = c.level_before;
        in_.fresh_result->level_after = c.level_after;
        leftinfo_t const fresh = Build(challenge, 1.0f);
        EXPECT_EQ(fresh.texts_.size(), plain + c.rewards + 1) << c.what;
        ASSERT_EQ(fresh.buttons_.size(), 1u) << c.what;
        EXPECT_NE(fresh.buttons_[0].action_.target<RestartChallengeAction>(), nullptr);
        EXPECT_NEAR(fresh.buttons_[0].rect_.y1 - fresh.buttons_[0].rect_.y0, 0.05f, 1e-5f);
    }
}

// "Watch best replay" and "Watch last replay" need the replay camera in the backpack, no running
// challenge, the loaded mountain, no room, and a recorded run with an end.
TEST_F(LeftPanel, TheReplayRowsNeedTheCameraAndAWholeRecording) {
    highlight_t const challenge{.cidx_ = 0};
    in_.has_replay_cam = true;
    in_.best_replay_end = 12.5f;
    leftinfo_t const best_only = Build(challenge, 1.0f);
    ASSERT_EQ(best_only.buttons_.size(), 1u);
    auto const* watch = best_only.buttons_[0].action_.target<WatchBestReplayAction>();
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->challenge, 0u);
    // The tap area is the row's laid-out height widened 1.1 times about its centre.
    math::Vec4<float> const px = best_only.texts_.back().bounds;
    auto const& rect = best_only.buttons_[0].rect_;
    EXPECT_NEAR(rect.y1 - rect.y0, 1.1f * (px.w - px.y) / 720.0f, 1e-4f);
    EXPECT_NEAR(rect.y0 + rect.y1, (px.y + px.w) / 720.0f, 1e-4f);

    in_.last_replay_end = 3.0f;
    leftinfo_t const both = Build(challenge, 1.0f);
    ASSERT_EQ(both.buttons_.size(), 2u);
    EXPECT_NE(both.buttons_[1].action_.target<WatchLastReplayAction>(), nullptr);

    struct Case {
        char const* what;
        void (*change)(leftinfo_input_t&);
    };
    Case const none[] = {
        {"no replay camera", [](leftinfo_input_t& in) { in.has_replay_cam = false; }},
        {"a challenge running", [](leftinfo_input_t& in) { in.challenge_active = true; }},
        {"another mountain", [](leftinfo_input_t& in) { in.viewing_loaded = false; }},
        {"a room", [](leftinfo_input_t& in) { in.multiplayer = true; }},
        {"no recording with an end", [](leftinfo_input_t& in) { in.best_replay_end = in.last_replay_end = std::nullopt; }},
    };
    for (Case const& c : none) {
        leftinfo_input_t const kept = in_;
        c.change(in_);
        EXPECT_TRUE(Build(challenge, 1.0f).buttons_.empty()) << c.what;
        in_ = kept;
    }
}

TEST_F(LeftPanel, StaysEmptyWhileTheSceneInfoLoads) {
    in_.scene_info = nullptr;
    leftinfo_t previous = Build({}, 0.0f);
    leftinfo_t const panel = BuildLeftInfo(in_, {}, 0.0f, std::move(previous));
    EXPECT_TRUE(panel.texts_.empty());
    EXPECT_TRUE(panel.flags_.empty());
    EXPECT_TRUE(panel.buttons_.empty());
    EXPECT_EQ(panel.width_, 0.0f);
}

}  // namespace
