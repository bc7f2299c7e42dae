#pragma once
// A trick's identity as text: the key of the trick statistics in the saved game, read back when a
// saved game is loaded and by the piste map to name stored tricks. Ids written by one version are
// read by later ones, so the format is fixed:
//
//   one token per counted part, in part order: "t" <index> <name> <count digit> "_"
//   t0switch1_t0lspin3_t1bflip2_     switch, then a 540 left spin and a 360 back flip
//   t0ptype4_t0rail2_                sided naming, then a rail of 2 units
//
// Markers (switch, the naming mode) take index 0 and do not advance the index; rotations, rails and
// presses take the running index and advance it, also when their count rounds to 0 and their token
// is left out. Rotations count half turns (180 degrees, rounded half away from zero), rails and
// presses whole units (at least 1); every count is capped at the digit 9. The empty trick is
// "Unknown_Trick".
//
//   std::string const id = game::MakeTrickId(game::trick_score::Span(identity));
//   game::trick_records_t const trick = game::ParseTrickId(id);
//
// Pure functions; any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "game_src/events/trick_record.h"
#include "game_src/general_handlers/tricks/trick_score.h"

namespace game {

// The id of a trick's parts (kinds as trick_score.h lists them; take-off, landing and other kinds add
// nothing).
std::string MakeTrickId(trick_score::records_span_t trick);

// Appends "t" <index> <name> <min(count, 9)> "_"; nothing when count is 0.
void AppendTrickIdToken(std::string& text, std::uint64_t index, std::string_view name, std::uint64_t count);

// The count digit after the first "t" <index> <name> in the text; 0 when the token is absent, ends
// the text or is followed by something other than a digit.
std::uint64_t FindTrickIdToken(std::string_view text, std::uint64_t index, std::string_view name);

// The parts an id names: the naming mode, switch, then for index 0 to 4 the first rotation or rail
// whose token is there (rotations of count c as c x 180 degrees, rails as c units). Presses are not
// read back, tokens above index 4 are lost, and at most five parts are kept. Other fields of the
// parts are 0; a malformed text gives whatever parts matched.
trick_records_t ParseTrickId(std::string_view text);

}  // namespace game
