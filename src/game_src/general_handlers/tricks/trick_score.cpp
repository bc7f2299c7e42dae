/*
 * Merges raw trick records into whole parts and turns those into points and a multiplier.
 * parse_records is the centre: it sums amounts per kind, decides where one part ends and the next
 * begins, and has quantize_element round each part. score_records adds the jump's distance and air
 * time to the part scores, lowers repeated families and repeated tricks, and TrickValue multiplies
 * the result out. Everything is computed from the arguments, so calls do not depend on one
 * another.
 */
#include "game_src/general_handlers/tricks/trick_score.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace game::trick_score {
namespace {

using namespace trick_kind;

constexpr float kMaxAirTime = 20.0f;   // s
constexpr float kMaxDistance = 800.0f;  // world units, for drops and air distances

// The amount at which a kind counts as performed. Rotations that pass never quantize to nothing:
// 135 degrees of spin round to 180, and 180 degrees of flip round to 360. A rail passes above 0
// but can still round to 0.
bool PassesThreshold(std::uint8_t kind, float sum) {
    if (IsSpinKind(kind))
        return sum >= 135.0f;
    if (IsFlipKind(kind) || IsRollKind(kind) || IsRodeoKind(kind))
        return sum >= 180.0f;
    return sum > 0.0f;
}

struct take_off_landing_t {
    trick_record_t const* take_off = nullptr;
    trick_record_t const* landing = nullptr;
};

// Takes the last record of each kind independently; either pointer may stay null, and both point
// into the caller's records.
take_off_landing_t LastTakeOffAndLanding(records_span_t raw) {
    take_off_landing_t found;
    for (trick_record_t const& r : raw) {
        if (r.kind == kTakeOff)
            found.take_off = &r;
        else if (r.kind == kLanding)
            found.landing = &r;
    }
    return found;
}

// Weight and multiplier step of the n-th part of one family in a trick (n from 0).
float Weight(int n) {
    // Repeating a family pays less each time, down to a tenth from the fourth part on.
    constexpr std::array<float, 3> w = {1.0f, 0.5f, 0.2f};
    return n < 3 ? w[static_cast<std::size_t>(n)] : 0.1f;
}
float Step(int n) {
    constexpr std::array<float, 3> m = {0.5f, 0.3f, 0.2f};
    return n < 3 ? m[static_cast<std::size_t>(n)] : 0.1f;
}

// Families counted separately while scoring.
enum EFamily : std::size_t { kSpins, kFlips, kRolls, kRodeos, kRails, kPresses, kFamilyCount };

struct part_score_t {
    float points = 0.0f;
    float multiplier = 0.0f;
};

// Scores one merged part and counts it in its family, so parts must be passed in trick order. A
// first spin of 540 gives 1.6 x 540 + 100 = 964 points and a step of 0.5; a second one of 360
// gives 676 x 0.5 = 338 and 0.3. Rail points are not weighted, only their step shrinks.
part_score_t ScorePart(trick_record_t const& part, std::array<int, kFamilyCount>& counts) {
    float const a = part.value;
    auto const next = [&counts](EFamily f) { return counts[f]++; };
    if (IsRodeoKind(part.kind)) {
        int const n = next(kRodeos);
        return {(2.4f * a + 150.0f) * Weight(n), Step(n)};
    }
    if (IsRollKind(part.kind)) {
        int const n = next(kRolls);
        return {(2.0f * a + 150.0f) * Weight(n), Step(n)};
    }
    if (IsFlipKind(part.kind)) {
        int const n = next(kFlips);
        return {(2.0f * a + 200.0f) * Weight(n), Step(n)};
    }
    if (IsSpinKind(part.kind)) {
        int const n = next(kSpins);
        return {(1.6f * a + 100.0f) * Weight(n), a >= 180.0f ? Step(n) : 0.0f};
    }
    if (part.kind == kRail) {
        int const n = next(kRails);
        return {16.0f * a + 400.0f, a != 0.0f ? Step(n) : 0.0f};
    }
    if (IsPressKind(part.kind)) {
        next(kPresses);
        return {8.0f * a + 200.0f, a != 0.0f ? 0.5f : 0.0f};
    }
    if (part.kind == kBonk)
        return {400.0f, 0.5f};
    return {};
}

}  // namespace

