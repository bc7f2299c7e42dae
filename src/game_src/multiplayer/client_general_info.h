#pragma once
// What this client tells the room of its challenge in every player frame: the run it just finished
// or gave up, the run it is riding with its running value, the start countdown of a shared
// challenge it proposed or joined, and, once its part of a shared challenge is over, how it ended
// (repeated until the challenge closes, so that a lost frame loses nothing).
//
//   game::ClientGeneralInfo const info = game::MakeClientGeneralInfo(session_info);
//
// The choice itself is a pure function of a small situation record, gathered from the session.
// Worker thread, in the multiplayer update.

#include <cstdint>
#include <optional>

#include "game_src/multiplayer/game_messages.h"

namespace game {

class SceneParticipants;
struct SessionInfo;

struct general_info_situation_t {
    struct finished_t {
        std::uint64_t run_id = 0;
        std::optional<float> result;
    };
    struct failed_t {
        std::uint64_t run_id = 0;
        std::uint8_t reason = 0;
    };
    struct running_t {
        std::uint64_t run_id = 0;
        std::optional<float> value;  // the run's result so far; none for a challenge the scene lacks
    };
    struct countdown_t {
        std::uint32_t challenge_index = 0;
        std::uint64_t run_id = 0;
        client_uid_t starter = 0;
        float since = 0.0f;  // seconds since the newest proposal (Participant)
    };
    client_uid_t local_uid = 0;
    std::uint8_t mode = 0;  // the room's shared-challenge mode (1 battle, 2 race); 0 before any
    float now = 0.0f;       // session seconds
    std::optional<finished_t> finished;  // this frame's newest challenge result (ChallengeResult)
    std::optional<failed_t> failed;      // this frame's newest give-up or failure (ChallengeEnded)
    std::optional<running_t> running;    // the challenge this client rides (ActiveChallengePayload)
    std::optional<countdown_t> countdown;  // while the start countdown shows
};

// The first case that holds: a run ended this frame (a failure wins over a result); a run is ridden
// (kind 2, with the room's mode when this client started the shared challenge); the start countdown
// (kind 1 with the seconds since the proposal for its proposer, else kind 2); this client's ended
// membership of the active shared challenge, or of the last one for 5 s after it closed (kind 3
// with the result, kind 4 with the reason); otherwise kind 0.
ClientGeneralInfo ChooseClientGeneralInfo(general_info_situation_t const& s, SceneParticipants const& participants);

// The situation of this update, then the choice. Needs the multiplayer record.
general_info_situation_t GatherGeneralInfoSituation(SessionInfo const& info);
ClientGeneralInfo MakeClientGeneralInfo(SessionInfo const& info);

}  // namespace game
