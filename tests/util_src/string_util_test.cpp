/*
 * Tests the text helpers: splitting, number parsing, trimming, identifier building, number
 * formatting and word wrapping. Functions with many edge cases are driven by tables of rows, each
 * row holding the arguments and the expected result, and the failure message prints the row's
 * input. Where a byte version and a UTF-32 version exist, the tests pin both, in the word wrap
 * case from one shared table. Bad input is expected to give an empty optional, an empty list or
 * zero, not an exception.
 */
#include "util_src/string_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace {

using strings = std::vector<std::string>;
using u32strings = std::vector<std::u32string>;

// Follows one line through the helpers: the split leaves blanks around both halves, trimming
// removes them and the line feed, and only then are the name and the numbers read. The size is
// asserted first because both parts are indexed.
TEST(StringUtil, CleansAKeyFromAConfigurationLine) {
    auto const parts = util::split("  Sky Color = 0.2 0.4 1.0 \n", "=");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(util::name_to_identifier(util::trim_whitespace(parts[0])), "sky_color");
    EXPECT_EQ(util::parse_floats(util::trim_whitespace(parts[1])), (std::vector<float>{0.2f, 0.4f, 1.0f}));
}

// One row for both split functions. The rows are filled by position, so the order of the fields
// matters.
struct split_case {
    std::string text;
    std::string separators;
    int keep_empty;
    strings expected;
};

// Each character of the separator text cuts on its own, so ",;" cuts at either one, and an empty
// separator text leaves the input whole. With the flag, a separator at the end yields a last empty
// token: "a,,b," gives four.
TEST(StringUtil, SplitKeepsEmptyTokensOnlyWithTheFlag) {
    std::vector<split_case> const cases = {
        {"a,,b,", ",", 0, {"a", "b"}},
        {"a,,b,", ",", 1, {"a", "", "b", ""}},
        {",a", ",", 1, {"", "a"}},
        {"a;b,c", ",;", 0, {"a", "b", "c"}},
        {"", ",", 0, {}},
        {"abc", "", 0, {"abc"}},
        {"a,b", ",", 2, {"a", "b"}},  // only bit 0 counts
    };
    for (auto const& c : cases) {
        EXPECT_EQ(util::split(c.text, c.separators, c.keep_empty), c.expected)
            << c.text << " flag " << c.keep_empty;
        EXPECT_EQ(util::split_view(c.text, c.separators, c.keep_empty), c.expected) << c.text;
    }
}

// CR and LF are two separate cuts, so a CRLF pair has an empty token between them. The flag value
// 0 drops it, while 1 keeps it and also keeps real blank lines.
TEST(StringUtil, SplitLinesCutsAtEitherLineEnd) {
    EXPECT_EQ(util::split_lines("a\r\nb\nc", 0), (strings{"a", "b", "c"}));
    EXPECT_EQ(util::split_lines("a\r\nb", 1), (strings{"a", "", "b"}));
    EXPECT_EQ(util::split_lines_view("a\r\n\r\nb\n"), (strings{"a", "b"}));
}

TEST(StringUtil, SplitU32KeepsEmptyTokensOnlyWithTheFlag) {
    EXPECT_EQ(util::split_u32(U"a  b", U" ", 1), (u32strings{U"a", U"", U"b"}));
    EXPECT_EQ(util::split_u32(U"a  b", U" ", 0), (u32strings{U"a", U"b"}));
    EXPECT_EQ(util::split_u32(U"日,本;語", U",;", 0), (u32strings{U"日", U"本", U"語"}));
    // With the flag, an empty text still counts as one empty token.
    EXPECT_EQ(util::split_u32(U"", U" ", 1), (u32strings{U""}));
}

// A parser needs at least one digit to succeed, but text after the number does not make it fail.
// The unsigned result is held to 32 bits even where unsigned long is wider, so 4294967295 passes
// and the next value does not.
TEST(StringUtil, NumberParsersGiveNothingForBadText) {
    EXPECT_EQ(util::stoul_opt("4294967295"), 4294967295u);
    EXPECT_EQ(util::stoul_opt("4294967296"), std::nullopt);  // needs 33 bits
    EXPECT_EQ(util::stoul_opt(""), std::nullopt);
    EXPECT_EQ(util::stoul_opt("12a"), 12u);  // the conversion stops at the first non-digit
    EXPECT_EQ(util::stoul_opt("x1"), std::nullopt);
    // Too large even for 64 bits, so here the conversion itself is out of range.
    EXPECT_EQ(util::stoul_opt("99999999999999999999999"), std::nullopt);
    EXPECT_EQ(util::stof_opt("2.5e1"), 25.0f);
    EXPECT_EQ(util::stof_opt(""), std::nullopt);
    EXPECT_EQ(util::stof_opt("abc"), std::nullopt);
    EXPECT_EQ(util::stof_opt("1e60"), std::nullopt);  // out of float range
    // The text that was too large for a float fits a double.
    EXPECT_EQ(util::stod_opt("1e60"), 1e60);
    EXPECT_EQ(util::stod_opt("-"), std::nullopt);
}

