#pragma once
// What a trick is worth and how it is recognised. A trick's raw records (take-off, landing, 45-degree
// rotation steps, rail and press lengths, markers) are merged into whole parts, scored, and reduced
// to a rotation signature by which repetitions of the same trick are recognised:
//
//   game::trick_records_t const parts = game::trick_score::parse_records(raw);   // e.g. a 540 spin
//   game::trick_score_t const s = game::trick_score::score_records(sequence);
//   float const value = game::trick_score::TrickValue(s);                       // points x multiplier
//
// Record kinds: 1 take-off, 2 landing, 3 switch (riding backwards from here on), 4 plain naming,
// 5 sided naming, 6 void (the trick scores nothing), 9/10 left/right spin, 11/12 front/back flip,
// 13/14 left/right roll, 15/16 left/right rodeo, 17/18 left/right misty, 23 rail, 24 bonk, 25/26 nose
// and tail press. Rotations are degrees, rails and presses world units. Other kinds are carried along
// and ignored.
//
// Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "game_src/events/trick_record.h"

namespace game {

struct trick_score_t {
    float points = 0.0f;      // not yet multiplied by the multiplier
    float multiplier = 0.0f;  // at least 1 when valid
    std::uint8_t valid = 0;   // 1: a score was computed; an invalid score is all 0
    float landing_time = 0.0f;  // game seconds of the first landing record; 0 without one
    friend bool operator==(trick_score_t const&, trick_score_t const&) = default;
};

namespace trick_score {

using records_span_t = std::span<trick_record_t const>;

inline records_span_t Span(trick_records_t const& records) {
    return {records.data(), records.size()};
}

// Families of record kinds.
bool IsRotationKind(std::uint8_t kind);  // 9..18
bool IsSpinKind(std::uint8_t kind);      // 9, 10
bool IsFlipKind(std::uint8_t kind);      // 11, 12
bool IsRollKind(std::uint8_t kind);      // 13, 14
bool IsRodeoKind(std::uint8_t kind);     // 15..18: rodeos and misties
bool IsPressKind(std::uint8_t kind);     // 25, 26
// The kinds whose amounts add up while merging: rotations, rail, bonk, presses.
bool IsAccumulatingKind(std::uint8_t kind);

// A sequence holding a copy of the records, not repeated.
trick_sequence_t copy_records(records_span_t records);

// The whole part an accumulated amount of one kind makes: spins, rodeos and misties in half turns
// (180), flips and rolls in whole turns (360), rails and presses in whole units, each rounded half
// away from zero; a bonk always. None when it rounds to 0 or the kind does not accumulate. The part
// has no position and time.
std::optional<trick_record_t> quantize_element(std::uint8_t kind, float amount);

// The raw records merged into whole parts, in order: switch and naming-mode markers pass through
// (amount 0); the increments of one kind add up until another kind passes its threshold (spins 135,
// flips, rolls, rodeos and misties 180, rails, bonks and presses anything above 0), which closes the
// running part. A running part that quantises to nothing stays open and keeps every sum.
trick_records_t parse_records(records_span_t raw);

// Seconds from the last take-off to the last landing, in [0, 20].
float air_time(records_span_t raw);
// World units from the last take-off down to the last landing, in [0, 800].
float drop_height(records_span_t raw);
// Horizontal world units from the last take-off to the last landing, at most 800.
float air_distance(records_span_t raw);

// Empty or void sequences are invalid. Otherwise the jump (1.5 x air distance + 50 x air time) plus
// the points of the merged parts, weighted down within each family (1, 0.5, 0.2, then 0.1) and with
// a multiplier built the same way; a repeated trick scores its points and jump / (repetitions + 1).
// Parts worth nothing leave 0 points, jump or not.
trick_score_t score_records(trick_sequence_t const& sequence);

// What a score ranks by: max(points, 0) x max(multiplier, 1).
float TrickValue(trick_score_t const& score);

// The rotation signature: for each merged rotation part, its kind and its half turns, no separator.
// Empty for a trick without rotations. Equal signatures are the same trick.
std::string records_to_text(records_span_t raw);

}  // namespace trick_score
}  // namespace game
