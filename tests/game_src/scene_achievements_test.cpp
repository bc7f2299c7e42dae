/*
 * Checks how a scene's achievement record is turned into the flat string pairs of a saved game,
 * how it is built back from them, and what can be asked of it. Emitted gathers the pairs the
 * writer hands to its callback, and Built feeds such strings to the builder together with a
 * SceneInfo. The keys carry names in a reduced form, "Summit Pass" as summit_pass, so the builder
 * needs the SceneInfo to get back the full names. The query tests skip the strings and fill a
 * record directly.
 */
#include "game_src/saves/scene_achievements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game_src/saves/scene_achievement_stats.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "support/test_support.h"

namespace {

using pairs_t = std::vector<std::pair<std::string, std::string>>;
using strings_t = std::map<std::string, std::string, std::less<>>;  // the saved game's strings

game::SceneHeader const kScene("alpine_bowl");
// Spells out the scene name of kScene, so the two must change together or no expected key matches.
std::string const kPrefix = "scene_achievements.alpine_bowl.";

// The pairs stay in a vector in the order they were emitted, so a comparison also catches a
// changed order or a key written twice, which a map would hide.
pairs_t Emitted(game::SceneAchievements const& record, game::SceneAchivementFilter const& filter,
                game::SceneHeader const& scene = kScene) {
    pairs_t out;
    game::SceneAchievementsToPrefStrings(
        scene, record, [&out](std::string k, std::string v) { out.emplace_back(std::move(k), std::move(v)); }, filter);
    return out;
}

// The names in info decide which keys are taken up, so a test must list there each challenge,
// pass, star group, infotext or lift it expects back.
game::SceneAchievements Built(game::ns_scene::SceneInfo const& info, strings_t const& strings,
                              game::SceneHeader const& scene = kScene) {
    return game::MakeSceneAchievements(info, scene, strings);
}

// The kind decides which results are better: the cases below sort kind 1 as times, lowest first,
// and kind 3 as points, highest first. The thresholds are left at their default.
game::ChallengeInfo Challenge(std::uint8_t kind, std::string name) {
    game::ChallengeInfo c;
    c.kind_ = kind;
    c.name_ = std::move(name);
    return c;
}

// --- Writing.

TEST(SceneAchievementsWriter, EachFilterEmitsExactlyTheKeysOfItsGroups) {
    // Holds something for each group, so a filter that selects too much shows up as extra pairs.
    game::SceneAchievements full;
    full.stars_catched_ = {"Summit Pass"};
    full.stargroups_catched_ = {"Wall Stars"};
    full.cname_to_num_starts_["Big Air"] = 2;
    full.trickids_performed_ = {"t0lspin3_"};
    full.trickid_to_feature_spots_["t0lspin3_"] = {{1, 2, 3, 1500}};
    full.trickid_to_numtimes_performed_["t0lspin3_"] = 4;
    game::SceneAchievements const empty;

    struct case_t {
        char const* what;
        game::SceneAchievements const* record;
        game::SceneAchivementFilter filter;
        pairs_t expected;
    };
    // The last challenge or lift is written even when it is empty and there are no challenges. The
    // two trick filters differ in the spots: both write the performed ids and the counts, but only
    // trick_spots_ adds the feature spots.
    case_t const cases[] = {
        {"stars", &full, {.stars_ = 1},
         {{kPrefix + "stars_catched_.summit_pass", "1"}, {kPrefix + "stargroups_catched_.wall_stars", "1"}}},
        {"stars of an empty record", &empty, {.stars_ = 1}, {}},
        {"challenges without entries", &empty, {.challenges_ = 1}, {{kPrefix + "last_challenge_or_lift_", ""}}},
        {"challenges", &full, {.challenges_ = 1},
         {{kPrefix + "cname_to_num_starts_.big_air", "2"}, {kPrefix + "last_challenge_or_lift_", ""}}},
        {"trick counts", &full, {.trick_counts_ = 1},
         {{kPrefix + "trickids_performed_", "t0lspin3_"},
          {kPrefix + "trickid_to_numtimes_performed_.t0lspin3_", "4"}}},
        {"trick spots", &full, {.trick_spots_ = 1},
         {{kPrefix + "trickids_performed_", "t0lspin3_"},
          {kPrefix + "trickid_to_feature_spots_.t0lspin3_", "1 2 3 1500"},
          {kPrefix + "trickid_to_numtimes_performed_.t0lspin3_", "4"}}},
        {"a selecting byte other than 1 selects nothing", &full, {.stars_ = 2}, {}},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(Emitted(*c.record, c.filter), c.expected) << c.what;
}

TEST(SceneAchievementsWriter, NumbersAreWrittenInTheirFieldsForms) {
    game::SceneAchievements a;
    // Results in a list are written short, and 1e-7 ends up as 0. The single last result below has
    // a fixed form with six decimals.
    a.cname_to_results_["Gate Race 2"] = {5.0f, 0.1f, 1e-7f};
    a.cname_to_last_result_["Gate Race 2"] = 5.0f;
    // Positions are cut after one decimal, not rounded: 1.06 becomes 1 and -2.96 becomes -2.9,
    // where rounding would give 1.1 and -3.
    a.max_speed_mps_positions_ = {{1.06f, -2.96f, 300.0f}};
    // Each fog byte becomes one digit. The values sit on both sides of two limits: 49 gives 0 and
    // 50 gives 1, 199 gives 3 and 200 gives 4.
    a.fog_of_war_ = math::marray<unsigned char>({4, 1}, {49, 50, 199, 200});
    strings_t out;
    for (auto& [k, v] : Emitted(a, {.all_ = 1}))
        out[k] = v;
    EXPECT_EQ(out.at(kPrefix + "cname_to_results_.gate_race_2"), "5 0.1 0");
    EXPECT_EQ(out.at(kPrefix + "cname_to_last_result_.gate_race_2"), "5.000000");
    EXPECT_EQ(out.at(kPrefix + "max_speed_mps_positions_"), "1 -2.9 300");
    // A speed that was never set is still written, as zero.
    EXPECT_EQ(out.at(kPrefix + "max_speed_mps_"), "0.000000");
    EXPECT_EQ(out.at(kPrefix + "fog_of_war_"), "0134");
    EXPECT_EQ(out.at(kPrefix + "num_times_loaded_"), "0");
}

TEST(SceneAchievementsWriter, FloatGroupsAreCutByTheirSize) {
    struct case_t {
        char const* text;
        std::size_t k;
        std::vector<game::float_group_t> groups;
        std::size_t warnings;
    };
    // Six numbers cut by four leave two over, and then the whole text is given up with one
    // warning; the first full group is not kept. An empty text is no error, even with a group size
    // of 0, while numbers with a group size of 0 give a warning and no groups.
    case_t const cases[] = {
        {"1 2 3 4 5 6", 3, {{1, 2, 3}, {4, 5, 6}}, 0},
        {"1 2 3 4 5 6", 4, {}, 1},
        {"", 4, {}, 0},
        {"", 0, {}, 0},
        {"1 2", 0, {}, 1},
    };
    for (case_t const& c : cases) {
        // A new capture for each case, so that only its own warnings are counted.
        test::LogCapture log;
        EXPECT_EQ(game::string_to_vecf_vec(c.text, c.k), c.groups) << c.text << " by " << c.k;
        EXPECT_EQ(log.lines_with("(w)").size(), c.warnings) << log.text();
    }
    test::LogCapture log;
    game::string_to_vecf_vec("1 2 3 4 5 6", 4);
    // The warning names the count of numbers first and the group size after it.
    EXPECT_EQ(log.lines_with("(w) 6 4 ").size(), 1u) << log.text();
}

// A scene name the key builders cannot hold is refused both ways.
TEST(SceneAchievementsWriter, ASceneNameLongerThanTheKeysHoldIsRefused) {
    game::SceneAchievements a;
    a.stars_catched_ = {"Pass"};
    game::ns_scene::SceneInfo info;
    info.skipasses_ = {{.name_ = "Pass"}};
    // 47 characters is the longest name accepted and 48 the first one refused.
    for (std::size_t length : {47u, 48u}) {
        game::SceneHeader const scene(std::string(length, 'x'));
        pairs_t const written = Emitted(a, {.all_ = 1}, scene);
        strings_t strings(written.begin(), written.end());
        test::LogCapture log;
        game::SceneAchievements const back = Built(info, strings, scene);
        EXPECT_EQ(written.empty(), length > 47) << length;
        // At 48 the writer gave no strings, so this holds whatever the builder does with long
        // names. The forged key below is what tests the builder's own refusal.
        EXPECT_EQ(back.stars_catched_.contains("Pass"), length <= 47) << length;
        // A record built from a saved game whose keys name a long scene stays empty.
        strings_t forged = {{"scene_achievements." + scene.firstname_ + ".stars_catched_.pass", "1"}};
        EXPECT_EQ(Built(info, forged, scene).stars_catched_.empty(), length > 47) << length;
    }
}

// --- Building.

game::ns_scene::SceneInfo MountainInfo() {
    // The keys in the tests below use these names in their reduced form, such as gate_race or
    // lake_pass. Renaming an entry here means changing those keys as well.
    game::ns_scene::SceneInfo info;
    info.challenges_ = {Challenge(1, "Gate Race"), Challenge(3, "Big Air")};
    info.skipasses_ = {{.name_ = "Summit Pass"}, {.name_ = "Lake Pass"}};
    info.stargroups_ = {{.name_ = "Wall Stars"}};
    info.infotexts_ = {{.id_ = "info_a"}, {.id_ = "info_b"}};
    info.lifts_.resize(1);
    info.lifts_[0].name_ = "Gondola";
    return info;
}

TEST(SceneAchievementsBuilder, NoKeysGiveEveryChallengeItsEmptyEntriesAndNothingElse) {
    game::ns_scene::SceneInfo const info = MountainInfo();
    // The only key belongs to another scene but ends in a pass this mountain has, so an empty
    // result shows that the scene part of the key is compared too.
    game::SceneAchievements const a = Built(info, {{"scene_achievements.other.stars_catched_.summit_pass", "1"}});
    for (auto const& c : info.challenges_) {
        // at() throws when the entry is absent, so these lines also prove that the builder made an
        // entry for each challenge without any key.
        EXPECT_EQ(a.cname_to_num_starts_.at(c.name_), 0u);
        EXPECT_EQ(a.cname_to_num_aborts_.at(c.name_), 0u);
        EXPECT_TRUE(a.cname_to_results_.at(c.name_).empty());
        EXPECT_TRUE(a.cname_to_result_sports_.at(c.name_).empty());
        EXPECT_TRUE(a.cname_to_gatetimes_.at(c.name_).empty());
        EXPECT_TRUE(a.cname_to_seconds_to_distance_.at(c.name_).empty());
    }
    // Unlike the maps above, these get an entry only from a key.
    EXPECT_TRUE(a.cname_to_last_result_.empty());
    EXPECT_TRUE(a.cname_to_discovered_.empty());
    EXPECT_TRUE(a.liftname_to_num_rides_.empty());
    EXPECT_TRUE(a.stars_catched_.empty());
    EXPECT_TRUE(a.stargroups_catched_.empty());
    EXPECT_TRUE(a.shown_infotext_ids_.empty());
    EXPECT_TRUE(a.trickids_performed_.empty());
    EXPECT_TRUE(a.trickid_to_feature_spots_.empty());
    // Without a stored text the fog grid still has its full size of 64 by 64, which is 4096 cells
    // of 0.
    EXPECT_EQ(a.fog_of_war_.size(), (math::marray_size_t{64, 64}));
    EXPECT_EQ(a.fog_of_war_.data(), std::vector<unsigned char>(4096, 0));
    EXPECT_EQ(a.num_times_loaded_, 0u);
    // Nine numbers in one check, so a failure shows their sum but not which of them was set.
    EXPECT_EQ(a.max_speed_mps_ + a.max_drop_meters_ + a.max_airtime_sec_ + a.max_airdist_meters_ +
                  a.max_airheight_meters_ + a.max_flow_score_ + a.max_flow_distance_meters_ +
                  a.total_ski_distance_meters_ + a.total_height_meters_,
              0.0f);
    EXPECT_TRUE(a.last_challenge_or_lift_.empty());
}

TEST(SceneAchievementsBuilder, MembershipValuesAreReadPerKind) {
    // The same text counts differently by field: "0" marks a challenge as discovered but leaves an
    // infotext out, and "2" marks an infotext as shown but does not count as a caught star.
    game::SceneAchievements const a = Built(MountainInfo(), {
                                                                {kPrefix + "cname_to_discovered_.gate_race", "0"},
                                                                {kPrefix + "stars_catched_.summit_pass", "2"},
                                                                {kPrefix + "stars_catched_.lake_pass", "1"},
                                                                {kPrefix + "stargroups_catched_.wall_stars", "1"},
                                                                {kPrefix + "shown_infotext_ids_.info_a", "2"},
                                                                {kPrefix + "shown_infotext_ids_.info_b", "0"},
                                                                {kPrefix + "liftname_to_num_rides_.gondola", "3"},
                                                            });
    EXPECT_EQ(a.cname_to_discovered_, (std::set<std::string>{"Gate Race"}));  // a value of 0 counts
    EXPECT_EQ(a.stars_catched_, (std::set<std::string>{"Lake Pass"}));        // only exactly 1 counts
    EXPECT_EQ(a.stargroups_catched_, (std::set<std::string>{"Wall Stars"}));
    EXPECT_EQ(a.shown_infotext_ids_, (std::set<std::string>{"info_a"}));      // anything but 0 counts
    EXPECT_EQ(a.liftname_to_num_rides_, (std::map<std::string, std::uint32_t>{{"Gondola", 3}}));
}

// Results and sports are two lists matched by position, so sorting has to move them as pairs. For
// points, "5 3 9" with sports "1 1 2" becomes 9, 5, 3 with 2, 1, 1.
TEST(SceneAchievementsBuilder, ResultsAreSortedBestFirstRepairedAndPairedWithTheirSports) {
    struct case_t {
        char const* what;
        std::uint8_t kind;
        char const* results;
        char const* sports;  // null: no key
        std::vector<float> kept;
        std::vector<std::uint32_t> kept_sports;
    };
    // Only a pair equal in both parts is a repeat: "5 5 3" with "1 1 2" loses one 5, while "5 5"
    // with "1 2" keeps both and puts the higher sport first. Minus zero is not negative, so it
    // stays, and it ties with zero: 3 comes first, then the zeros with sports 1 and 0.
    case_t const cases[] = {
        {"times: ascending", 1, "5 3 9", "1 1 2", {3, 5, 9}, {1, 1, 2}},
        {"points: descending", 3, "5 3 9", "1 1 2", {9, 5, 3}, {2, 1, 1}},
        {"a negative result is dropped", 1, "5 -1", "1 1", {5}, {1}},
        {"an unknown sport is 0", 1, "5", "7", {5}, {0}},
        {"no sports at all", 1, "5 3", nullptr, {3, 5}, {0, 0}},
        {"surplus sports are dropped", 1, "5", "2 3 4", {5}, {2}},
        {"a repeated pair is kept once", 1, "5 5 3", "1 1 2", {3, 5}, {2, 1}},
        {"one bad number empties the list", 1, "5 x", "1 1", {}, {}},
        // Equal results take one order whatever order they were read in, so the strings settle.
        {"equal points, sports ascending", 3, "5 5", "1 2", {5, 5}, {2, 1}},
        {"equal points, sports descending", 3, "5 5", "2 1", {5, 5}, {2, 1}},
        {"zero and minus zero", 3, "0 -0 3", "1 0 1", {3, 0, 0}, {1, 1, 0}},
    };
    for (case_t const& c : cases) {
        game::ns_scene::SceneInfo info;
        info.challenges_ = {Challenge(c.kind, "Gate Race")};
        strings_t strings = {{kPrefix + "cname_to_results_.gate_race", c.results}};
        // A null leaves the key out altogether, and each result then gets sport 0.
        if (c.sports)
            strings[kPrefix + "cname_to_result_sports_.gate_race"] = c.sports;
        game::SceneAchievements const a = Built(info, strings);
        EXPECT_EQ(a.cname_to_results_.at("Gate Race"), c.kept) << c.what;
        EXPECT_EQ(a.cname_to_result_sports_.at("Gate Race"), c.kept_sports) << c.what;
    }
    // A damaged number that is not a number sorts after every number.
    game::ns_scene::SceneInfo info;
    info.challenges_ = {Challenge(1, "Gate Race")};
    // The text "nan" is read as a number, unlike "x" above, which empties the list.
    std::vector<float> const kept =
        Built(info, {{kPrefix + "cname_to_results_.gate_race", "nan 2 1"}}).cname_to_results_.at("Gate Race");
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0], 1.0f);
    EXPECT_EQ(kept[1], 2.0f);
    // NaN does not equal itself, so EXPECT_EQ could not be used here.
    EXPECT_TRUE(std::isnan(kept[2]));
}