bool IsRotationKind(std::uint8_t kind) {
    // Relies on the rotation kinds being numbered without gaps, with the spins first and the
    // misties last.
    return kind >= kLeftSpin && kind <= kRightMisty;
}
bool IsSpinKind(std::uint8_t kind) {
    return kind == kLeftSpin || kind == kRightSpin;
}
bool IsFlipKind(std::uint8_t kind) {
    return kind == kFrontFlip || kind == kBackFlip;
}
bool IsRollKind(std::uint8_t kind) {
    return kind == kLeftRoll || kind == kRightRoll;
}
bool IsRodeoKind(std::uint8_t kind) {
    return kind >= kLeftRodeo && kind <= kRightMisty;
}
bool IsPressKind(std::uint8_t kind) {
    return kind == kNosePress || kind == kTailPress;
}
bool IsAccumulatingKind(std::uint8_t kind) {
    return IsRotationKind(kind) || kind == kRail || kind == kBonk || IsPressKind(kind);
}

trick_sequence_t copy_records(records_span_t records) {
    trick_sequence_t sequence;
    sequence.records.assign(records.begin(), records.end());
    return sequence;
}

// Rounds to the steps a kind is named in: half turns for spins and rodeos, full turns for flips
// and rolls, whole units for rails and presses. A spin of 450 becomes 540. Negative amounts and
// those rounding to 0 give none; a bonk has no amount and is kept.
std::optional<trick_record_t> quantize_element(std::uint8_t kind, float amount) {
    float q = 0.0f;
    if (IsSpinKind(kind) || IsRodeoKind(kind))
        q = std::max(std::round(amount / 180.0f), 0.0f) * 180.0f;
    else if (IsFlipKind(kind) || IsRollKind(kind))
        q = std::max(std::round(amount / 360.0f), 0.0f) * 360.0f;
    else if (kind == kRail || IsPressKind(kind))
        q = std::max(std::round(amount), 0.0f);
    else if (kind == kBonk)
        return trick_record_t{.kind = kind};
    else
        return std::nullopt;
    if (q == 0.0f)
        return std::nullopt;
    return trick_record_t{.kind = kind, .value = q};
}

// Keeps a running sum per kind and one active kind; 0 means none yet. The active part stays open
// until another kind passes its threshold, so small wobbles in other directions do not split it.
// Left spins of 100 and 100 followed by a back flip of 200 make the spin active at 200, then close
// it as 180 once the flip passes; the flip is flushed at the end as 360.
trick_records_t parse_records(records_span_t raw) {
    trick_records_t out;
    std::array<float, trick_kind::kCount> sums{};
    std::uint8_t active = 0;
    for (trick_record_t const& r : raw) {
        if (r.kind == kSwitch || r.kind == kPlainNaming || r.kind == kSidedNaming) {
            // Markers are written at once but rotations only on closing, so a marker arriving
            // during an open rotation ends up before it.
            out.push_back({.kind = r.kind, .time = r.time});
            continue;
        }
        if (!IsAccumulatingKind(r.kind))
            continue;
        sums[r.kind] += r.value;
        std::uint8_t passing = 0;
        for (std::uint8_t k = 1; k < trick_kind::kCount; ++k) {
            // The active kind is excluded, so more of the same rotation just grows its sum. If
            // several others pass, the lowest kind number wins.
            if (k != active && IsAccumulatingKind(k) && PassesThreshold(k, sums[k])) {
                passing = k;
                break;
            }
        }
        if (passing == 0)
            continue;
        if (active == 0) {
            active = passing;
            continue;
        }
        // An active part that rounds to 0, such as 0.4 units of rail, stays open, and closing is
        // tried again at the next accumulating record.
        std::optional<trick_record_t> const closed = quantize_element(active, sums[active]);
        if (!closed)
            continue;
        out.push_back(*closed);
        // The new part keeps what it has gathered so far; the other sums restart, so leftovers
        // cannot add up to a part later.
        for (std::uint8_t k = 1; k < trick_kind::kCount; ++k)
            if (k != passing && IsAccumulatingKind(k))
                sums[k] = 0.0f;
        active = passing;
    }
    if (active != 0)
        if (std::optional<trick_record_t> const closed = quantize_element(active, sums[active]))
            out.push_back(*closed);
    return out;
}

