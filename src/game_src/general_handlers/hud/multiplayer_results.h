#pragma once
// The results table of a shared challenge: when the room's challenge has ended and its results popup
// is open, the challenge's name and goal slide in at the top, a row per member lists its rank, name,
// result and total wins, and two buttons ("Restart Challenge", "Back to game") sit at the bottom.
// Their taps are handled elsewhere.
//
//   std::vector<game::ChallengeResultRow> rows = game::ChallengeResultRows(challenge, record, names);
//   game::DrawMultiplayerResults(info, frame);   // into 2D layers 2 and 3, the metric texts' render data
//
// Render-data job, worker thread. A record naming no challenge of the scene draws nothing.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "network_src/messages.h"

namespace game {

struct ChallengeInfo;
struct FrameInfoMutator;
struct SessionInfo;
struct challenge_record_t;
struct member_t;

struct ChallengeResultRow {
    int rank = 0;         // from 1; equal results share one
    bool ranked = false;  // a finished run; the others show "-"
    std::u32string name;
    std::u32string result_text;
    int wins = 0;
};

// How a row names a member and counts its wins.
struct result_row_names_t {
    ::ns_network::client_uid_t local_uid = 0;  // shown as "You"
    std::function<std::u32string(::ns_network::client_uid_t)> name;
    std::function<int(::ns_network::client_uid_t)> wins;
};

// A member's result text: its value for a finished run, the quit reason for a run that quit,
// otherwise empty.
std::u32string ChallengeResultText(ChallengeInfo const& challenge, member_t const& member);

// The rows in table order: finished runs first, best first (ascending when lower is better), then the
// others by their last reported value, larger first.
std::vector<ChallengeResultRow> ChallengeResultRows(ChallengeInfo const& challenge,
                                                    challenge_record_t const& record,
                                                    result_row_names_t const& names);

// The rows' vertical step (fractions of the screen height) `e` seconds after the popup opened: from
// 0.1 down to 0.045 over 0.5 s.
float ResultsRowStep(float e);

void DrawMultiplayerResults(SessionInfo const& info, FrameInfoMutator& frame);

}  // namespace game