TEST(SceneAchievementsBuilder, DamagedChallengeValuesAreDroppedWithTheirWarnings) {
    struct case_t {
        char const* what;
        char const* field;
        char const* value;
        char const* warning;  // empty: none
    };
    // Seconds and distances come in pairs, so three numbers make no valid list and are dropped
    // without a warning. Four numbers with a negative distance also lose the whole list, but with
    // a warning.
    case_t const cases[] = {
        {"three seconds-to-distance numbers", "cname_to_seconds_to_distance_", "0 0 1", ""},
        {"a negative distance", "cname_to_seconds_to_distance_", "0 0 1 -5", "cname_to_seconds_to_distance_ error"},
        {"a negative gate time", "cname_to_gatetimes_", "10 -2 12", "errors_in_cname_to_gatetimes"},
        {"a negative last result", "cname_to_last_result_", "-3.000000", "cname_to_last_result_ error"},
    };
    game::ns_scene::SceneInfo info;
    info.challenges_ = {Challenge(1, "Gate Race")};
    for (case_t const& c : cases) {
        test::LogCapture log;
        game::SceneAchievements const a = Built(info, {{kPrefix + c.field + ".gate_race", c.value}});
        // Both checks run for each case. Where the case damages another field, they hold because
        // these fields got no key.
        EXPECT_TRUE(a.cname_to_seconds_to_distance_.at("Gate Race").empty()) << c.what;
        EXPECT_FALSE(a.cname_to_last_result_.contains("Gate Race")) << c.what;
        EXPECT_EQ(log.lines_with("(w)").size(), *c.warning ? 1u : 0u) << c.what << "\n" << log.text();
        if (*c.warning) {
            // The warning carries the challenge's full name, "Gate Race", and not the form used in
            // the key.
            EXPECT_EQ(log.lines_with(std::string(c.warning) + " Gate Race ").size(), 1u) << log.text();
        }
    }
    // Only the negative gate time is taken out and its neighbours stay, while one negative
    // distance empties its whole list.
    EXPECT_EQ(Built(info, {{kPrefix + "cname_to_gatetimes_.gate_race", "10 -2 12"}}).cname_to_gatetimes_.at("Gate Race"),
              (std::vector<float>{10, 12}));
    // Read as the pairs 1 to 10, 1 to 20 and 2 to 30; the second pair repeats second 1 and is
    // dropped.
    EXPECT_EQ(Built(info, {{kPrefix + "cname_to_seconds_to_distance_.gate_race", "1 10 1 20 2 30"}})
                  .cname_to_seconds_to_distance_.at("Gate Race"),
              (std::map<float, float>{{1, 10}, {2, 30}}))
        << "a repeated second keeps its first distance";
}

