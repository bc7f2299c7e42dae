/*
 * Tallies what a scene offers and how much of it the achievements hold, by walking its challenges,
 * ski passes and star groups and looking up the names of the latter two. The combined sums come
 * last because they add up the tallies before them.
 */
#include "game_src/scene_achievement_stats.h"

#include "game_src/game_data.h"
#include "game_src/scene/scene_info.h"

namespace game {

namespace {
constexpr std::uint64_t kMedalLevels = 3;
}

scene_achievement_stats_t ChallengeMedalStats(SceneAchievements const& achievements,
                                              ns_scene::SceneInfo const& info) {
    scene_achievement_stats_t s;
    // The flag picks which maximum grows: three ordinary challenges and one trial give medal_max_
    // 9 and medal_max_b_ 3.
    for (ChallengeInfo const& challenge : info.challenges_)
        (challenge.is_trial_ != 0 ? s.medal_max_b_ : s.medal_max_) += kMedalLevels;
    for (auto const& pass : info.skipasses_)
        s.collected_skipasses_ += achievements.ContainsName(pass.name_) ? 1 : 0;
    for (auto const& group : info.stargroups_)
        s.completed_stargroups_ += achievements.ContainsName(group.name_) ? 1 : 0;
    s.caught_ = s.medal_sum_ + s.medal_sum_b_ + s.collected_skipasses_ + s.completed_stargroups_;
    s.total_ = s.medal_max_ + s.medal_max_b_ + info.skipasses_.size() + info.stargroups_.size();
    return s;
}

}  // namespace game
