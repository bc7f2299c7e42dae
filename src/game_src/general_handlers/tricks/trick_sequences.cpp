// Trick sequences assembled from the events of one jump or slide. Pure queries over the history.

#include <algorithm>
#include <array>
#include <utility>

#include "game_src/events/event_history.h"
#include "game_src/general_handlers/tricks/trick_score.h"

namespace game {
namespace {

using enum EEvent;

// The jump's components and the record kind each gives, in the order they are collected.
constexpr std::array<std::pair<EEvent, std::uint8_t>, 15> kJumpComponents = {{
    {SpinPos, trick_kind::kLeftSpin},
    {SpinNeg, trick_kind::kRightSpin},
    {FlipPos, trick_kind::kFrontFlip},
    {FlipNeg, trick_kind::kBackFlip},
    {RollNeg, trick_kind::kLeftRoll},
    {RollPos, trick_kind::kRightRoll},
    {RollNegSpinNeg, trick_kind::kLeftRodeo},
    {RollPosSpinPos, trick_kind::kRightRodeo},
    {RollNegSpinPos, trick_kind::kLeftMisty},
    {RollPosSpinNeg, trick_kind::kRightMisty},
    {GrabOn, trick_kind::kGrabOn},
    {GrabOff, trick_kind::kGrabOff},
    {SpinPressOn, trick_kind::kSpinPressOn},
    {SpinPressOff, trick_kind::kSpinPressOff},
    {TreeTrunkHit, trick_kind::kBonk},
}};

constexpr float kComponentLead = 0.1f;  // s: components may begin this much before their sequence

// Degrees each rotation event of the air stands for: the player step raises one per 45-degree step.
constexpr float kRotationStep = 45.0f;

// The component's end, with the fallbacks replaced when it was found.
struct component_end_t {
    // Null when no end event was found; p and x then still hold the caller's fallbacks, which is
    // how an unfinished rail, jump or press gets a provisional end.
    GameEvent const* end;
    math::Vec3<float> p;
    float x;
};

// Takes the first end_type event that the history returns from begin's time on. No upper limit is
// applied, so an end found later than the fallback time x still replaces it.
component_end_t FindEnd(EventHistory const& h, EEvent end_type, GameEvent const& begin, math::Vec3<float> p,
                        float x) {
    EventRange const after = h.LowerBoundByTime(end_type, begin.time);
    if (after.empty())
        return {nullptr, p, x};
    GameEvent const& end = *after.begin();
    return {&end, end.position, end.time};
}

// Puts one marker at the component's start: void if a Crash lies between the start b and the end,
// completed if a real end was found, and nothing while the component is still open and uncrashed.
// For a rail from 10.0 to 11.5 with a crash at 11.0, the void marker carries time 10.0 but the
// position of the end.
void AppendStart(EventHistory const& h, trick_records_t& out, component_end_t const& end, float b) {
    if (!h.EventsBetween(Crash, b, end.x).empty())
        out.push_back({.kind = trick_kind::kVoid, .position = end.p, .time = b});
    else if (end.end)
        out.push_back({.kind = trick_kind::kCompleted, .position = end.p, .time = b});
}

// Collects the parts of the rails, jumps and presses that begin between t0 and t1; p and x stand
// in for the end of one that has none yet. The result is grouped by type and not by time, so it
// has to go through Finish before anything reads it as a sequence.
void AppendComponents(EventHistory const& h, trick_records_t& out, float t0, float t1, math::Vec3<float> p,
                      float x) {
    auto const append = [&](trick_records_t const& more) { out.insert(out.end(), more.begin(), more.end()); };
    for (GameEvent const& e : h.EventsBetween(RailOn, t0, t1))
        append(h.RailComponents(e, p, x));
    for (GameEvent const& e : h.EventsBetween(TakeOff, t0, t1))
        append(h.TakeOffComponents(e, p, x));
    for (GameEvent const& e : h.EventsBetween(PressOn, t0, t1))
        append(h.PressComponents(e, p, x));
}

// Orders the records by time. The sort is stable, so records with equal times keep the order in
// which they were appended, and a switch marker pushed after its start marker stays behind it.
trick_sequence_t Finish(trick_records_t records) {
    std::stable_sort(records.begin(), records.end(),
                     [](trick_record_t const& a, trick_record_t const& b) { return a.time < b.time; });
    trick_sequence_t sequence{.records = std::move(records)};
    // The signature merges neighbouring rotation steps, so it depends on the order and must be
    // built after the sort. It is empty for a sequence without rotations.
    sequence.key = trick_score::records_to_text({sequence.records.data(), sequence.records.size()});
    return sequence;
}

std::uint8_t StanceKind(std::uint8_t sport) {
    return sport == 3 || sport == 4 ? trick_kind::kSidedNaming : trick_kind::kPlainNaming;
}

}  // namespace

// The rail's value is the straight line between its two ends, not the path ridden: from (0,0,0) to
// (3,4,0) it is 5. The rail record is stamped with the end time, while the start and switch
// markers carry the start time and therefore sort ahead of it.
trick_records_t EventHistory::RailComponents(GameEvent const& rail_on, math::Vec3<float> p, float x) const {
    trick_records_t out;
    component_end_t const end = FindEnd(*this, RailOff, rail_on, p, x);
    AppendStart(*this, out, end, rail_on.time);
    if (auto const* first = rail_on.PayloadIf<RailOn>(); first && first->value == 1)
        out.push_back({.kind = trick_kind::kSwitch, .position = end.p, .time = rail_on.time});
    out.push_back({.kind = trick_kind::kRail,
                   .position = end.p,
                   .time = end.x,
                   .value = math::length(end.p - rail_on.position)});
    return out;
}

// Turns everything between a take-off and its landing into records. Each rotation event adds 45
// degrees, so twelve SpinPos events give 540, which later merges into three half turns; grabs and
// bonks are recorded with value 0.
trick_records_t EventHistory::TakeOffComponents(GameEvent const& take_off, math::Vec3<float> p,
                                                float x) const {
    trick_records_t out;
    component_end_t const end = FindEnd(*this, Landed, take_off, p, x);
    AppendStart(*this, out, end, take_off.time);
    if (auto const* first = take_off.PayloadIf<TakeOff>(); first && first->value == 1)
        out.push_back({.kind = trick_kind::kSwitch, .position = take_off.position, .time = take_off.time});
    // Walks the table kind by kind, so a spin and a flip that alternate in the air come out as two
    // separate runs here. Finish interleaves them again by their times.
    for (auto const& [type, kind] : kJumpComponents)
        for (GameEvent const& e : EventsBetween(type, take_off.time, end.x))
            out.push_back({.kind = kind,
                           .position = e.position,
                           .time = e.time,
                           .value = trick_score::IsRotationKind(kind) ? kRotationStep : 0.0f});
    // Only a jump that really landed gets an end marker; the fallback position and time never
    // produce one.
    if (end.end)
        out.push_back({.kind = trick_kind::kJumpEnd, .position = end.end->position, .time = end.end->time});
    return out;
}

// Works like RailComponents, with the straight-line length as the value. A press without its
// payload counts as a nose press without a switch.
trick_records_t EventHistory::PressComponents(GameEvent const& press_on, math::Vec3<float> p, float x) const {
    trick_records_t out;
    component_end_t const end = FindEnd(*this, PressOff, press_on, p, x);
    AppendStart(*this, out, end, press_on.time);
    auto const* press = press_on.PayloadIf<PressOn>();
    if (press && press->first == 1)
        out.push_back({.kind = trick_kind::kSwitch, .position = end.p, .time = press_on.time});
    std::uint8_t const kind = press && press->variant != 0 ? trick_kind::kTailPress : trick_kind::kNosePress;
    out.push_back({.kind = kind, .position = end.p, .time = end.x, .value = math::length(end.p - press_on.position)});
    return out;
}

// Rebuilds out from nothing, with one sequence per TrickSequenceOpened event from since on. A
// sequence that has not closed is included only on request and then ends at p and now.
void EventHistory::TimedScoreWindows(trick_sequences_t& out, EventHistory const& history, std::uint8_t sport,
                                     bool include_open, float since, math::Vec3<float> p, float now) {
    out.clear();
    for (GameEvent const& opened : history.LowerBoundByTime(TrickSequenceOpened, since)) {
        EventRange const ends = history.LowerBoundByTime(TrickSequenceClosed, opened.time);
        GameEvent const* end = ends.empty() ? nullptr : &*ends.begin();
        if (end) {
            auto const* closed = end->PayloadIf<TrickSequenceClosed>();
            // A close event with bit 0 set drops the sequence entirely, so it does not count as a
            // repetition for later ones either.
            if (closed && (closed->flags & 1u) != 0)
                continue;
        } else if (!include_open) {
            continue;
        }
        math::Vec3<float> const end_pos = end ? end->position : p;
        float const end_time = end ? end->time : now;
        trick_records_t records;
        records.push_back({.kind = trick_kind::kTakeOff, .position = opened.position, .time = opened.time});
        // Stamped with since instead of the opening time, so the sort moves the naming marker
        // ahead of the take-off whenever since is earlier.
        records.push_back({.kind = StanceKind(sport), .position = p, .time = since});
        AppendComponents(history, records, opened.time - kComponentLead, end_time, end_pos, end_time);
        records.push_back({.kind = trick_kind::kLanding, .position = end_pos, .time = end_time});
        trick_sequence_t sequence = Finish(std::move(records));
        // Counts earlier sequences with the same signature, before this one is appended. Three
        // equal spins get 0, 1 and 2, so the third scores a third of its points. Sequences without
        // rotations have an empty key and never count as repeated.
        sequence.repetitions = static_cast<std::uint32_t>(std::count_if(
            out.begin(), out.end(),
            [&](trick_sequence_t const& s) { return !sequence.key.empty() && s.key == sequence.key; }));
        out.push_back(std::move(sequence));
    }
}

// Treats the whole span from start_time to now as one sequence and appends it to out without
// clearing. Repetitions are not counted here, unlike in TimedScoreWindows.
void EventHistory::TimedScoreSummary(trick_sequences_t& out, EventHistory const& history, std::uint8_t sport,
                                     math::Vec3<float> start, math::Vec3<float> p, bool busy, float start_time,
                                     float now) {
    // Appends an empty sequence, which scores as invalid, so the caller gets exactly one new entry
    // in either case. The negated comparison also catches a NaN time.
    if (busy || !(start_time < now)) {
        out.emplace_back();
        return;
    }
    trick_records_t records;
    records.push_back({.kind = trick_kind::kTakeOff, .position = start, .time = start_time});
    records.push_back({.kind = StanceKind(sport), .position = start, .time = start_time});
    if (start_time - kComponentLead < now)
        AppendComponents(history, records, start_time - kComponentLead, now, p, now);
    records.push_back({.kind = trick_kind::kLanding, .position = p, .time = now});
    out.push_back(Finish(std::move(records)));
}

}  // namespace game