TEST(SceneAchievementsBuilder, TheFogGridIsReadOnlyFromAFullText) {
    struct case_t {
        std::string text;
        unsigned char cell;  // every cell
    };
    // The text must have exactly 4096 characters; one fewer or one more leaves every cell at 0.
    // The digits 1 to 4 stand for 75, 128, 192 and 255, and x also gives 255. Saving is therefore
    // coarse: a cell of 50 is written as 1 and comes back as 75.
    case_t const cases[] = {
        {std::string(4095, '3'), 0},
        {std::string(4096, '4'), 255},
        {std::string(4096, 'x'), 255},
        {std::string(4096, '1'), 75},
        {std::string(4096, '2'), 128},
        {std::string(4096, '3'), 192},
        {std::string(4097, '3'), 0},
    };
    for (case_t const& c : cases) {
        game::SceneAchievements const a = Built(MountainInfo(), {{kPrefix + "fog_of_war_", c.text}});
        EXPECT_EQ(a.fog_of_war_.data(), std::vector<unsigned char>(4096, c.cell)) << c.text.size();
    }
}

TEST(SceneAchievementsBuilder, FeatureSpotsKeepTheBestOfEachFiftyMetresAndFiveAtMost) {
    struct spot_t {
        char const* trick;
        float x, score;
    };
    struct case_t {
        char const* what;
        std::vector<spot_t> spots;
        std::vector<float> kept_scores;  // ascending
    };
    // Spots compete across tricks: of two that are 30 m apart the higher score stays, even if the
    // tricks differ, while at exactly 50 m both stay. Of the seven, the scores 100 and 200 go, as
    // the limit of five holds for all tricks together. The 900 of t0npress2_ is ignored although
    // it is the highest.
    case_t const cases[] = {
        {"30 m apart, different tricks", {{"t0lspin3_", 0, 500}, {"t0rail2_", 30, 800}}, {800}},
        {"30 m apart, one trick", {{"t0lspin3_", 0, 500}, {"t0lspin3_", 30, 800}}, {800}},
        {"50 m apart", {{"t0lspin3_", 0, 500}, {"t0rail2_", 50, 800}}, {500, 800}},
        {"seven far apart",
         {{"t0lspin3_", 0, 100}, {"t0lspin3_", 100, 700}, {"t0lspin3_", 200, 300}, {"t0rail2_", 300, 600},
          {"t0rail2_", 400, 200}, {"t0rail2_", 500, 500}, {"t0bflip2_", 600, 400}},
         {300, 400, 500, 600, 700}},
        {"a trick without rotation or rail is ignored", {{"t0npress2_", 0, 900}, {"t0rail2_", 100, 100}}, {100}},
    };
    for (case_t const& c : cases) {
        // One key holds all spots of a trick as groups of four numbers, x, y, z and score, so the
        // spots are first joined by trick. Each group ends in a space, so the text has one at its
        // end too.
        std::map<std::string, std::string> texts;
        for (spot_t const& s : c.spots)
            texts[s.trick] += std::to_string(s.x) + " 0 0 " + std::to_string(s.score) + " ";
        strings_t strings;
        for (auto const& [trick, text] : texts)
            strings[kPrefix + "trickid_to_feature_spots_." + trick] = text;
        game::SceneAchievements const a = Built(MountainInfo(), strings);
        std::vector<float> scores;
        // The spots come out grouped by trick, so their scores are gathered and sorted before the
        // comparison. The score is the fourth number, w.
        for (auto const& [trick, list] : a.trickid_to_feature_spots_)
            for (auto const& s : list)
                scores.push_back(s.w);
        std::sort(scores.begin(), scores.end());
        EXPECT_EQ(scores, c.kept_scores) << c.what;
    }
}

