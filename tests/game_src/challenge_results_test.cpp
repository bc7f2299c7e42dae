#include "game_src/general_handlers/challenges/challenge_results.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game_src/saves/scene_achievement_stats.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"

namespace {

game::ChallengeInfo Challenge(std::uint8_t kind, std::string name) {
    game::ChallengeInfo c;
    c.kind_ = kind;
    c.name_ = std::move(name);
    return c;
}

TEST(ChallengeResults, KeptBestFirstWithTheirSportsAndAtMostTen) {
    game::ChallengeInfo const gates = Challenge(1, "Gate Race");  // times: lower is better
    game::ChallengeInfo const tricks = Challenge(2, "Big Air");   // points: higher is better
    game::SceneAchievements a;
    EXPECT_TRUE(game::InsertChallengeResult(a, gates, 40.0f, 1));
    EXPECT_FALSE(game::InsertChallengeResult(a, gates, 45.0f, 3));
    EXPECT_TRUE(game::InsertChallengeResult(a, gates, 39.9f, 9));  // no such sport: 0
    EXPECT_FALSE(game::InsertChallengeResult(a, gates, 40.0f, 1));  // the same pair again: kept once
    EXPECT_EQ(a.cname_to_results_["Gate Race"], (std::vector<float>{39.9f, 40.0f, 45.0f}));
    EXPECT_EQ(a.cname_to_result_sports_["Gate Race"], (std::vector<std::uint32_t>{0, 1, 3}));
    EXPECT_FLOAT_EQ(a.GetChallengeResults(gates, true).best_->result_, 39.9f);
    EXPECT_FLOAT_EQ(a.cname_to_last_result_["Gate Race"], 40.0f);

    EXPECT_FALSE(game::InsertChallengeResult(a, tricks, 0.0f, 1));  // a zero is never a new best
    EXPECT_TRUE(game::InsertChallengeResult(a, tricks, 61.0f, 1));
    EXPECT_FALSE(game::InsertChallengeResult(a, tricks, 45.0f, 1));
    EXPECT_EQ(a.cname_to_results_["Big Air"], (std::vector<float>{61.0f, 45.0f, 0.0f}));

    // Past ten the middle one goes, never the best, the worst or the new one.
    game::SceneAchievements full;
    for (int i = 1; i <= 10; ++i)
        game::InsertChallengeResult(full, gates, static_cast<float>(10 * i), 1);
    game::SceneAchievements middle_is_new = full;
    game::InsertChallengeResult(full, gates, 65.0f, 1);  // 60 is the middle of eleven
    EXPECT_EQ(full.cname_to_results_["Gate Race"], (std::vector<float>{10, 20, 30, 40, 50, 65, 70, 80, 90, 100}));
    game::InsertChallengeResult(full, gates, 5.0f, 1);
    EXPECT_EQ(full.cname_to_results_["Gate Race"], (std::vector<float>{5, 10, 20, 30, 40, 65, 70, 80, 90, 100}));
    game::InsertChallengeResult(middle_is_new, gates, 55.0f, 1);
    EXPECT_EQ(middle_is_new.cname_to_results_["Gate Race"].size(), 11u);
    EXPECT_EQ(full.cname_to_results_["Gate Race"].size(), full.cname_to_result_sports_["Gate Race"].size());
}

TEST(ChallengeResults, NumbersAndKeysAsTheSavedStringsHoldThem) {
    struct Case {
        float value;
        bool one_decimal;
        char const* text;
    };
    for (Case const c : {Case{5.0f, false, "5"}, Case{0.1f, false, "0.1"}, Case{1e-7f, false, "0"},
                         Case{12.5f, false, "12.5"}, Case{-0.25f, false, "-0.25"}, Case{2.96f, true, "2.9"},
                         Case{-0.04f, true, "-0"}, Case{100.0f, true, "100"}, Case{70.2f, true, "70.2"},
                         Case{70.25f, true, "70.2"}, Case{0.3f, true, "0.3"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(game::FloatToShortText(c.value, c.one_decimal), c.text);
    }
    EXPECT_EQ(game::MakeSceneAchievementKey("alpine_bowl", "cname_to_results_", "Gate Race 2"),
              "scene_achievements.alpine_bowl.cname_to_results_.gate_race_2");
    EXPECT_EQ(game::MakeSceneAchievementKey("alpine_bowl", "cname_to_results_", " Big\tAir\n"),
              "scene_achievements.alpine_bowl.cname_to_results_._big\tair");
}

// The record run is known between its first tick and its last: at and after the last tick it has
// ended, so there is nothing to compare a longer run with.
TEST(ChallengeResults, TheDistanceOfTheRecordRunBetweenItsTicks) {
    std::map<float, float> const curve = {{0.0f, 0.0f}, {10.0f, 100.0f}, {20.0f, 150.0f}};
    struct case_t {
        float seconds;
        std::optional<float> distance;
    };
    case_t const cases[] = {
        {5.0f, 50.0f},         {10.0f, 100.0f},       {19.0f, 145.0f},       {0.0f, 0.0f},
        {20.0f, std::nullopt}, {25.0f, std::nullopt}, {-1.0f, std::nullopt},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.seconds);
        std::optional<float> const d = game::SecondsToDistanceAt(curve, c.seconds);
        ASSERT_EQ(d.has_value(), c.distance.has_value());
        if (d) {
            EXPECT_FLOAT_EQ(*d, *c.distance);
        }
    }
    EXPECT_EQ(game::SecondsToDistanceAt({}, 1.0f), std::nullopt);
    EXPECT_EQ(game::SecondsToDistanceAt({{3.0f, 30.0f}}, 3.0f), std::nullopt)
        << "a single tick is its own end";
}

// A damaged saved game reads as much as it can: bad numbers are dropped, the rest stays.
TEST(ChallengeResults, ReadingBackDropsWhatIsDamagedAndKeepsTheRest) {
    game::ns_scene::SceneInfo info;
    info.challenges_ = {Challenge(1, "Gate Race"), Challenge(4, "Far")};
    game::SavedGameHolder saved;
    auto& strings = saved.Strings();
    std::string const k = "scene_achievements.testberg.";
    strings[k + "cname_to_results_.gate_race"] = "45 -1 40 x";  // one bad number: no results
    strings[k + "cname_to_last_result_.gate_race"] = "-3.000000";
    strings[k + "cname_to_gatetimes_.gate_race"] = "0 -2 5.5";
    strings[k + "cname_to_num_starts_.gate_race"] = "3";
    strings[k + "cname_to_results_.far"] = "12 80.5";
    strings[k + "cname_to_result_sports_.far"] = "3";  // padded with 0 to the results
    strings[k + "cname_to_seconds_to_distance_.far"] = "1 10 2 25";
    game::SceneHeader const testberg("testberg");
    game::SceneAchievements const& a = saved.GetSceneAchivements(testberg, info);
    EXPECT_TRUE(a.cname_to_results_.at("Gate Race").empty());
    EXPECT_FALSE(a.cname_to_last_result_.contains("Gate Race"));
    EXPECT_EQ(a.cname_to_gatetimes_.at("Gate Race"), (std::vector<float>{0.0f, 5.5f}));
    EXPECT_EQ(a.cname_to_num_starts_.at("Gate Race"), 3u);
    EXPECT_EQ(a.cname_to_num_starts_.at("Far"), 0u);
    EXPECT_EQ(a.cname_to_results_.at("Far"), (std::vector<float>{80.5f, 12.0f}));  // farther is better
    EXPECT_EQ(a.cname_to_result_sports_.at("Far"), (std::vector<std::uint32_t>{0, 3}));
    EXPECT_FLOAT_EQ(a.GetChallengeResults(info.challenges_[1], true).best_->result_, 80.5f);
    EXPECT_EQ(a.cname_to_seconds_to_distance_.at("Far"), (std::map<float, float>{{1.0f, 10.0f}, {2.0f, 25.0f}}));

    // The mountain's entry exists now: asking again gives it as this run changed it.
    saved._GetSceneAchivements_Mutable(testberg, info).cname_to_num_starts_["Far"] = 7;
    EXPECT_EQ(saved.GetSceneAchivements(testberg, info).cname_to_num_starts_.at("Far"), 7u);
}

}  // namespace
