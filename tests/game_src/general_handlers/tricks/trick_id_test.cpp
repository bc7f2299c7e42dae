// Trick identity texts: the keys the trick statistics are saved under, written and read back.

#include "game_src/general_handlers/tricks/trick_id.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using game::trick_record_t;
using game::trick_records_t;
namespace ts = game::trick_score;

// Checks the text form of a trick in both directions: MakeTrickId writes records as tokens such as
// t0lspin3_, and ParseTrickId reads them back. Tables give tricks as short kind and value pairs,
// which Trick expands into records and Parts recovers from results. Writing and reading are tested
// apart first, then chained, where it shows what the text cannot hold. The helpers for a single
// token come last.
struct part_t {
    std::uint8_t kind;
    float value = 0.0f;
};

// Position and time are non-zero filler; the expected ids depend on kind and value alone.
trick_records_t Trick(std::initializer_list<part_t> parts) {
    trick_records_t trick;
    for (part_t const& p : parts)
        trick.push_back({.kind = p.kind, .position = {1, 2, 3}, .time = 4.0f, .value = p.value});
    return trick;
}

std::vector<part_t> Parts(trick_records_t const& trick) {
    std::vector<part_t> out;
    for (trick_record_t const& r : trick)
        out.push_back({.kind = r.kind, .value = r.value});
    return out;
}

// Exact float comparison is enough because the expected values are whole numbers such as 540,
// which a float holds without rounding.
bool operator==(part_t const& a, part_t const& b) {
    return a.kind == b.kind && a.value == b.value;
}

// GoogleTest finds this by name when it prints a failed comparison. Without the cast to int, the
// kind would be streamed as a character.
void PrintTo(part_t const& p, std::ostream* os) {
    *os << "(" << int(p.kind) << ", " << p.value << ")";
}