TEST(SceneAchievementsBuilder, TricksAreFoundByTheirKeysAndTheListAndMustRotateOrRail) {
    // The list adds t0rail2_ and t1bflip2_; t0npress2_ neither rotates nor rails, bad.id is no
    // trick, and the double space does no harm. t0lspin3_ is not listed and is found only through
    // its own keys.
    game::SceneAchievements const a =
        Built(MountainInfo(), {
                                  {kPrefix + "trickids_performed_", "t0rail2_ t0npress2_ bad.id  t1bflip2_"},
                                  {kPrefix + "trickid_to_numtimes_performed_.t0lspin3_", "4"},
                                  {kPrefix + "trickid_to_max_score_.t0lspin3_", "1250.500000"},
                                  {kPrefix + "trickid_to_perform_positions_.t1bflip2_", "1 2 3 4 5 6"},
                                  {kPrefix + "trickid_to_max_score_.t0npress2_", "10"},
                              });
    // A key names its trick by the id made again from the parsed trick: "t1bflip2_" becomes
    // "t0bflip2_"; the listed id stays as it is.
    EXPECT_EQ(a.trickids_performed_, (std::set<std::string>{"t0bflip2_", "t0lspin3_", "t0rail2_", "t1bflip2_"}));
    EXPECT_EQ(a.trickid_to_numtimes_performed_, (std::map<std::string, std::uint32_t>{{"t0lspin3_", 4}}));
    EXPECT_EQ(a.trickid_to_max_score_, (std::map<std::string, float>{{"t0lspin3_", 1250.5f}}));
    // The positions are found under the listed id, t1bflip2_, which is also how their key is
    // written.
    EXPECT_EQ(a.trickid_to_perform_positions_.at("t1bflip2_"),
              (std::vector<std::array<float, 6>>{{1, 2, 3, 4, 5, 6}}));
    // A performed trick without stored positions still gets an empty entry, while the counts and
    // top scores above hold only tricks that had a key.
    EXPECT_TRUE(a.trickid_to_perform_positions_.at("t0rail2_").empty());
}

