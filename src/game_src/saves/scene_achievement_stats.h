#pragma once
// What a mountain's achievements add up to against what the mountain holds: the medals reached in
// its challenges, its ski passes and its star groups. `earned_total_` is the count the unlocking of
// the next mountain and the challenge locks compare with ("ski passes earned"); `possible_total_` is
// what the mountain can give.
//
//   auto const s = game::ChallengeMedalStats(achievements, scene_info);
//   if (s.earned_total_ + 1 == s.possible_total_) ...   // one left
//
// Any thread: a pure function of its arguments.

#include <cstdint>
#include <optional>

#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/saves/scene_achievements.h"

namespace game {

// What a challenge asks (its goal with all levels or three) and its best kept result with the sport
// of that result; no best without a kept result.
struct ChallengeResultsSummary {
    struct best_t {
        float result_ = 0.0f;
        std::uint32_t sport_ = 0;
        friend bool operator==(best_t const&, best_t const&) = default;
    };
    ChallengeGoalView goal_;
    std::optional<best_t> best_;
};

namespace ns_scene {
struct SceneInfo;
}

// Counts over the mountain's counted challenges: all but the timed-trick ones (kind 2). A trial
// challenge is one whose trial flag is set, every other counted challenge is regular. A challenge's
// medal level is that of its best kept result against all its thresholds (0 without a result).
struct SceneProgressStats {
    std::uint64_t medals_ = 0;           // regular challenges: sum of min(medal level, 3)
    std::uint64_t medals_possible_ = 0;  // regular challenges: sum of min(threshold count, 3)
    std::uint64_t trial_medals_ = 0;     // the same over the trial challenges
    std::uint64_t trial_medals_possible_ = 0;
    std::uint64_t skipasses_caught_ = 0;  // the mountain's ski passes whose name is collected
    std::uint64_t skipasses_total_ = 0;
    std::uint64_t stargroups_caught_ = 0;  // the mountain's star groups whose name is collected
    std::uint64_t stargroups_total_ = 0;
    std::uint64_t level3_reached_ = 0;    // counted challenges with medal level at least 3
    std::uint64_t level3_available_ = 0;  // counted challenges with at least 3 thresholds
    std::uint64_t level2_reached_ = 0;
    std::uint64_t level2_available_ = 0;
    std::uint64_t level1_reached_ = 0;
    std::uint64_t level1_available_ = 0;
    std::uint64_t level4_reached_ = 0;    // beyond the top level: level 4
    std::uint64_t level4_available_ = 0;  // challenges with four thresholds
    std::uint64_t earned_total_ = 0;      // medals + ski passes + trial medals + star groups caught
    std::uint64_t possible_total_ = 0;    // the same maxima
    friend bool operator==(SceneProgressStats const&, SceneProgressStats const&) = default;
};

SceneProgressStats ChallengeMedalStats(SceneAchievements const& achievements,
                                       ns_scene::SceneInfo const& info);

}  // namespace game
