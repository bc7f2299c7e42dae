// Trick names and the HUD texts made from them.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "game_src/general_handlers/tricks/trick_names.h"
#include "util_src/string_util.h"

namespace {

using game::trick_record_t;
using game::trick_records_t;
namespace ts = game::trick_score;

// Checks the texts a player sees for a trick: its name, the word for repeated rotations, the
// points line and the height of a drop. The functions under test return UTF-32 strings, which are
// narrowed here so that they compare with plain literals. Name tests go straight from records to
// text, while score tests first pass raw records through copy_records to get a sequence, whose
// repetition count they then change.
std::string Narrow(std::u32string const& s) {
    std::string out;
    // The cast is lossless only for ASCII, which covers the texts expected here; other characters
    // would be cut to one byte.
    for (char32_t c : s)
        out.push_back(static_cast<char>(c));
    return out;
}

std::string Name(std::initializer_list<trick_record_t> parts, bool rail_lengths = true) {
    trick_records_t const list(parts.begin(), parts.end());
    return Narrow(game::MakeTrickName(ts::Span(list), rail_lengths));
}

TEST(TrickNames, NamesFollowStanceAndNamingMode) {
    struct case_t {
        // An initializer_list does not own its elements. The nested braces below keep them alive
        // as long as the cases array, so a case_t must not outlive it.
        std::initializer_list<trick_record_t> parts;
        char const* name;
    };
    // Switch changes names differently by naming mode: after kind 5, Bs becomes Fs and Backflip
    // becomes Frontflip, while after kind 4 each part gets the prefix Switch. Flips count full
    // turns, so 1800 / 360 gives 5X. A rail is shown at half its value, 24 as 12m.
    case_t const cases[] = {
        {{{.kind = 4}, {.kind = 9, .value = 540}, {.kind = 12, .value = 360}}, "540 Spin + Backflip"},
        {{{.kind = 5}, {.kind = 9, .value = 540}, {.kind = 12, .value = 360}}, "Bs 540 Spin + Backflip"},
        {{{.kind = 5}, {.kind = 3}, {.kind = 9, .value = 540}, {.kind = 12, .value = 360}},
         "Fs 540 Spin + Frontflip"},
        {{{.kind = 4}, {.kind = 3}, {.kind = 9, .value = 540}, {.kind = 12, .value = 360}},
         "Switch 540 Spin + Switch Backflip"},
        {{{.kind = 5}, {.kind = 3}, {.kind = 17, .value = 540}}, "Fs Double Rodeo 720"},
        {{{.kind = 5}, {.kind = 17, .value = 180}}, "Bs Misty 540"},
        {{{.kind = 4}, {.kind = 3}, {.kind = 14, .value = 720}}, "Switch Double Lincoln"},
        {{{.kind = 5}, {.kind = 3}, {.kind = 14, .value = 720}}, "Fs Double Roll"},
        {{{.kind = 12, .value = 1800}}, "5X Backflip"},
        {{{.kind = 11, .value = 1440}}, "Quad Frontflip"},
        {{{.kind = 10, .value = 180}}, "180 Spin"},
        {{{.kind = 23, .value = 24}}, "12m Rail"},
        {{{.kind = 24}, {.kind = 25, .value = 3}, {.kind = 26, .value = 2}}, "Bonk! + Nose Press + Tail Press"},
        {{{.kind = 3}, {.kind = 4}, {.kind = 7, .value = 100}}, ""},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(Name(c.parts), c.name);
    EXPECT_EQ(Name({{.kind = 23, .value = 24}}, false), "Rail");
}

// Only the size of the count matters, not its sign. The trailing space belongs to the word, so a
// name can follow directly.
TEST(TrickNames, RotationCountWords) {
    EXPECT_EQ(Narrow(game::MakeRotationCountWord(0)), "");
    EXPECT_EQ(Narrow(game::MakeRotationCountWord(-1)), "");
    EXPECT_EQ(Narrow(game::MakeRotationCountWord(3)), "Triple ");
    EXPECT_EQ(Narrow(game::MakeRotationCountWord(-4)), "Quad ");
    EXPECT_EQ(Narrow(game::MakeRotationCountWord(7)), "7X ");
}

// Eight spin records of 45 degrees add up to the 360 that the texts must show as a single spin.
trick_records_t SpinJump() {
    trick_records_t raw{{.kind = 1, .position = {0, 0, 0}, .time = 1.0f}, {.kind = 4}};
    for (int i = 0; i < 8; ++i)
        raw.push_back({.kind = 10, .value = 45.0f});
    raw.push_back({.kind = 2, .position = {0, 10, 0}, .time = 2.0f});
    return raw;
}

TEST(TrickNames, ScoreTextsShowPointsMultiplierAndRepetition) {
    game::trick_sequence_t sequence = ts::copy_records(ts::Span(SpinJump()));
    auto const texts = game::MakeTrickScoreTexts(sequence);
    ASSERT_TRUE(texts);
    // 360 spin: 1.6 x 360 + 100 = 676, jump 15 + 50 = 65; multiplier 0.5 + 0.5.
    EXPECT_EQ(Narrow(texts->first), "741 p");
    EXPECT_EQ(Narrow(texts->second), "360 Spin");

    // Two repetitions divide the points by three: 741 / 3 = 247.
    sequence.repetitions = 2;
    auto const repeated = game::MakeTrickScoreTexts(sequence);
    ASSERT_TRUE(repeated);
    EXPECT_EQ(Narrow(repeated->first), "247 p");
    EXPECT_EQ(Narrow(repeated->second), "Repeated 360 Spin");

    sequence.repetitions = 0;
    // Inserting before the last record keeps the landing at the end. The position is computed anew
    // each time because an insertion can invalidate iterators. The eight records make a full front
    // flip.
    for (int i = 0; i < 8; ++i)
        sequence.records.insert(sequence.records.end() - 1, trick_record_t{.kind = 11, .value = 45.0f});
    auto const flipped = game::MakeTrickScoreTexts(sequence);
    ASSERT_TRUE(flipped);
    EXPECT_EQ(Narrow(flipped->first), "1661 p X  1.5");

    // A take-off and a landing alone: nothing, although the jump would be worth something.
    trick_records_t bare{{.kind = 1, .time = 1.0f}, {.kind = 2, .position = {0, 40, 0}, .time = 3.0f}};
    EXPECT_FALSE(game::MakeTrickScoreTexts(ts::copy_records(ts::Span(bare))));
}

TEST(TrickNames, DropTextFromOneWorldUnit) {
    trick_records_t raw{{.kind = 1, .position = {0, 0, 10.0f}}, {.kind = 2, .position = {0, 0, 9.1f}}};
    EXPECT_EQ(Narrow(game::MakeDropText(ts::Span(raw))), "");
    // The drop is the take-off height minus the landing height in z: 0.9 gave no text, exactly 1.0
    // does, again shown at half its value.
    raw[1].position.z = 9.0f;
    EXPECT_EQ(Narrow(game::MakeDropText(ts::Span(raw))), "0.5m Drop");
}

}  // namespace