TEST(SceneAchievementsBuilder, TheLastChallengeOrLiftMustNameOneOfTheScene) {
    struct case_t {
        char const* stored;
        char const* kept;
    };
    // The reduced form big_air is accepted as well and kept just as it was stored. A name the
    // scene does not have becomes empty.
    case_t const cases[] = {{"Gondola", "Gondola"}, {"Big Air", "Big Air"}, {"big_air", "big_air"},
                            {"Old Lift", ""},       {"", ""}};
    for (case_t const& c : cases)
        EXPECT_EQ(Built(MountainInfo(), {{kPrefix + "last_challenge_or_lift_", c.stored}}).last_challenge_or_lift_,
                  c.kept)
            << c.stored;
}

// What the writer emits, the builder reads back, field by field.
TEST(SceneAchievementsBuilder, AWrittenRecordIsBuiltBackTheSame) {
    game::ns_scene::SceneInfo const info = MountainInfo();
    // Starting from a built record gives a the empty challenge entries that b will get as well, so
    // the two can be compared pair by pair.
    game::SceneAchievements a = Built(info, {});
    a.max_speed_mps_ = 31.25f;
    a.max_speed_mps_positions_ = {{1.5f, 2.5f, 3.5f}, {4, 5, 6}};
    a.max_flow_distance_meters_ = 120.5f;
    a.total_ski_distance_meters_ = 5000.25f;
    a.total_height_meters_ = 800.0f;
    a.num_times_loaded_ = 7;
    // These are times, so they must stand in ascending order here; otherwise the builder would
    // reorder them and their sports.
    a.cname_to_results_["Gate Race"] = {31.5f, 40.25f};
    a.cname_to_result_sports_["Gate Race"] = {2, 0};
    a.cname_to_last_result_["Gate Race"] = 40.25f;
    a.cname_to_num_starts_["Gate Race"] = 9;
    a.cname_to_num_aborts_["Big Air"] = 1;
    a.cname_to_gatetimes_["Gate Race"] = {3.5f, 8.25f};
    a.cname_to_seconds_to_distance_["Gate Race"] = {{0, 0}, {1.5f, 12.5f}};
    a.cname_to_discovered_ = {"Big Air"};
    a.liftname_to_num_rides_["Gondola"] = 2;
    a.last_challenge_or_lift_ = "Gondola";
    a.stars_catched_ = {"Lake Pass"};
    a.stargroups_catched_ = {"Wall Stars"};
    a.shown_infotext_ids_ = {"info_b"};
    a.trickids_performed_ = {"t0lspin3_"};
    a.trickid_to_feature_spots_["t0lspin3_"] = {{10, 20, 30, 1500}};
    a.trickid_to_numtimes_performed_["t0lspin3_"] = 3;
    a.trickid_to_max_score_["t0lspin3_"] = 1500;
    a.trickid_to_perform_positions_["t0lspin3_"] = {{1, 2, 3, 4, 5, 6}};
    std::vector<unsigned char> fog(4096, 0);
    // 75 and 255 are values the builder itself gives for a digit, so they come back unchanged. A
    // cell of 50 would not.
    fog[5] = 75;
    fog[4095] = 255;
    a.fog_of_war_ = math::marray<unsigned char>({64, 64}, std::move(fog));

    pairs_t const written = Emitted(a, {.all_ = 1});
    game::SceneAchievements const b = Built(info, strings_t(written.begin(), written.end()));
    // Comparing the emitted pairs covers everything the writer puts out, in order. The checks
    // below then compare some fields directly, as two different values can share one written form.
    EXPECT_EQ(Emitted(b, {.all_ = 1}), written);
    EXPECT_EQ(b.max_speed_mps_positions_, a.max_speed_mps_positions_);
    EXPECT_EQ(b.cname_to_seconds_to_distance_, a.cname_to_seconds_to_distance_);
    EXPECT_EQ(b.fog_of_war_.data(), a.fog_of_war_.data());
    EXPECT_EQ(b.trickid_to_feature_spots_.at("t0lspin3_"), a.trickid_to_feature_spots_.at("t0lspin3_"));
}

