#pragma once
// A recorded challenge run that rides along as a ghost: the rider's pose sampled during the run, and
// the session's two stores of them (the best and the last run of every challenge). The ghost handler
// fills the stores; the character renderer draws the chosen ghost from them.
//
//   game::character_parts_track_t const* track = game::FindGhostTrack(state, 1, challenge);
//   if (track) parts = game::SampleCharacterPartsTrack(*track, t);
//
// Worker thread, like the rest of the session state.

#include <cstdint>
#include <map>
#include <optional>

#include "game_src/character/character_models.h"

namespace game {

struct SessionState;

struct GhostRecorder {
    // Key times in seconds of play since the challenge started, strictly increasing; one pose each.
    character_parts_track_t track;
    std::optional<float> result;       // the run's challenge result, when it finished
    std::optional<float> played_time;  // seconds of play when the run ended
    std::optional<std::uint8_t> sport;  // 1 to 4
    bool valid = false;                 // read or recorded whole
};

// Recorded runs by challenge index.
using ghost_store_t = std::map<std::uint32_t, GhostRecorder>;

// The track of the ghost of `challenge`: list 1 looks in the best runs first, list 2 (and any other
// but 0) in the last runs first, either falling back to the other store when the first lacks the
// challenge. Null for list 0, when neither store has the challenge, or when the run found has no key.
character_parts_track_t const* FindGhostTrack(SessionState const& state, std::uint8_t list, std::uint32_t challenge);

}  // namespace game