// Kinds: 1 take-off, 2 landing, 3 switch, 4 plain and 5 sided naming, 9 left spin, 10 right spin, 12
// back flip, 14 right roll, 18 right misty, 23 rail, 25 nose press, 26 tail press.
TEST(TrickId, OneTokenPerCountedPartWithItsIndexAndCount) {
    struct case_t {
        char const* what;
        trick_records_t trick;
        std::string id;
    };
    // Rotations count half turns of 180 degrees: 540 gives 3, 270 is 1.5 and gives 2, 80 is 0.44
    // and gives no token. Rail values are cut to whole units but count at least 1, so 2.7 gives 2
    // and 0.4 gives 1. Naming mode and switch take no index of their own, so the first rotation is
    // still t0.
    case_t const cases[] = {
        {"switch 540 back flip", Trick({{1}, {3}, {9, 540}, {12, 360}, {2}}), "t0switch1_t0lspin3_t1bflip2_"},
        {"sided rail", Trick({{5}, {23, 2.7f}}), "t0ptype4_t0rail2_"},
        {"plain naming", Trick({{4}, {10, 180}}), "t0ptype2_t0rspin1_"},
        {"a spin rounding to nothing still takes its index", Trick({{9, 80}, {12, 360}}), "t1bflip2_"},
        {"half turns round away from zero", Trick({{14, 270}, {18, 89}}), "t0rroll2_"},
        {"a count above 9 is written 9", Trick({{9, 2000}}), "t0lspin9_"},
        {"a short rail counts 1", Trick({{23, 0.4f}}), "t0rail1_"},
        {"a long rail is written 9", Trick({{23, 12}}), "t0rail9_"},
        {"presses", Trick({{25, 2}, {26, 0}}), "t0npress2_t1tpress1_"},
        {"nothing counted", Trick({{1}, {2}, {24, 1}}), "Unknown_Trick"},
        {"empty", Trick({}), "Unknown_Trick"},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(game::MakeTrickId(ts::Span(c.trick)), c.id) << c.what;
}

TEST(TrickId, ParsedBackIntoItsParts) {
    struct case_t {
        std::string id;
        std::vector<part_t> parts;
    };
    // Rotation counts are multiplied back by 180, so lspin9 gives 1620, while a rail count is
    // taken as it is. Indexes may have gaps: t1bflip2_ is read without a t0 token. A name with no
    // digit after it gives nothing.
    case_t const cases[] = {
        {"t0switch1_t0lspin3_t1bflip2_", {{3}, {9, 540}, {12, 360}}},
        {"t0ptype4_t0rail2_", {{5}, {23, 2}}},
        {"t0ptype2_t0switch1_t0rspin1_", {{4}, {3}, {10, 180}}},
        {"t0lspin9_", {{9, 1620}}},
        {"t1bflip2_", {{12, 360}}},
        {"t0rmist1_t1lrode2_t2lroll3_t3fflip4_t4rrode1_",
         {{18, 180}, {15, 360}, {13, 540}, {11, 720}, {16, 180}}},
        // Presses are not read back, nor parts beyond index 4; a part of five is the most.
        {"t0npress2_t1rail3_", {{23, 3}}},
        {"t5lspin1_", {}},
        {"t0ptype2_t0switch1_t0lspin1_t1lspin1_t2lspin1_t3lspin1_t4lspin1_",
         {{4}, {3}, {9, 180}, {9, 180}, {9, 180}}},
        {"Unknown_Trick", {}},
        {"t0lspinx_t0lspin", {}},
        {"", {}},
    };
    for (case_t const& c : cases) {
        trick_records_t const trick = game::ParseTrickId(c.id);
        EXPECT_EQ(Parts(trick), c.parts) << c.id;
        for (trick_record_t const& r : trick) {
            EXPECT_EQ(r.time, 0.0f) << c.id;
            EXPECT_EQ(r.position, (math::Vec3<float>{})) << c.id;
        }
    }
}

TEST(TrickId, AnIdMadeFromItsParsedTrickIsTheSameText) {
    // These ids have the form MakeTrickId itself writes and hold no presses, so nothing is lost.
    // The temporary trick lives until the whole expression ends.
    for (std::string const id : {"t0switch1_t0lspin3_t1bflip2_", "t0ptype4_t0rail2_", "t0lspin9_t1rroll1_"})
        EXPECT_EQ(game::MakeTrickId(ts::Span(game::ParseTrickId(id))), id);
}

// Made into an id and parsed back, a trick keeps what its id can hold: the naming mode and switch
// first, then whole half turns and whole rail units up to 9, five parts at most; presses are lost.
TEST(TrickId, MadeThenParsedGivesBackWhatTheIdHolds) {
    struct case_t {
        char const* what;
        trick_records_t trick;
        std::vector<part_t> parts;
    };
    // 250 degrees is 1.39 half turns and comes back as 180; 290 is 1.61 and comes back as 360.
    // With seven parts, naming mode and switch fill two of the five places and leave three for
    // rotations. A press still uses up an index although it is not read back.
    case_t const cases[] = {
        {"switch 540 back flip", Trick({{1}, {3}, {9, 540}, {12, 360}, {2}}), {{3}, {9, 540}, {12, 360}}},
        {"sided rail", Trick({{5}, {23, 2}}), {{5}, {23, 2}}},
        {"the naming mode comes first", Trick({{3}, {4}, {10, 180}}), {{4}, {3}, {10, 180}}},
        {"rail units are whole", Trick({{23, 2.7f}}), {{23, 2}}},
        {"a short rail is one unit", Trick({{23, 0.4f}}), {{23, 1}}},
        {"nine half turns at most", Trick({{9, 2000}}), {{9, 1620}}},
        {"half turns are rounded", Trick({{13, 250}, {14, 290}}), {{13, 180}, {14, 360}}},
        {"a spin rounding to nothing is lost", Trick({{9, 80}, {12, 360}}), {{12, 360}}},
        {"presses are lost", Trick({{25, 2}, {9, 360}, {26, 1}}), {{9, 360}}},
        {"five parts of seven", Trick({{4}, {3}, {9, 180}, {10, 360}, {11, 540}, {12, 720}, {23, 3}}),
         {{4}, {3}, {9, 180}, {10, 360}, {11, 540}}},
        {"the sixth rotation is lost", Trick({{9, 180}, {10, 180}, {11, 180}, {12, 180}, {13, 180}, {14, 180}}),
         {{9, 180}, {10, 180}, {11, 180}, {12, 180}, {13, 180}}},
        {"nothing counted", Trick({{1}, {2}}), {}},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(Parts(game::ParseTrickId(game::MakeTrickId(ts::Span(c.trick)))), c.parts) << c.what;
}

TEST(TrickId, TokensAreFoundByIndexAndName) {
    // The last token deliberately lacks its count digit for the rail lookup below. A result of 0
    // means not found, which cannot be confused with a written count, since a count of 0 appends
    // nothing.
    std::string const id = "t0switch1_t0lspin3_t1bflip2_t2rail";
    EXPECT_EQ(game::FindTrickIdToken(id, 0, "lspin"), 3u);
    EXPECT_EQ(game::FindTrickIdToken(id, 1, "bflip"), 2u);
    EXPECT_EQ(game::FindTrickIdToken(id, 0, "bflip"), 0u) << "another index";
    EXPECT_EQ(game::FindTrickIdToken(id, 2, "rail"), 0u) << "the token ends the text";
    EXPECT_EQ(game::FindTrickIdToken(id, 3, "lspin"), 0u) << "absent";

    std::string text = "x";
    game::AppendTrickIdToken(text, 3, "rail", 0);
    EXPECT_EQ(text, "x");
    game::AppendTrickIdToken(text, 3, "rail", 12);
    EXPECT_EQ(text, "xt3rail9_");
}

}  // namespace
