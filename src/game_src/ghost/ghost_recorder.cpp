#include "game_src/ghost/ghost_recorder.h"

#include "game_src/session/session_state.h"

namespace game {

character_parts_track_t const* FindGhostTrack(SessionState const& state, std::uint8_t list, std::uint32_t challenge) {
    if (list == 0)
        return nullptr;
    ghost_store_t const& preferred = list == 1 ? state.ghost_best_ : state.ghost_last_;
    ghost_store_t const& other = list == 1 ? state.ghost_last_ : state.ghost_best_;
    auto found = preferred.find(challenge);
    if (found == preferred.end()) {
        found = other.find(challenge);
        if (found == other.end())
            return nullptr;
    }
    character_parts_track_t const& track = found->second.track;
    return track.times.empty() || track.times.size() != track.parts.size() ? nullptr : &track;
}

}  // namespace game