// One bad item empties the whole list instead of keeping the items before it. A caller therefore
// cannot tell bad text from empty text by the result.
TEST(StringUtil, ListParsersFailAsAWhole) {
    EXPECT_EQ(util::parse_floats(" 1  2.5 -3 "), (std::vector<float>{1.0f, 2.5f, -3.0f}));
    EXPECT_TRUE(util::parse_floats("1 2 x 4").empty());
    EXPECT_EQ(util::split_uints("7 8 9"), (std::vector<std::uint32_t>{7, 8, 9}));
    EXPECT_TRUE(util::split_uints("7 8 4294967296").empty());
    EXPECT_TRUE(util::parse_floats("").empty());
}

// The set goes beyond blanks and line ends to \a, \b, \f and \v. Whitespace between other
// characters stays, and a text made of nothing else becomes empty.
TEST(StringUtil, TrimRemovesTheWhitespaceSetAtBothEnds) {
    EXPECT_EQ(util::trim_whitespace("\t a b \n"), "a b");
    EXPECT_EQ(util::trim_whitespace(" \r\n"), "");
    EXPECT_EQ(util::trim_whitespace("\a\b\f\v x \v"), "x");
    EXPECT_EQ(util::trim_whitespace(""), "");
}

TEST(StringUtil, CleaningHelpers) {
    // Only a closed pair is removed: an opening parenthesis that is never closed stays with its
    // text, as does a closing one that comes first.
    EXPECT_EQ(util::remove_parenthesized("a(b)c(d"), "ac(d");
    EXPECT_EQ(util::remove_parenthesized("(x)y(z)"), "y");
    EXPECT_EQ(util::remove_parenthesized("a)b(c"), "a)b(c");
    // Only ASCII letters change; the bytes of Ä pass through as they are.
    EXPECT_EQ(util::to_lower_inplace("AbC-Ä1"), "abc-Ä1");
    // Besides turning the slashes, this lowers the case, so two spellings of a path compare equal.
    EXPECT_EQ(util::path_to_forward_slashes("C:\\Maps\\Alp.PNG"), "c:/maps/alp.png");
    EXPECT_EQ(util::basename("dir/sub/file.png"), "file.png");
    EXPECT_EQ(util::basename("file.png"), "file.png");
    EXPECT_EQ(util::basename("dir/"), "");
    EXPECT_EQ(util::capitalize_words("hELLO wORLD"), "Hello World");
    EXPECT_EQ(util::capitalize_words(""), "");

    std::string text = "s.n.o.w.";
    util::erase_char(text, '.');
    EXPECT_EQ(text, "snow");

    std::u32string display = U"abc";
    util::u32_erase_front(display, 2);
    EXPECT_EQ(display, U"c");
    // Erasing more characters than are left empties the text instead of failing.
    util::u32_erase_front(display, 5);
    EXPECT_EQ(display, U"");
}

TEST(StringUtil, IcontainsIgnoresAsciiCase) {
    EXPECT_TRUE(util::icontains("Snowboard", "BOARD"));
    EXPECT_TRUE(util::icontains("Snowboard", "snow"));
    EXPECT_FALSE(util::icontains("Snowboard", "boards"));
    // An empty text does not contain even the empty needle, although a non-empty text does.
    EXPECT_FALSE(util::icontains("", ""));
    EXPECT_TRUE(util::icontains("x", ""));
    EXPECT_FALSE(util::icontains("", "x"));
}

TEST(StringUtil, SortUniqueAndJoin) {
    // The two "b" are not neighbours, so duplicates can only be found after sorting. The order is
    // by character code, which puts "B" before "a".
    strings names = {"b", "a", "b", "B", "a"};
    util::sort_unique_strings(names);
    EXPECT_EQ(names, (strings{"B", "a", "b"}));
    EXPECT_EQ(util::JoinStrings({"ski", "", "pass", "/x"}), "skipass/x");
    EXPECT_EQ(util::JoinStrings({}), "");
}