// --- Queries.

TEST(SceneAchievementQueries, TheBestResultAndItsSport) {
    game::ChallengeInfo const timed = Challenge(1, "Gate Race");
    game::SceneAchievements a;
    EXPECT_FALSE(a.GetChallengeResults(timed, true).best_.has_value());
    EXPECT_EQ(a.BestOfChallenges({timed}), 0u);
    // The list is not sorted here, so the best time has to be searched for and is not simply the
    // first. Of the two equal times, the one at index 1 with sport 2 is expected.
    a.cname_to_results_["Gate Race"] = {12.5f, 11.0f, 11.0f};
    a.cname_to_result_sports_["Gate Race"] = {1, 2, 1};
    auto const best = a.GetChallengeResults(timed, true).best_;
    ASSERT_TRUE(best.has_value());
    EXPECT_EQ(best->result_, 11.0f);
    EXPECT_EQ(best->sport_, 2u);
    // 263 is 256 + 7 and 260 below is 256 + 4: only the low byte of a stored sport counts.
    a.cname_to_result_sports_["Gate Race"] = {7, 263};
    EXPECT_EQ(a.GetResultSport("Gate Race", 0), 0u);  // 7 is no sport
    EXPECT_EQ(a.GetResultSport("Gate Race", 1), 0u);  // low byte 7: none
    EXPECT_EQ(a.GetResultSport("Gate Race", 2), 0u);  // past the list
    a.cname_to_result_sports_["Gate Race"] = {3, 260};
    EXPECT_EQ(a.GetResultSport("Gate Race", 1), 4u);  // low byte 4
    EXPECT_EQ(a.GetResultSport("Elsewhere", 0), 0u);
}

