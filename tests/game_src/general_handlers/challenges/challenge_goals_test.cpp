// Medal levels, goal texts, trick aggregates and the number texts of challenges.

#include <gtest/gtest.h>

#include <string>

#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/general_handlers/tricks/trick_score.h"

namespace {

using game::ChallengeGoalView;
using game::ChallengeInfo;

// Casts each code point to one byte, which keeps the text intact only for ASCII; the strings
// expected here are all ASCII.
std::string Narrow(std::u32string const& s) {
    std::string out;
    for (char32_t c : s)
        out.push_back(static_cast<char>(c));
    return out;
}

ChallengeInfo Gates(std::initializer_list<float> thresholds) {
    ChallengeInfo c;
    c.kind_ = 1;
    c.thresholds_.assign(thresholds.begin(), thresholds.end());
    return c;
}

TEST(ChallengeGoals, MedalLevelsOfATimeChallenge) {
    // The limits run from easiest to hardest, and the level is the number of limits beaten: 45 is
    // under 60 and 50 but not under 40, which gives 2.
    ChallengeGoalView const view = ChallengeGoalView::Make(Gates({60, 50, 40}), true);
    EXPECT_EQ(view.lower_is_better, 1);
    EXPECT_EQ(game::GetChallengeMedalLevel(view, 45.0f), 2);
    EXPECT_EQ(game::GetChallengeMedalLevel(view, 39.9f), 3);
    EXPECT_EQ(game::GetChallengeMedalLevel(view, 61.0f), 0);
    EXPECT_EQ(game::GetChallengeMedalLevel(view, 60.0f), 0);  // a limit is not reached by equalling it
}

TEST(ChallengeGoals, TheFourthLevelShowsOnlyWithAllLevels) {
    ChallengeInfo c;
    c.kind_ = 4;
    c.thresholds_.assign({100.0f, 200.0f, 300.0f, 400.0f});
    // 450 is beyond all four thresholds, so only the flag decides between level 3 and level 4.
    EXPECT_EQ(game::GetChallengeMedalLevel(ChallengeGoalView::Make(c, false), 450.0f), 3);
    EXPECT_EQ(game::GetChallengeMedalLevel(ChallengeGoalView::Make(c, true), 450.0f), 4);
    EXPECT_EQ(game::GetChallengeMedalLevel(ChallengeGoalView::Make(c, true), 100.0f), 1);  // reached by equalling
    EXPECT_EQ(game::GetChallengeMedalLevel(ChallengeGoalView::Make(ChallengeInfo{}, true), 5.0f), 0);
}

TEST(ChallengeGoals, GoalTexts) {
    // Within kind 4 the subtype selects the text; its number is pinned as well, so that a shift in
    // the enum's values shows up here.
    ChallengeInfo top;
    top.kind_ = 4;
    top.subtype_ = static_cast<std::int32_t>(game::to_index(game::EGameItemSub::SlalomPole_TopToBottom_Trial0));
    EXPECT_EQ(top.subtype_, 351);
    EXPECT_EQ(Narrow(game::GetChallengeDescription(top)), "Ski to the goal.");

    ChallengeInfo air;
    air.kind_ = 2;
    // The same kind and param yield a text only while the trial flag is set; clearing it below
    // gives an empty string, as does a difficulty outside the named ones.
    air.is_trial_ = 1;
    air.param_ = 4;
    EXPECT_EQ(Narrow(game::GetChallengeDescription(air)), "Land the jump with the longest air time before time is up");
    air.is_trial_ = 0;
    EXPECT_EQ(Narrow(game::GetChallengeDescription(air)), "");
    EXPECT_EQ(Narrow(game::GetChallengeDifficultyName(3)), "Hard");
    EXPECT_EQ(Narrow(game::GetChallengeDifficultyName(5)), "");
}

// Builds the smallest sequence with a drop: a kind 1 record at the given height and, one second
// later, a kind 2 record at height 0. The drop is therefore exactly the height passed in.
game::trick_sequence_t Drop(float height, float landing_time) {
    game::trick_sequence_t t;
    t.records.push_back({.kind = 1, .position = {0, 0, height}, .time = landing_time - 1.0f});
    t.records.push_back({.kind = 2, .position = {0, 0, 0}, .time = landing_time});
    return t;
}

TEST(ChallengeGoals, TopThreeDropsReplaceTheSmallest) {
    // The first three drops fill the slots in order as {4, 9, 6}. The fourth, 5, replaces the
    // smallest, 4, in its own slot, so the slots are not sorted. before_last keeps the state ahead
    // of that last drop, and the sum is 5 + 9 + 6 = 20.
    game::trick_sequences_t const tricks = {Drop(4, 1), Drop(9, 2), Drop(6, 3), Drop(5, 4)};
    game::top_three_drops_t const top = game::TopThreeDrops(tricks);
    EXPECT_EQ(top.slots, (std::array<float, 3>{5, 9, 6}));
    EXPECT_EQ(top.before_last, (std::array<float, 3>{4, 9, 6}));
    EXPECT_FLOAT_EQ(top.Sum(), 20.0f);
    EXPECT_FLOAT_EQ(top.landing_time, 4.0f);
}

TEST(ChallengeGoals, TrickGoalsBySubKind) {
    // Sub-kind 6 is judged by the largest drop, here 9, and a target is reached by equalling it.
    // Sub-kind 9 is not reached by these drops even with a target of 0, and neither is sub-kind 6
    // when there are no tricks.
    game::trick_sequences_t const tricks = {Drop(4, 1), Drop(9, 2)};
    EXPECT_FLOAT_EQ(game::BestTrickGoalValue(tricks, 6), 9.0f);
    EXPECT_TRUE(game::AnyTrickReachesGoal(tricks, game::MakeChallengeGoal(6, 9.0f)));
    EXPECT_FALSE(game::AnyTrickReachesGoal(tricks, game::MakeChallengeGoal(6, 9.5f)));
    EXPECT_FALSE(game::AnyTrickReachesGoal(tricks, game::MakeChallengeGoal(9, 0.0f)));
    EXPECT_FLOAT_EQ(game::BestTrickGoalValue(tricks, 9), 0.0f);
    EXPECT_FALSE(game::AnyTrickReachesGoal({}, game::MakeChallengeGoal(6, 0.0f)));
    EXPECT_EQ(game::MakeChallengeGoal(1, 3.0f).targets.size(), 5u);
    // The animals' goal counts bears and wolves, as its text says.
    ASSERT_EQ(game::MakeChallengeGoal(2, 3.0f).targets.size(), 2u);
    EXPECT_EQ(game::MakeChallengeGoal(2, 3.0f).targets[0], 263u);
    EXPECT_EQ(game::MakeChallengeGoal(2, 3.0f).targets[1], 267u);
}

TEST(ChallengeGoals, TotalTrickScoreSumsValues) {
    game::trick_sequence_t spin = Drop(0, 2);
    // Inserting at begin() + 1 keeps the four records between the opening and the closing one;
    // together they turn 4 * 45 = 180.
    for (int i = 0; i < 4; ++i)
        spin.records.insert(spin.records.begin() + 1, game::trick_record_t{.kind = 9, .value = 45.0f});
    game::trick_sequences_t const tricks = {spin, Drop(3, 5), spin};
    // The expected value comes from the scoring code itself, so this test checks the summing and
    // not the scoring rules. The check that it is above zero matters, because a score of 0 would
    // satisfy the sums below trivially.
    float const one = game::trick_score::TrickValue(game::trick_score::score_records(spin));
    game::total_trick_score_t const total = game::TotalTrickScore(tricks);
    EXPECT_GT(one, 0.0f);
    EXPECT_FLOAT_EQ(total.total, 2.0f * one);
    // The plain drop in the middle adds nothing, so the total without the last sequence is one
    // spin. The landing time is that of the last sequence in the list, 2, and not the latest one,
    // 5.
    EXPECT_FLOAT_EQ(total.before_last, one);
    EXPECT_FLOAT_EQ(total.landing_time, 2.0f);
}

TEST(ChallengeGoals, NumberTexts) {
    namespace t = game::ns_texts;
    // Hundredths are cut off and not rounded: 5.678 gives 67.
    EXPECT_EQ(Narrow(t::TimeToText(5.678f, 2)), " 5:67 s");
    EXPECT_EQ(Narrow(t::CoordinatesToText(-3.4f, 12.6f)), "S3 W13");
    // The sign picks the letter before rounding, so -0.4 reads E0 although its number rounds to
    // zero.
    EXPECT_EQ(Narrow(t::CoordinatesToText(2.5f, -0.4f)), "N3 E0");
    // Lengths are halved for display: 24 units read 12.0 m, and the 200 below reads 100.0 m.
    EXPECT_EQ(Narrow(t::MetersToText(24.0f)), "12.0 m");
    EXPECT_EQ(Narrow(t::SignedMetersToText(3.0f)), "+1.5");
    EXPECT_EQ(Narrow(t::PointsToText(-4.0f)), "0 p");
    EXPECT_EQ(Narrow(t::SignedTimeToText(1.25f)), "+ 1:25");
    EXPECT_EQ(Narrow(t::ChallengeValueToText(1, 0, 0, 0, 42.5f)), "42:50 s");
    EXPECT_EQ(Narrow(t::ChallengeValueToText(4, 5, 0, 0, 200.0f)), "100.0 m");
    EXPECT_EQ(Narrow(t::ChallengeValueToText(2, 0, 0, 0, 1499.5f)), "1500 p");
    EXPECT_EQ(Narrow(t::ChallengeValueToText(5, 1, 0, 0, 6.5f)), "7");
}

TEST(ChallengeGoals, FinishedDataSurvivesTheEventBytes) {
    // The values are picked to expose losses: run_id needs more than 32 bits, and previous_last is
    // empty while previous_best is set, so an absent value must come back absent and not as zero.
    game::ChallengeFinishedData const d{.challenge_index = 3,
                                        .scene_total_before = 7,
                                        .scene_total_after = 9,
                                        .old_level = 1,
                                        .new_level = 3,
                                        .result = 38.5f,
                                        .improved = 1,
                                        .previous_best = 44.0f,
                                        .previous_last = std::nullopt,
                                        .sport = 2,
                                        .mode = 0,
                                        .run_id = 0x1234567890ull,
                                        .game_flag = 0};
    auto const payload = game::ToResultPayload(d);
    EXPECT_EQ(payload.challenge_index, 3u);
    EXPECT_EQ(payload.keep_menu_closed, 0);
    EXPECT_EQ(game::FromResultPayload(payload), d);
}

}  // namespace
