#pragma once
// The names of tricks and the HUD texts built from them: "Bs 540 Spin + Double Backflip",
// "1250 p X  1.5", "4.5m Drop". Names are built from merged parts (trick_score::parse_records), with
// the words looked up in the dictionary by their English keys.
//
//   std::u32string const name = game::MakeTrickName(game::trick_score::Span(parts), true);
//   if (auto const texts = game::MakeTrickScoreTexts(sequence)) Show(texts->first, texts->second);
//
// Naming follows the rider's stance: after a switch part (kind 3) the rider rides backwards, so in
// sided naming (kind 5, snowboards) left and right swap sides (Fs/Bs) and flips swap direction; in
// plain naming (kind 4, the default) the parts are called "Switch" instead.
//
// Pure functions; any thread.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "game_src/general_handlers/tricks/trick_score.h"

namespace game {

// "" for |n| of 0 or 1; "Double ", "Triple ", "Quad " for 2 to 4; "5X " and so on above.
std::u32string MakeRotationCountWord(int count);

// Appends a part to a name, with " + " between parts.
void AppendTrickNamePart(std::u32string& name, std::u32string const& part);

// The name of merged parts; empty when no part gives a word. With `show_rail_length` a rail is named
// with its length in metres ("12m Rail"), else "Rail".
std::u32string MakeTrickName(trick_score::records_span_t parts, bool show_rail_length);

// {points text, name text} of a trick, or none when it scores no points (a name alone shows nothing).
// The points text carries the multiplier when it is above 1; a repeated trick's name says so.
std::optional<std::pair<std::u32string, std::u32string>> MakeTrickScoreTexts(trick_sequence_t const& sequence);

// "{}m Drop" with the drop in metres, or empty for a drop below 1 world unit.
std::u32string MakeDropText(trick_score::records_span_t raw);

// Copies `format` with each "{}" replaced by the next argument, in order; extra "{}" stay.
std::u32string FormatText(std::u32string format, std::initializer_list<std::u32string_view> args);

// A trick's identity: its first five merged parts. Its text, the key of the trick statistics, is
// MakeTrickId (trick_id.h).
trick_records_t TrickIdentity(trick_score::records_span_t raw);
// Whether an identity holds a rotation or a rail: only those tricks are registered.
bool TrickHasRotationOrRail(trick_score::records_span_t identity);
// The identity's name with rail lengths off, or "Empty Trick".
std::u32string MakeTrickNameOrEmpty(trick_score::records_span_t identity);

namespace trick_score {
// The name of raw records: MakeTrickName of their merged parts, rail lengths shown.
std::u32string describe(records_span_t raw);
}  // namespace trick_score

}  // namespace game
