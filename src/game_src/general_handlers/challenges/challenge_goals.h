#pragma once
// The challenge vocabulary several parts of the game share: what a challenge asks (its goal text and
// difficulty), how a result ranks (medal levels), what the tricks of a run add up to, how results
// read on the HUD, and the result of a run with the data of its finished event.
//
//   auto const view = game::ChallengeGoalView::Make(challenge, all_levels);
//   int const medal = game::GetChallengeMedalLevel(view, result);   // 0 none, 1 bronze .. 4
//
// Kinds: 1 gates, 2 tricks, 3 gates with tricks, 4 distance, 5 push, 6 drop. Sub-kinds of trick
// goals: 3 rail length, 4 air time, 5 air distance, 6 drop, 7 best trick; of push goals: 1 skiers,
// 2 animals. Results are seconds (gates, air time), world units (distances; a displayed metre is
// half a unit), points or counts.
//
// Pure functions (the result evaluation reads the event history); worker thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <boost/container/static_vector.hpp>

#include "game_src/events/game_event.h"
#include "game_src/events/trick_record.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/challenge_result_state.h"

namespace game {

class EventHistory;
struct SceneAchievements;
struct SessionInfo;

// Top-to-bottom trials: reach the last gate anyhow.
bool IsTopToBottomChallenge(ChallengeInfo const& c);
// Hidden-track courses.
bool IsHiddenTrackChallenge(ChallengeInfo const& c);
// Times are the results where smaller is better: the gate courses.
bool IsLowerBetter(ChallengeInfo const& c);

// "Easy", "Intermediate", "Hard", "Expert" for 1 to 4; empty otherwise.
std::u32string GetChallengeDifficultyName(int difficulty);
// What the challenge asks of the player; empty for a combination no challenge has.
std::u32string GetChallengeDescription(ChallengeInfo const& c);

// What ranking a result needs. Without all levels the fourth threshold is hidden.
struct ChallengeGoalView {
    std::uint8_t lower_is_better = 0;
    std::uint8_t trial = 0;
    std::uint32_t unlock_requirement = 0;
    boost::container::static_vector<float, 4> thresholds;
    std::optional<float> time_limit;  // seconds of play

    static ChallengeGoalView Make(ChallengeInfo const& c, bool all_levels);
};

// 0 to 4: the highest level whose threshold the result reaches (below it when lower is better).
int GetChallengeMedalLevel(ChallengeGoalView const& view, float result);
// Whether the fourth level shows: every high-score challenge of the scene has a best result at level
// 3 or more.
bool AllChallengeLevelsShown(SceneAchievements const& achievements, ns_scene::SceneInfo const& info);

// One goal of a trick or push challenge, with the item sub-types a push goal counts.
struct ChallengeGoal {
    std::uint8_t sub_kind = 0;
    float value = 0.0f;
    boost::container::static_vector<std::uint32_t, 5> targets;
};
ChallengeGoal MakeChallengeGoal(std::uint8_t sub_kind, float value);

// The sum of every trick's value (points x multiplier), the sum before the last trick, and the
// landing time of the last trick that raised the sum (0 without one).
struct total_trick_score_t {
    float total = 0.0f;
    float before_last = 0.0f;
    float landing_time = 0.0f;
};
total_trick_score_t TotalTrickScore(trick_sequences_t const& tricks);

// The value of one trick for a trick goal's sub-kind; -1 for a sub-kind without one.
float TrickGoalValue(trick_sequence_t const& trick, std::uint8_t sub_kind);
bool AnyTrickReachesGoal(trick_sequences_t const& tricks, ChallengeGoal const& goal);
// The best value among the tricks, from 0.
float BestTrickGoalValue(trick_sequences_t const& tricks, std::uint8_t sub_kind);

// The three highest drops (each trick's drop replaces the smallest slot when larger), the slots
// before the last trick, and the landing time of the last trick that raised their sum.
struct top_three_drops_t {
    std::array<float, 3> slots{};
    std::array<float, 3> before_last{};
    float landing_time = 0.0f;
    float Sum() const { return slots[0] + slots[1] + slots[2]; }
};
top_three_drops_t TopThreeDrops(trick_sequences_t const& tricks);

// Number texts of the HUD. Decimals are cut, not rounded; metres are half the world units.
namespace ns_texts {
std::u32string MetersToText(float units, bool with_unit = true);      // "12.3 m"
std::u32string SignedMetersToText(float units);                       // "+12.3", "-0.5"
std::u32string PointsToText(float points, bool with_unit = true);     // "1250 p"
std::u32string TimeToText(float seconds, unsigned decimals, bool with_unit = true);  // " 5:67 s"
std::u32string SignedTimeToText(float seconds);                       // "+ 1:25", "-0:50"
std::u32string CoordinatesToText(float a, float b);                   // "S3 W13"
// A result in its challenge's unit.
std::u32string ChallengeValueToText(std::uint8_t kind, std::uint8_t sub_kind, int width, unsigned decimals,
                                    float value);
}  // namespace ns_texts

// The run's result: seconds of play for gates, distances, trick totals or bests, drop sums or push
// counts by kind; -1 when the kind has none. Tricks are those closed between the start and now.
struct challenge_run_t {
    float start_time = 0.0f;
    math::Vec2<float> start;  // the rider's ground position at the start
    math::Vec3<float> rider;
    std::uint8_t sport = 1;
    float now = 0.0f;
};
float EvaluateChallengeResult(ChallengeInfo const& c, EventHistory const& history, challenge_run_t const& run);

// The payload of the challenge-finished event.
struct ChallengeFinishedData {
    std::uint32_t challenge_index = 0;
    std::uint64_t scene_total_before = 0;  // the scene's progress count
    std::uint64_t scene_total_after = 0;   // raised by the medal levels gained
    std::uint64_t old_level = 0;
    std::uint64_t new_level = 0;
    std::optional<float> result;
    std::uint8_t improved = 0;
    std::optional<float> previous_best;
    std::optional<float> previous_last;
    std::uint8_t sport = 0;
    std::uint32_t mode = 0;  // 0 alone, 1 and 2 duels
    std::uint64_t run_id = 0;
    std::uint8_t game_flag = 0;
    friend bool operator==(ChallengeFinishedData const&, ChallengeFinishedData const&) = default;
};
// Packed into the event's plain bytes and back; the menu-stays-closed byte is left 0.
ns_events::challenge_result_t ToResultPayload(ChallengeFinishedData const& data);
ChallengeFinishedData FromResultPayload(ns_events::challenge_result_t const& payload);
// What the session keeps of a finished run for the piste map: the ski passes before and after, the
// level before and the better of it and the run's level after (a worse run earns nothing), the
// result when it has one (0 or more), the previous last result, the sport and the game flag as the
// verification byte.
challenge_result_state_t MakeChallengeResultState(ChallengeFinishedData const& data);

// The finished data of the running challenge, from the newest start event, the stored results and
// this run's result. Null without a start event or when its challenge index names no challenge of
// the scene.
std::optional<ChallengeFinishedData> make_challenge_finished_event_data(SessionInfo const& info);

}  // namespace game