// Medal levels from results against thresholds {10, 20, 30, 40} (higher is better): a result of 35 is
// level 3, 45 level 4.
game::ChallengeInfo Leveled(std::string name, std::vector<float> thresholds, std::uint8_t trial = 0) {
    game::ChallengeInfo c = Challenge(3, std::move(name));
    c.thresholds_.assign(thresholds.begin(), thresholds.end());
    c.is_trial_ = trial;
    return c;
}

TEST(SceneAchievementQueries, BestOfChallengesIsTheLowestLevelNotHeldInFull) {
    struct entry_t {
        float result;
        std::size_t thresholds;
        std::uint8_t trial = 0;
    };
    struct case_t {
        std::vector<entry_t> entries;
        std::uint64_t best;
    };
    // Results: 35 is level 3, 45 level 4, 25 level 2, 15 level 1.
    case_t const cases[] = {
        {{{35, 4}, {45, 4}, {25, 4}}, 2},
        {{{35, 3}, {15, 4}}, 1},
        {{{45, 4}, {35, 3}}, 4},
        {{{45, 4, 1}, {15, 4, 1}}, 0},
    };
    std::vector<float> const all = {10, 20, 30, 40};
    for (case_t const& c : cases) {
        game::SceneAchievements a;
        std::vector<game::ChallengeInfo> list;
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            std::string const name = "c" + std::to_string(i);
            // Takes the first entries of all: a count of 3 gives 10, 20 and 30, so a result of 35
            // reaches every level that challenge has.
            list.push_back(Leveled(name, {all.begin(), all.begin() + static_cast<long>(c.entries[i].thresholds)},
                                   c.entries[i].trial));
            a.cname_to_results_[name] = {c.entries[i].result};
        }
        EXPECT_EQ(a.BestOfChallenges(list), c.best) << c.entries.size() << " challenges";
    }
}

