#pragma once
// A recorded challenge run that rides along as a ghost: the rider's pose sampled during the run, and
// the session's two stores of them (the best and the last run of every challenge; the records are
// ghost_store.h's). The ghost handler fills the stores; the character renderer draws the chosen
// ghost from them.
//
//   game::character_parts_track_t const* track = game::FindGhostTrack(state, 1, challenge);
//   if (track) parts = game::SampleCharacterPartsTrack(*track, t);
//
// Worker thread, like the rest of the session state.

#include <cstdint>

#include "game_src/character/character_models.h"
#include "game_src/ghost/ghost_store.h"

namespace game {

struct SessionState;

// The track of the ghost of `challenge`: list 1 looks in the best runs first, list 2 (and any other
// but 0) in the last runs first, either falling back to the other store when the first lacks the
// challenge. Null for list 0, when neither store has the challenge, or when the run found has no key.
character_parts_track_t const* FindGhostTrack(SessionState const& state, std::uint8_t list, std::uint32_t challenge);

}  // namespace game