float air_time(records_span_t raw) {
    take_off_landing_t const t = LastTakeOffAndLanding(raw);
    float const up = t.take_off ? t.take_off->time : 0.0f;
    float const down = t.landing ? t.landing->time : 0.0f;
    // A take-off at 12 s without a landing gives -12, which the clamp turns into 0.
    return std::clamp(down - up, 0.0f, kMaxAirTime);
}

float drop_height(records_span_t raw) {
    take_off_landing_t const t = LastTakeOffAndLanding(raw);
    float const up = t.take_off ? t.take_off->position.z : 0.0f;
    float const down = t.landing ? t.landing->position.z : 0.0f;
    return std::clamp(up - down, 0.0f, kMaxDistance);
}

float air_distance(records_span_t raw) {
    take_off_landing_t const t = LastTakeOffAndLanding(raw);
    math::Vec2<float> const up = t.take_off ? math::Vec2<float>{t.take_off->position.x, t.take_off->position.y}
                                            : math::Vec2<float>{};
    math::Vec2<float> const down = t.landing ? math::Vec2<float>{t.landing->position.x, t.landing->position.y}
                                             : math::Vec2<float>{};
    // Horizontal distance only; height differences are left to drop_height.
    return std::min(math::length(down - up), kMaxDistance);
}

trick_score_t score_records(trick_sequence_t const& sequence) {
    records_span_t const raw = Span(sequence.records);
    // A single void record cancels the whole trick, whatever else it holds.
    if (raw.empty() || std::any_of(raw.begin(), raw.end(), [](trick_record_t const& r) { return r.kind == kVoid; }))
        return {};
    // With both caps reached the jump is worth at most 1.5 x 800 + 50 x 20 = 2200 points.
    float jump = 1.5f * air_distance(raw) + 50.0f * air_time(raw);
    float points = 0.0f;
    float multiplier = 0.5f;
    std::array<int, kFamilyCount> counts{};
    for (trick_record_t const& part : parse_records(raw)) {
        part_score_t const s = ScorePart(part, counts);
        points += s.points;
        multiplier += s.multiplier;
    }
    // The base of 0.5 plus a first step of 0.5 makes exactly 1, so one part alone gives no bonus;
    // a spin and a flip reach 1.5.
    multiplier = std::max(multiplier, 1.0f);
    // The first repetition halves the points, the second leaves a third; the multiplier is
    // untouched.
    if (sequence.repetitions > 0) {
        float const divisor = static_cast<float>(sequence.repetitions) + 1.0f;
        points /= divisor;
        jump /= divisor;
    }
    // The jump counts only together with a scoring part, so a plain jump stays at 0 points however
    // far it goes.
    trick_score_t score{.points = points > 0.0f ? jump + points : 0.0f, .multiplier = multiplier, .valid = 1};
    auto const landing = std::find_if(raw.begin(), raw.end(), [](trick_record_t const& r) { return r.kind == kLanding; });
    if (landing != raw.end())
        score.landing_time = landing->time;
    return score;
}

float TrickValue(trick_score_t const& score) {
    return std::max(score.points, 0.0f) * std::max(score.multiplier, 1.0f);
}

// Joins kind number and half turns without separators: kind 16 with 540 degrees gives "163".
// Markers, rails and presses are left out, so tricks differing only in those share a text.
std::string records_to_text(records_span_t raw) {
    std::string text;
    for (trick_record_t const& part : parse_records(raw)) {
        if (!IsRotationKind(part.kind))
            continue;
        text += std::to_string(part.kind);
        text += std::to_string(static_cast<long long>(std::round(part.value / 180.0f)));
    }
    return text;
}

}  // namespace game::trick_score
