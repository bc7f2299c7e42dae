#pragma once
// The session's stores of recorded challenge runs: a plain record the session state owns. The ghost
// handler fills it; the rules that read it are ghost_recorder.h's.

#include <cstdint>
#include <map>
#include <optional>

#include "game_src/character/character_models.h"

namespace game {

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

}  // namespace game
