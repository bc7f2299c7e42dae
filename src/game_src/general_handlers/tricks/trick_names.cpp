/*
 * Builds the display names of tricks and the short HUD texts for points and drops. Raw records are
 * first merged by trick_score::parse_records; MakeTrickName then walks the merged parts in order,
 * carrying stance and naming mode along, and joins the words PartName gives for each. The words
 * pass through Translate before amounts are filled in by FormatText, so a translation can place
 * its number anywhere. No state outlives a call.
 */
#include "game_src/general_handlers/tricks/trick_names.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game_src/general_handlers/game_texts.h"
#include "util_src/string_util.h"

namespace game {
namespace {

using ns_game_texts::Translate;

// The parts come from trick_score, so these numbers must stay equal to the trick_kind constants
// used there; the bare kind numbers below depend on the same numbering.
constexpr std::uint8_t kSwitch = 3;
constexpr std::uint8_t kPlain = 4;
constexpr std::uint8_t kSided = 5;
constexpr std::uint8_t kRail = 23;
constexpr std::uint8_t kBonk = 24;

bool TurnsRight(std::uint8_t kind) {
    return kind == 10 || kind == 16 || kind == 18;
}

// The stance words of one part: "Fs " when it turns to the rider's front side, else "Bs ".
std::u32string Side(std::uint8_t kind, bool backwards) {
    // Riding backwards inverts the side: a right turn is "Fs" forwards and "Bs" backwards, a left
    // turn the reverse.
    bool const front = TurnsRight(kind) != backwards;
    return Translate(front ? "Fs" : "Bs") + U" ";
}

std::u32string Degrees(float amount) {
    return util::to_u32string_number(3, 0, '.', amount);
}

std::u32string CountWord(float amount) {
    // Rounds to the nearest full turn, with halves going up: 540 degrees is 1.5 turns and gives
    // "Double ".
    return MakeRotationCountWord(static_cast<int>(std::round(std::fabs(amount) / 360.0f)));
}

// The words of one part in the stance so far: `backwards` after a switch part, `plain` naming.
std::u32string PartName(trick_record_t const& part, bool backwards, bool plain, bool show_rail_length) {
    // Filled only in plain naming; sided naming shows the backwards stance through the side or
    // flip direction instead.
    std::u32string const switch_word = backwards && plain ? Translate("Switch") + U" " : std::u32string();
    float const a = part.value;
    std::uint8_t const k = part.kind;
    if (k == kBonk)
        return U"Bonk!";
    if (trick_score::IsSpinKind(k))
        return switch_word + (plain ? U"" : Side(k, backwards)) + FormatText(Translate("{} Spin"), {Degrees(a)});
    if (trick_score::IsFlipKind(k)) {
        // In sided naming a backwards rider's flip changes direction, so kind 11 becomes
        // "Backflip"; plain naming keeps the direction and puts "Switch" in front.
        bool const front = (k == 11) != (backwards && !plain);
        return switch_word + CountWord(a) + Translate(front ? "Frontflip" : "Backflip");
    }
    if (trick_score::IsRollKind(k)) {
        if (plain)
            return (backwards ? Translate("Switch") + U" " : U"") + CountWord(a) + Translate("Lincoln");
        return Translate(k == 14 ? "Fs" : "Bs") + U" " + CountWord(a) + Translate("Roll");
    }
    if (trick_score::IsRodeoKind(k)) {
        // The degrees shown are half a turn above the measured amount and at least 540: both 180
        // and 360 give 540, while 540 gives 720 with "Double " in front.
        bool const rodeo = k == 15 || k == 16 || backwards;
        return switch_word + (plain ? U"" : Side(k, backwards)) + CountWord(a) + Translate(rodeo ? "Rodeo" : "Misty") +
               U" " + Degrees(std::max(a + 180.0f, 540.0f));
    }
    if (k == kRail) {
        if (!show_rail_length)
            return switch_word + Translate("Rail");
        // Two world units make a metre, so a rail of 24 units reads as 12 m and one of 5 units
        // rounds up to 3 m.
        return switch_word +
               FormatText(Translate("{}m Rail"), {util::to_u32string_number(0, 0, '.', std::round(a * 0.5f))});
    }
    if (k == 25)
        return Translate("Nose Press");
    if (k == 26)
        return Translate("Tail Press");
    return {};
}

}  // namespace

std::u32string FormatText(std::u32string format, std::initializer_list<std::u32string_view> args) {
    std::size_t from = 0;
    for (std::u32string_view arg : args) {
        std::size_t const at = format.find(U"{}", from);
        if (at == std::u32string::npos)
            break;
        format.replace(at, 2, arg);
        // Searching resumes behind the inserted text, so a "{}" inside an argument is not taken
        // for a placeholder.
        from = at + arg.size();
    }
    return format;
}

std::u32string MakeRotationCountWord(int count) {
    int const n = std::abs(count);
    // The words carry their own trailing space, so callers can put the trick word straight after
    // them, also when the count word is empty.
    switch (n) {
    case 0:
    case 1: return {};
    case 2: return Translate("Double") + U" ";
    case 3: return Translate("Triple") + U" ";
    case 4: return Translate("Quad") + U" ";
    default: return util::to_u32string(std::to_string(n)) + U"X ";
    }
}

void AppendTrickNamePart(std::u32string& name, std::u32string const& part) {
    if (!name.empty())
        name += U" + ";
    name += part;
}

std::u32string MakeTrickName(trick_score::records_span_t parts, bool show_rail_length) {
    // Stance and mode affect only the parts after their marker. Nothing sets the stance back to
    // forwards within a name.
    bool backwards = false;
    bool plain = true;
    std::u32string name;
    for (trick_record_t const& part : parts) {
        std::uint8_t const k = part.kind;
        if (k == kSwitch)
            backwards = true;
        else if (k == kPlain)
            plain = true;
        else if (k == kSided)
            plain = false;
        // Kinds without a word are skipped here, as appending an empty part would leave a dangling
        // " + ".
        bool const named = trick_score::IsRotationKind(k) || k == kRail || k == kBonk || trick_score::IsPressKind(k);
        if (named)
            AppendTrickNamePart(name, PartName(part, backwards, plain, show_rail_length));
    }
    return name;
}

trick_records_t TrickIdentity(trick_score::records_span_t raw) {
    trick_records_t parts = trick_score::parse_records(raw);
    // The limit counts markers too and matches kMaxParts in trick_id.cpp. Changing it changes the
    // statistics keys of long tricks.
    if (parts.size() > 5)
        parts.resize(5);
    return parts;
}

bool TrickHasRotationOrRail(trick_score::records_span_t identity) {
    return std::any_of(identity.begin(), identity.end(), [](trick_record_t const& r) {
        return trick_score::IsRotationKind(r.kind) || r.kind == kRail;
    });
}

std::u32string MakeTrickNameOrEmpty(trick_score::records_span_t identity) {
    // Without lengths, rails of different length share one name.
    std::u32string name = MakeTrickName(identity, false);
    return name.empty() ? Translate("Empty Trick") : name;
}

std::u32string trick_score::describe(records_span_t raw) {
    trick_records_t const parts = parse_records(raw);
    return MakeTrickName(Span(parts), true);
}

std::optional<std::pair<std::u32string, std::u32string>> MakeTrickScoreTexts(trick_sequence_t const& sequence) {
    trick_score_t const s = trick_score::score_records(sequence);
    float const p = std::max(s.points, 0.0f);
    float const m = std::max(s.multiplier, 1.0f);
    // Zero points also covers empty and void sequences, for which score_records returns a default
    // score.
    if (p == 0.0f)
        return std::nullopt;
    std::u32string const points = util::to_u32string_number(0, 0, '.', p);
    std::u32string points_text = m > 1.0f ? FormatText(Translate("{} p X {}"), {points, util::to_u32string_number(2, 1, '.', m)})
                                          : FormatText(Translate("{} p"), {points});
    std::u32string name = trick_score::describe(trick_score::Span(sequence.records));
    // The points were already divided for repetitions by score_records; this only marks the name.
    if (!name.empty() && sequence.repetitions > 0)
        name = FormatText(Translate("Repeated {}"), {name});
    return std::pair{std::move(points_text), std::move(name)};
}

std::u32string MakeDropText(trick_score::records_span_t raw) {
    float const h = trick_score::drop_height(raw);
    if (h < 1.0f)
        return {};
    return FormatText(Translate("{}m Drop"), {util::to_u32string_number(0, 1, '.', h * 0.5f)});
}

}  // namespace game
