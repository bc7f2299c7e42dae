/*
 * Counts what a player has reached on a mountain against what it offers. Each counted challenge is
 * reduced to a medal level from its best kept result, which feeds the level counters and either
 * the regular or the trial sums; collected passes and star groups are then looked up by name, and
 * the totals are added last from those sums.
 */
#include "game_src/saves/scene_achievement_stats.h"

#include <algorithm>
#include <optional>

#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/scene/scene_info.h"

namespace game {
namespace {

// Medal levels a challenge counts toward the sums; a fourth level only counts as beyond the top.
constexpr std::uint64_t kCountedLevels = 3;
// Timed-trick challenges stay out of the statistics.
constexpr std::uint8_t kUncountedKind = 2;

// The best of the challenge's kept results: the smallest when lower is better, else the largest;
// the first of equal values. None without a result.
std::optional<float> BestKeptResult(SceneAchievements const& achievements, ChallengeInfo const& c) {
    auto const kept = achievements.cname_to_results_.find(c.name_);
    if (kept == achievements.cname_to_results_.end() || kept->second.empty())
        return std::nullopt;
    std::vector<float> const& results = kept->second;
    return IsLowerBetter(c) ? *std::min_element(results.begin(), results.end())
                            : *std::max_element(results.begin(), results.end());
}

}  // namespace

SceneProgressStats ChallengeMedalStats(SceneAchievements const& achievements,
                                       ns_scene::SceneInfo const& info) {
    SceneProgressStats s;
    for (ChallengeInfo const& challenge : info.challenges_) {
        if (challenge.kind_ == kUncountedKind)
            continue;
        ChallengeGoalView const goal = ChallengeGoalView::Make(challenge, true);
        // The number of thresholds is the highest level the challenge offers, so it drives the
        // available counters as v drives the reached ones.
        std::uint64_t const h = goal.thresholds.size();
        std::optional<float> const best = BestKeptResult(achievements, challenge);
        std::uint64_t const v = best ? static_cast<std::uint64_t>(GetChallengeMedalLevel(goal, *best)) : 0;

        // The counters are cumulative. With v = 3 and h = 4 the first three reached counters and
        // all four available ones rise by one, while the medal sums both gain 3.
        s.level1_reached_ += v >= 1 ? 1 : 0;
        s.level2_reached_ += v >= 2 ? 1 : 0;
        s.level3_reached_ += v >= 3 ? 1 : 0;
        s.level4_reached_ += v >= 4 ? 1 : 0;
        s.level1_available_ += h >= 1 ? 1 : 0;
        s.level2_available_ += h >= 2 ? 1 : 0;
        s.level3_available_ += h >= 3 ? 1 : 0;
        s.level4_available_ += h >= 4 ? 1 : 0;

        bool const trial = challenge.is_trial_ == 1;
        (trial ? s.trial_medals_ : s.medals_) += std::min(v, kCountedLevels);
        (trial ? s.trial_medals_possible_ : s.medals_possible_) += std::min(h, kCountedLevels);
    }
    s.skipasses_total_ = info.skipasses_.size();
    // Walks the mountain's own list, so a collected name that the mountain no longer has is not
    // counted and caught cannot exceed total.
    for (auto const& pass : info.skipasses_)
        s.skipasses_caught_ += achievements.stars_catched_.contains(pass.name_) ? 1 : 0;
    s.stargroups_total_ = info.stargroups_.size();
    for (auto const& group : info.stargroups_)
        s.stargroups_caught_ += achievements.stargroups_catched_.contains(group.name_) ? 1 : 0;
    // Needs the finished sums above; fourth levels are already cut off there and add nothing here.
    s.earned_total_ = s.medals_ + s.skipasses_caught_ + s.trial_medals_ + s.stargroups_caught_;
    s.possible_total_ =
        s.medals_possible_ + s.stargroups_total_ + s.skipasses_total_ + s.trial_medals_possible_;
    return s;
}

}  // namespace game
