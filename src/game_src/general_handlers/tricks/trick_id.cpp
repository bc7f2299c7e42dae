/*
 * Turns a trick's parts into a compact text key and reads such a key back. The writer walks the
 * parts once and appends tokens; the reader does not tokenize but searches the text for each
 * possible name at each index, so tokens it does not ask for are passed over. Both directions take
 * the rotation names from one table, which keeps them in step. The round trip is lossy: angles
 * come back as multiples of 180 degrees and larger counts come back as 9.
 */
#include "game_src/general_handlers/tricks/trick_id.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace game {
namespace {

using namespace trick_kind;

constexpr std::uint64_t kMaxDigit = 9;
constexpr float kHalfTurn = 180.0f;  // degrees
// Part indices a parsed id is searched for, and the parts a trick holds.
constexpr std::uint64_t kPartIndices = 5;
// Markers use up places too: after a naming mode and a switch, three places remain for rotations
// and rails.
constexpr std::size_t kMaxParts = 5;
// The naming modes' token counts.
constexpr std::uint64_t kPlainCount = 2;
constexpr std::uint64_t kSidedCount = 4;

constexpr char kUnknownTrick[] = "Unknown_Trick";

struct token_kind_t {
    std::uint8_t kind;
    std::string_view name;
};
// Rotations in the order a parsed id tries them at each index.
constexpr std::array<token_kind_t, 10> kRotations = {{
    {kLeftSpin, "lspin"},
    {kRightSpin, "rspin"},
    {kLeftRoll, "lroll"},
    {kRightRoll, "rroll"},
    {kFrontFlip, "fflip"},
    {kBackFlip, "bflip"},
    {kLeftRodeo, "lrode"},
    {kRightRodeo, "rrode"},
    {kLeftMisty, "lmist"},
    {kRightMisty, "rmist"},
}};

std::string_view RotationName(std::uint8_t kind) {
    for (token_kind_t const& r : kRotations)
        if (r.kind == kind)
            return r.name;
    return {};
}

// `x` truncated into [low, 9]; a value that is not a number gives `low`.
std::uint64_t CountInDigitRange(float x, float low) {
    // The range check comes before the cast because converting a NaN or an out-of-range float to
    // an integer is undefined. A spin of 2000 degrees rounds to 11 half turns and is stored as 9.
    float const high = static_cast<float>(kMaxDigit);
    if (!(x >= low))
        return static_cast<std::uint64_t>(low);
    return static_cast<std::uint64_t>(x < high ? x : high);
}

}  // namespace

void AppendTrickIdToken(std::string& text, std::uint64_t index, std::string_view name, std::uint64_t count) {
    if (count == 0)
        return;
    text += 't';
    text += std::to_string(index);
    text += name;
    // The cap keeps the count to one character, which is all FindTrickIdToken reads after the
    // name.
    text += static_cast<char>('0' + std::min(count, kMaxDigit));
    text += '_';
}

std::string MakeTrickId(trick_score::records_span_t trick) {
    std::string id;
    std::uint64_t r = 0;
    for (trick_record_t const& part : trick) {
        std::uint8_t const k = part.kind;
        if (k == kSwitch) {
            AppendTrickIdToken(id, 0, "switch", 1);
        } else if (k == kPlainNaming || k == kSidedNaming) {
            AppendTrickIdToken(id, 0, "ptype", k == kPlainNaming ? kPlainCount : kSidedCount);
        } else if (trick_score::IsRotationKind(k)) {
            AppendTrickIdToken(id, r++, RotationName(k),
                               CountInDigitRange(std::round(part.value / kHalfTurn), 0.0f));
        } else if (k == kRail || k == kNosePress || k == kTailPress) {
            std::string_view const name = k == kRail ? "rail" : k == kNosePress ? "npress" : "tpress";
            // The amount is truncated, not rounded: 2.7 units give 2, and 0.4 is raised to the
            // lower bound 1.
            AppendTrickIdToken(id, r++, name, CountInDigitRange(part.value, 1.0f));
        }
    }
    return id.empty() ? kUnknownTrick : id;
}

std::uint64_t FindTrickIdToken(std::string_view text, std::uint64_t index, std::string_view name) {
    std::string const token = 't' + std::to_string(index) + std::string(name);
    // Only the first match is examined, so a later duplicate has no effect. A stored digit 0 reads
    // the same as an absent token.
    std::size_t const at = text.find(token);
    if (at == std::string_view::npos)
        return 0;
    std::size_t const digit = at + token.size();
    if (digit >= text.size() || text[digit] < '0' || text[digit] > '9')
        return 0;
    return static_cast<std::uint64_t>(text[digit] - '0');
}

trick_records_t ParseTrickId(std::string_view text) {
    trick_records_t trick;
    auto const add = [&trick](std::uint8_t kind, float value) {
        if (trick.size() < kMaxParts)
            trick.push_back({.kind = kind, .value = value});
    };
    std::uint64_t const p = FindTrickIdToken(text, 0, "ptype");
    // MakeTrickId writes only 2 and 4 here; 1 and 3 are accepted as well.
    if (p == 1 || p == 2)
        add(kPlainNaming, 0.0f);
    else if (p == 3 || p == 4)
        add(kSidedNaming, 0.0f);
    if (FindTrickIdToken(text, 0, "switch") == 1)
        add(kSwitch, 0.0f);
    for (std::uint64_t i = 0; i < kPartIndices; ++i) {
        // One part per index: a rotation found here keeps a rail with the same index from being
        // added.
        bool found = false;
        for (token_kind_t const& r : kRotations) {
            if (std::uint64_t const c = FindTrickIdToken(text, i, r.name); c >= 1) {
                add(r.kind, static_cast<float>(c) * kHalfTurn);
                found = true;
                break;
            }
        }
        if (std::uint64_t const c = found ? 0 : FindTrickIdToken(text, i, "rail"); c >= 1)
            add(kRail, static_cast<float>(c));
    }
    return trick;
}

}  // namespace game
