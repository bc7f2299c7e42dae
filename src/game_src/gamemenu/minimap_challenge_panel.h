#pragma once
// The piste map panel's section on a highlighted challenge: its results list (medal limits, the
// player's results, the global leaderboard's), the rewards of a result just achieved, and the rows
// that act when tapped: restart the challenge, watch its best or last recorded run.
//
//   auto const rewards = ChallengeRewards(state.state_stack_.back(), scene_info);
//   button.action_ = WatchBestReplayAction{.challenge = index};
//
// The section is built with the rest of the panel (minimap_leftinfo.h) on the worker thread in the
// map page's update; the actions run there too, when the page hit-tests a tap on their row.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game_src/gamemenu/minimap_state.h"
#include "game_src/session/challenge_result_state.h"
#include "math_src/vec.h"

namespace game {
struct ChallengeInfo;
struct GhostRecorder;
namespace ns_scene {
struct SceneInfo;
}
}  // namespace game

namespace game::ns_gamemenu {

// One row of a challenge's result list.
struct challenge_entry_t {
    // 0 medal limit, 1 Double Diamond limit, 2 global result, 3 the player's other result, 4 "Last
    // result", 5 "Personal best", 6 "New result", 7 "New highscore!".
    enum kind_t : std::uint8_t {
        MedalLimit = 0,
        DoubleDiamondLimit = 1,
        Global = 2,
        OtherResult = 3,
        LastResult = 4,
        PersonalBest = 5,
        NewResult = 6,
        NewHighscore = 7,
    };
    std::u32string label;
    float value = 0.0f;
    std::uint8_t kind = MedalLimit;
    std::uint8_t sport = 0;  // 1..4: the sport the result was set with; 0 none
};
// Sorts the list best first and cuts it to 8 rows: when it is longer and the global results are in,
// the player's other results go, and with a personal best above Bronze the last medal limit too; then
// the worst global results until 8 remain or none is left; then whatever lies past the eighth row.
void SortAndCutChallengeList(std::vector<challenge_entry_t>& list, bool lower_is_better,
                             bool leaderboard_loaded, int personal_best_level);
// A global result in the challenge's unit, from the unsigned score u when present, else the signed
// score v: a time (kind 1 or sub-kind 4) u / 1000 or v / 100 (1000 without either); a distance (kind
// 4 or 6, sub-kind 3, 5 or 6) or points (sub-kind 7, kind 3, kind 2 with sub-kind 0) u / 1000 or
// v / 1000 (0); a count (kind 5 with sub-kind 1 or 2) rounded (0); any other challenge -1.
float GlobalResultValue(ChallengeInfo const& challenge, std::optional<std::int64_t> u,
                        std::optional<std::int64_t> v);
// The row's colour ("minimap.clist.color_*" by kind, black for another kind) at alpha 1; a limit or
// a result that the personal best already reaches is drawn at half alpha.
math::Vec4<float> ChallengeListColor(std::optional<float> best, bool lower_is_better,
                                     challenge_entry_t const& entry);

// One row of a challenge's global leaderboard, another player's.
struct global_result_t {
    std::u32string name;                      // the player's name; "Loading..." until it is known
    std::optional<std::int64_t> score;        // the unsigned score; it counts when both are present
    std::optional<std::int64_t> extra_score;  // the signed score
    std::uint8_t sport = 0;                   // 1..4, else 0
};

struct leftinfo_input_t;

// The results list of a challenge as the panel shows it, best first and at most eight rows: the
// medal limits ("Max time" for a gate challenge with one), the fresh result ("New highscore!" when
// it is the best and a result came before it, else "New result"), "Personal best", "Last result"
// (the one before a fresh result), the player's other results and the global ones; a value already
// listed as a result is not repeated. With the personal best.
struct challenge_list_t {
    std::vector<challenge_entry_t> entries;
    std::optional<float> best;
};
challenge_list_t ChallengeResultList(leftinfo_input_t const& in, ChallengeInfo const& challenge,
                                     bool double_diamond);

// What a fresh result earned, as its reward rows say it: the ski passes (medal levels up to Gold)
// and double diamonds gained, and the challenges and lifts whose required ski passes lie between
// the passes before and after the run.
struct challenge_rewards_t {
    std::uint64_t skipasses = 0;        // min(after, 3) - min(before, 3); a lower level earns none
    std::uint64_t double_diamonds = 0;  // after - 3 above Gold, else 0
    std::uint64_t challenges = 0;
    std::uint64_t lifts = 0;
};
challenge_rewards_t ChallengeRewards(challenge_result_state_t const& fresh, ns_scene::SceneInfo const& info);

// The sideways wobble of a fresh result's row (screen widths, in [-0.005, 0]) at session time `time`;
// `phase` in [0, 1) sets where in its cycle the row is.
float FreshEntryWobble(float time, float phase);
// The phase of a row: the random float table's entry at the low 16 bits of a hash of its text.
float TextWobblePhase(std::u32string_view text);

// "237-<verification byte>-<result>": the result 0 without one, halved for a distance (displayed
// metres are half a world unit).
std::u32string VerificationText(challenge_result_state_t const& fresh, ChallengeInfo const& challenge);

// How long a recorded run lasts, the time of its last key: none without a run, for a run not read
// or recorded whole, or for one without keys, so an empty or cut recording offers no replay.
std::optional<float> ReplayEndTime(GhostRecorder const* run);

// The row actions (leftinfo_button_t::action_fn).
// Puts the rider back at the highlighted challenge's start (or the highlighted lift's restart spot)
// and closes the menu; the map forgets its selection and returns to its saved camera.
struct RestartChallengeAction {
    void operator()(SessionInfo const& info, SessionMutator& mutator, MinimapState& state,
                    std::optional<highlight_t>& next) const;
};
// Close the menu, then play the challenge's best (or last) recorded run from its start with the
// replay camera following it.
struct WatchBestReplayAction {
    std::uint32_t challenge = 0;
    void operator()(SessionInfo const& info, SessionMutator& mutator, MinimapState& state,
                    std::optional<highlight_t>& next) const;
};
struct WatchLastReplayAction {
    std::uint32_t challenge = 0;
    void operator()(SessionInfo const& info, SessionMutator& mutator, MinimapState& state,
                    std::optional<highlight_t>& next) const;
};

}  // namespace game::ns_gamemenu
