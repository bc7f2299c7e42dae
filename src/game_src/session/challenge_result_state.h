#pragma once
// A challenge run just finished, as the session keeps it on its state stack for the piste map that
// opens on it: the map's panel shows the result with what it earned (ski passes, double diamonds,
// challenges and lifts unlocked), offers "Restart challenge" and shows a verification text.
//
//   state.state_stack_.push_back(game::MakeChallengeResultState(finished));  // challenge_goals.h
//   if (!state.state_stack_.empty()) ... state.state_stack_.back() ...      // the newest run
//
// A plain record; the challenge handler pushes one for every finished run of its own, the map reads
// the top one. Worker thread, like the rest of the session state.

#include <cstdint>
#include <optional>

namespace game {

struct challenge_result_state_t {
    std::uint32_t challenge_index = 0;  // into the scene info's challenges
    // The mountain's ski passes caught before and after the run (its medal levels gained count).
    std::uint64_t skipasses_before = 0;
    std::uint64_t skipasses_after = 0;
    // The challenge's medal level before the run (its best's, 0 without one) and after it (the better
    // of that and the run's level): 1 Bronze .. 3 Gold, 4 Double Diamond.
    std::uint64_t level_before = 0;
    std::uint64_t level_after = 0;
    bool levels_valid = false;           // the four counts above hold
    std::optional<float> result;         // the run's result in the challenge's unit; none without one
    std::optional<float> previous_last;  // the challenge's last result before this run
    std::uint8_t sport = 0;              // 1..4, the sport the run was ridden with
    std::uint8_t verification = 0;       // shown in the verification text
    friend bool operator==(challenge_result_state_t const&, challenge_result_state_t const&) = default;
};

}  // namespace game
