#pragma once
// A recorded challenge run that rides along as a ghost: the rider's pose sampled during the run, and
// the session's two stores of them (the best and the last run of every challenge; the records are
// ghost_store.h's). The ghost handler fills the stores; the character renderer draws the chosen
// ghost from them.
//
//   game::character_parts_track_t const* track = game::FindGhostTrack(state, 1, challenge);
//   if (track) parts = game::SampleCharacterPartsTrack(*track, t);
//
// A run is kept in the preference folder as a flat array of little-endian 32-bit floats
// (GhostFileName):
//
//   index                 meaning
//   0                     format tag, 669.0
//   1                     n, the number of samples
//   2                     result, or -1 without one (0 or more reads as present)
//   3                     played time, or 0 when unknown (above 0 reads as present)
//   4                     g, floats per frame: 10 x the parts of the first frame (0 reads as 180)
//   5                     sport 1 to 4 (0 reads as 1)
//   6 to 9                0, reserved
//   10 .. 10 + n - 1      the sample times
//   then n blocks of g    each g / 10 parts of 10 floats: from x y z, to x y z, up x y z, kind
//
//   std::vector<float> const floats = game::GhostToFloats(run);
//   std::optional<game::GhostRecorder> back = game::make_from_floats(floats);
//
// Worker thread, like the rest of the session state; the float functions are pure.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game_src/character/character_models.h"
#include "game_src/ghost/ghost_store.h"

namespace game {

struct SessionState;

// The ghost of `challenge`: list 1 looks in the best runs first, list 2 (and any other
// but 0) in the last runs first, either falling back to the other store when the first lacks the
// challenge. Null for list 0, when neither store has the challenge, or when the run found has no key.
GhostRecorder const* FindGhost(SessionState const& state, std::uint8_t list, std::uint32_t challenge);
// Its track.
character_parts_track_t const* FindGhostTrack(SessionState const& state, std::uint8_t list, std::uint32_t challenge);

inline constexpr float kGhostFileTag = 669.0f;
inline constexpr std::size_t kGhostHeaderFloats = 10;
inline constexpr std::size_t kGhostFloatsPerPart = 10;

// The file's floats (see above); empty for a run without samples. Frames with fewer parts than the
// first are padded with zero parts, frames with more are cut, so every block has g floats. A sport
// outside 1..4 (or none) is written as 1.
std::vector<float> GhostToFloats(GhostRecorder const& run);

// The run the floats hold, marked valid; none for anything that is not a whole, consistent file (a
// warning names the check). Every header value is checked against the count of floats before it is
// converted or used in a size, and every value must be finite, so no input leads to a huge
// allocation or an undefined conversion. A part whose two points coincide gets its second point one
// unit higher in y, so no part has zero length.
std::optional<GhostRecorder> make_from_floats(std::span<float const> floats);

// Little-endian bytes and back; bytes whose count is not a multiple of 4 give no floats.
std::vector<unsigned char> GhostFloatsToBytes(std::span<float const> floats);
std::vector<float> GhostBytesToFloats(std::span<unsigned char const> bytes);

// "gen_ghostrecorder_<scene>_<challenge>_<kind>.bin", kind "best" or "last". Scene and challenge
// names keep only the letters A-Z and a-z, the digits and '_' and '-', so the name stays in the
// preference folder whatever the scene data holds.
std::string GhostFileName(std::string_view scene, std::string_view challenge, std::string_view kind);

}  // namespace game
