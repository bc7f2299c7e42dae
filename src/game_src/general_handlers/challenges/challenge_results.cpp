/*
 * Files a finished run under the challenge's name_ in the mountain's record. Results and sports
 * are parallel lists, so every step grows, sorts or shrinks both together.
 */
#include "game_src/general_handlers/challenges/challenge_results.h"

#include <vector>

#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/scene/scene_info.h"
#include "util_src/exception.h"

namespace game {
namespace {

constexpr std::size_t kKeptResults = 10;

}  // namespace

bool InsertChallengeResult(SceneAchievements& a, ChallengeInfo const& challenge, float result, std::uint32_t sport) {
    KESTEL_ASSERT_MSG(result >= 0.0f, "new_result >= 0");
    std::string const& name = challenge.name_;
    a.cname_to_last_result_[name] = result;
    std::vector<float>& results = a.cname_to_results_[name];
    std::vector<std::uint32_t>& sports = a.cname_to_result_sports_[name];
    // Pads a shorter sport list with 0, so that the two pushes below land at the same index.
    sports.resize(results.size(), 0u);
    results.push_back(result);
    sports.push_back(sport);
    merge_and_sort_cresults_and_sports(results, sports, IsLowerBetter(challenge));
    // Eleven entries lose index 5, unless it equals this result; then all eleven stay.
    if (results.size() > kKeptResults) {
        std::size_t const middle = results.size() / 2;
        if (results[middle] != result) {
            results.erase(results.begin() + static_cast<std::ptrdiff_t>(middle));
            sports.erase(sports.begin() + static_cast<std::ptrdiff_t>(middle));
        }
    }
    // Equalling the old best also counts.
    return result != 0.0f && results.front() == result;
}

}  // namespace game