// Text in parentheses is dropped, letters are lowered and underscores at the ends go. The marker
// _linebreak_ shrinks to one underscore, but CR and LF each become their own, hence the two in
// "slope__one".
TEST(StringUtil, NameToIdentifier) {
    EXPECT_EQ(util::name_to_identifier("Big Jump_linebreak_Area (Hard)"), "big_jump_area");
    EXPECT_EQ(util::name_to_identifier(" \tSlope\r\nOne "), "slope__one");
    EXPECT_EQ(util::name_to_identifier("___"), "");
    EXPECT_EQ(util::name_to_identifier("(all)"), "");
}

// One row of arguments and the text they should give, filled by position.
struct format_case {
    int width;
    unsigned decimals;
    char separator;
    float value;
    std::string expected;
};

// The width covers the part before the separator: with width 5, "3" gets four blanks and ",14"
// follows on top. Without decimals the value is rounded, with decimals the surplus digits are cut,
// so 2.5 gives "3" but 2.96 with one decimal gives "2.9".
TEST(StringUtil, FormatNumberPadsAndCutsDecimals) {
    std::vector<format_case> const cases = {
        {5, 2, ',', 3.14159f, "    3,14"},
        {0, 1, '.', 2.96f, "2.9"},  // cut, not rounded
        {0, 0, '.', 2.5f, "3"},     // halves away from zero
        {0, 0, '.', -2.5f, "-3"},
        {0, 0, '.', -0.4f, "0"},  // rounds to -0, printed as 0
        {0, 2, '.', -0.0f, "0.00"},
        {2, 0, '.', 1234.0f, "1234"},  // a width not above the length adds nothing
        {-3, 0, '.', 7.0f, "7"},
        {0, 8, ':', 1.5f, "1:50000000"},  // more decimals than printed: padded with 0
        {4, 0, '.', -12.0f, " -12"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(util::format_number(c.width, c.decimals, c.separator, c.value), c.expected)
            << c.value << " width " << c.width << " decimals " << c.decimals;
    EXPECT_EQ(util::to_u32string_number(5, 2, ',', 3.14159f), U"    3,14");
}

// The buffer only grows, so after a shorter number it still holds old characters past the result.
// Callers have to use the returned view, not the buffer, and must not keep that view across a
// later call, which may reallocate.
TEST(StringUtil, FormatNumberPaddedReusesTheBuffer) {
    std::u32string buffer;
    EXPECT_EQ(util::format_number_padded(4, buffer, 12.4f), U"  12");
    EXPECT_EQ(buffer.size(), 4u);
    char32_t const* const storage = buffer.data();

    std::u32string_view const shorter = util::format_number_padded(0, buffer, 7.0f);
    EXPECT_EQ(shorter, U"7");
    EXPECT_EQ(shorter.data(), storage);  // written in place
    EXPECT_EQ(buffer.size(), 4u);        // never shrinks

    EXPECT_EQ(util::format_number_padded(0, buffer, 123456.0f), U"123456");
    EXPECT_EQ(buffer.size(), 6u);
}

TEST(StringUtil, WideningConversions) {
    EXPECT_EQ(util::to_u32string("Ab 1"), U"Ab 1");
    // Each byte is read as signed: a UTF-8 byte becomes a meaningless negative code unit, not a letter.
    EXPECT_EQ(util::to_u32string("\xc3")[0], static_cast<char32_t>(-61));
    EXPECT_EQ(util::to_u32string_float(1.5f), U"1.500000");
    EXPECT_EQ(util::to_u32string_u64(std::numeric_limits<std::uint64_t>::max()), U"18446744073709551615");
    EXPECT_EQ(util::to_u32string_i64(-42), U"-42");
    // Short numbers are padded to three characters; longer ones are left as they are.
    EXPECT_EQ(util::u64_to_text(7), "  7");
    EXPECT_EQ(util::u64_to_text(1234), "1234");
}

// One input with its limits and the lines it should break into. The flag turns wrapping at the
// width on or off; line feeds break in both cases.
struct wrap_case {
    std::u32string text;
    int width;
    int wrap;
    u32strings expected;
};

// A line has to stay shorter than the width: "aaa bbb" has 7 characters, so it fits at width 8 but
// is split at width 7. A word that is too long is never cut, it just gets a line of its own.
TEST(StringUtil, WordWrapBreaksBeforeALineReachesTheWidth) {
    std::vector<wrap_case> const cases = {
        {U"aaa bbb ccc", 8, 1, {U"aaa bbb", U"ccc"}},
        {U"aaa bbb ccc", 7, 1, {U"aaa", U"bbb", U"ccc"}},
        {U"aaa   bbb", 20, 1, {U"aaa bbb"}},                    // runs of blanks count as one
        {U"aaa bbb ccc", 3, 0, {U"aaa bbb ccc"}},               // no wrap flag: only LF breaks
        {U"a\n\nb", 10, 0, {U"a", U"", U"b"}},                  // inner empty lines stay
        {U"a\n\n", 10, 0, {U"a"}},                              // trailing ones go
        {U"abcdefghij xy", 5, 1, {U"", U"abcdefghij", U"xy"}},  // a long first word leaves an empty line
        {U"", 10, 1, {}},
        {U"\t x \t\n", 10, 1, {U"x"}},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(util::word_wrap_u32(c.text, c.width, c.wrap, false), c.expected)
            << c.width << " " << c.wrap;
        // The byte version follows the same rules.
        std::string const bytes(c.text.begin(), c.text.end());
        // Narrowing each code unit to a char keeps the text intact only because the rows hold
        // nothing but ASCII.
        strings expected_bytes;
        for (auto const& line : c.expected)
            expected_bytes.emplace_back(line.begin(), line.end());
        EXPECT_EQ(util::word_wrap(bytes, c.width, c.wrap), expected_bytes) << bytes;
    }
}

// At width 4 a line holds three characters, so the eight of the sentence fall into 3, 3 and 2.
TEST(StringUtil, PerCharacterWrapBreaksJapaneseBetweenAnyCharacters) {
    EXPECT_EQ(util::word_wrap_u32(U"日本語のテキスト", 4, 1, true),
              (u32strings{U"日本語", U"のテキ", U"スト"}));
    // Latin letters right after a wide character join its word, which then gets a blank after it.
    EXPECT_EQ(util::word_wrap_u32(U"日ab 本", 20, 1, true), (u32strings{U"日ab 本"}));
    // A wide character after Latin letters starts a new word, so a blank appears that the input
    // did not have.
    EXPECT_EQ(util::word_wrap_u32(U"ab日", 20, 1, true), (u32strings{U"ab 日"}));
    // Without the flag the sentence is one word.
    EXPECT_EQ(util::word_wrap_u32(U"日本語のテキスト", 4, 1, false), (u32strings{U"", U"日本語のテキスト"}));
}

TEST(StringUtil, WordWrapJoinPutsOneLineFeedBetweenLines) {
    EXPECT_EQ(util::word_wrap_join_u32(U"aaa bbb ccc", 7, false), U"aaa\nbbb\nccc");
    EXPECT_EQ(util::word_wrap_join_u32(U"日本語のテキスト", 4, true), U"日本語\nのテキ\nスト");
    EXPECT_EQ(util::word_wrap_join_u32(U"", 7, false), U"");
}

// Leading blanks are skipped and reading stops at the first character that is no digit, so " -7/3"
// gives -7. A result of 0 may mean a failure or a real zero.
TEST(StringUtil, StoiOrZeroGivesZeroForAnyFailure) {
    EXPECT_EQ(util::stoi_or_zero("42"), 42);
    EXPECT_EQ(util::stoi_or_zero(" -7/3"), -7);
    EXPECT_EQ(util::stoi_or_zero(""), 0);
    EXPECT_EQ(util::stoi_or_zero("x1"), 0);
    EXPECT_EQ(util::stoi_or_zero("99999999999"), 0);  // out of range
}

TEST(StringUtil, ReplaceAllCopyReplacesFromTheLeftWithoutOverlap) {
    EXPECT_EQ(util::ReplaceAllCopy("1//2", "//", "/-1/"), "1/-1/2");
    // Replaced text is not searched again, otherwise the two new "a" would collapse into one.
    EXPECT_EQ(util::ReplaceAllCopy("aaaa", "aa", "a"), "aa");
    // The match is taken from the left, so the odd character is left over at the end.
    EXPECT_EQ(util::ReplaceAllCopy("aaa", "aa", "b"), "ba");
    // An empty pattern would match at every position; it has to leave the text alone.
    EXPECT_EQ(util::ReplaceAllCopy("abc", "", "x"), "abc");
    EXPECT_EQ(util::ReplaceAllCopy("", "a", "b"), "");
}

TEST(StringUtil, SecondsSinceStartCountsFromTheFirstCall) {
    double const first = util::seconds_since_start();
    EXPECT_GE(first, 0.0);
    // sleep_for waits at least the given time, which makes 0.002 a lower bound and not an
    // estimate.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    double const later = util::seconds_since_start();
    EXPECT_GE(later - first, 0.002);
    // Whole microseconds.
    EXPECT_DOUBLE_EQ(std::round(later * 1e6), later * 1e6);
}

}  // namespace