TEST(SceneAchievementQueries, MedalStatsSkipTimedTrickChallengesAndCountTrialsApart) {
    game::ns_scene::SceneInfo info;
    game::ChallengeInfo timed_tricks = Leveled("Tricks", {10, 20, 30, 40});
    // Kind 2 is left out of the medal counts, although its result of 45 would reach level 4.
    timed_tricks.kind_ = 2;
    info.challenges_ = {timed_tricks, Leveled("Trial", {10, 20, 30, 40}, 1)};
    game::SceneAchievements a;
    a.cname_to_results_["Tricks"] = {45};
    a.cname_to_results_["Trial"] = {45};
    game::SceneProgressStats const s = a.ChallengeMedalStats(info);
    // 45 passes all four thresholds of the trial: the first three count as its medals and the
    // fourth is counted apart as level 4. The total below is 3, so level 4 is not part of it.
    EXPECT_EQ(s.trial_medals_, 3u);
    EXPECT_EQ(s.trial_medals_possible_, 3u);
    EXPECT_EQ(s.level4_reached_, 1u);
    EXPECT_EQ(s.level4_available_, 1u);
    // Neither the skipped challenge nor the trial shows up among the ordinary medals.
    EXPECT_EQ(s.medals_ + s.medals_possible_, 0u);
    EXPECT_EQ(s.earned_total_, 3u);
}

TEST(SceneAchievementQueries, TheRecordedRunsDistanceBetweenItsSamples) {
    game::SceneAchievements a;
    a.cname_to_seconds_to_distance_["Run"] = {{0, 0}, {10, 100}, {20, 150}};
    struct case_t {
        float t;
        std::optional<float> d;
    };
    // Between samples the distance is interpolated: at 19 it is 100 + 0.9 * 50 = 145. The last
    // sample's own second, 20, already gives nothing, as do times outside the recording.
    for (case_t const c : {case_t{5, 50.0f}, case_t{10, 100.0f}, case_t{19, 145.0f}, case_t{20, std::nullopt},
                           case_t{25, std::nullopt}, case_t{-1, std::nullopt}}) {
        std::optional<float> const d = a.SecondsToDistanceAt("Run", c.t);
        ASSERT_EQ(d.has_value(), c.d.has_value()) << c.t;
        if (d) {
            EXPECT_FLOAT_EQ(*d, *c.d) << c.t;
        }
    }
    EXPECT_FALSE(a.SecondsToDistanceAt("Other", 5).has_value());
}

TEST(SceneAchievementQueries, TopTricksTheirSumAndThoseNearAPoint) {
    game::SceneAchievements a;
    // Six spots for a list of five, so the 100 drops out and the others add up to 3200. The spots
    // at (50, 0, 0) and (30, 40, 0) are both exactly 50 m from the origin.
    a.trickid_to_feature_spots_["t0lspin3_"] = {{0, 0, 0, 900}, {0, 0, 0, 100}, {50, 0, 0, 500}};
    a.trickid_to_feature_spots_["t0rail2_"] = {{0, 50.01f, 0, 700}, {0, 0, 0, 300}, {30, 40, 0, 800}};
    std::vector<float> scores;
    for (auto const& s : a.TopFiveTricks())
        scores.push_back(s.w);
    EXPECT_EQ(scores, (std::vector<float>{900, 800, 700, 500, 300}));
    EXPECT_EQ(a.TopFiveTrickScoreSum(), 3200.0f);
    scores.clear();
    // Only the top five are searched: the spot with score 100 lies at the origin itself and is
    // still not returned.
    for (auto const& s : a.TopTricksNear({0, 0, 0}))
        scores.push_back(s.w);
    ASSERT_EQ(scores.size(), 4u) << "the spot at 50.01 m is left out";
    // Two spots are at distance 0 and two at 50 m. The order within such a tie is not tested, so
    // each half is sorted by itself.
    std::sort(scores.begin(), scores.begin() + 2);
    std::sort(scores.begin() + 2, scores.end());
    EXPECT_EQ(scores, (std::vector<float>{300, 900, 500, 800})) << "nearest first; those at exactly 50 m stay";
}

TEST(SceneAchievementQueries, LiftRidesAndLookups) {
    game::SceneAchievements a;
    // The rides add up to more than 32 bits can hold, 3 + 4294967295 = 4294967298, so the total
    // must be 64 bits wide. Lift A has an entry but no rides and is not listed as ridden.
    a.liftname_to_num_rides_ = {{"B", 3}, {"A", 0}, {"C", 4294967295u}};
    EXPECT_EQ(a.TotalLiftRides(), 4294967298u);
    EXPECT_EQ(a.RiddenLiftNames(), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(game::SceneAchievements::GetUIntOrDefault(a.liftname_to_num_rides_, "B", 9), 3u);
    EXPECT_EQ(game::SceneAchievements::GetUIntOrDefault(a.liftname_to_num_rides_, "D", 9), 9u);
    a.stars_catched_ = {"P"};
    EXPECT_TRUE(game::SceneAchievements::ContainsName(a.stars_catched_, "P"));
    EXPECT_FALSE(game::SceneAchievements::ContainsName(a.stars_catched_, "p"));
}

}  // namespace
