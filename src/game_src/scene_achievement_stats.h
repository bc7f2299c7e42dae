#pragma once
// What a mountain's achievements add up to against what the mountain holds: the medals reached in
// its challenges, its ski passes and its star groups. "Caught" is the sum the unlocking of the next
// mountain counts; "total" is what the mountain can give.
//
//   auto const s = game::ChallengeMedalStats(achievements, scene_info);
//   if (s.caught_ + 1 == s.total_) ...   // one left
//
// Any thread: a pure function of its arguments.

#include <cstdint>

namespace game {

struct SceneAchievements;
namespace ns_scene {
struct SceneInfo;
}

struct scene_achievement_stats_t {
    // Medal levels (0..3 per challenge) reached and reachable in the challenges of the first group
    // (the challenges proper) and of the second (the trials).
    std::uint64_t medal_sum_ = 0;
    std::uint64_t medal_max_ = 0;
    std::uint64_t medal_sum_b_ = 0;
    std::uint64_t medal_max_b_ = 0;
    // Challenges with a result above the top level, and challenges that allow one.
    std::uint64_t beyond_top_ = 0;
    std::uint64_t beyond_top_max_ = 0;
    std::uint64_t collected_skipasses_ = 0;
    std::uint64_t completed_stargroups_ = 0;
    std::uint64_t caught_ = 0;  // medal_sum_ + medal_sum_b_ + collected_skipasses_ + completed_stargroups_
    std::uint64_t total_ = 0;   // the same maxima: medal_max_ + medal_max_b_ + ski passes + star groups
};

// A ski pass counts when the collected names hold its name, a star group likewise. The achievements
// keep no challenge results yet, so every medal sum and beyond-top count is 0 (their maxima count).
scene_achievement_stats_t ChallengeMedalStats(SceneAchievements const& achievements,
                                              ns_scene::SceneInfo const& info);

}  // namespace game
