#pragma once
// Text helpers used across the program: cutting, parsing, cleaning, number printing and word wrap.
//
// Two kinds of text: byte strings (`std::string`: file contents, keys, paths; ASCII in practice) and
// display texts (`std::u32string`, one UTF-32 code unit per character, drawn by the font code).
// Nothing here decodes UTF-8: byte text becomes display text one byte per code unit, and word wrap
// counts characters, not pixels. Bad input gives empty optionals or empty vectors, never an
// exception of our own. All text helpers are pure functions and safe on any thread.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace util {

// The whitespace set of every trim: blank, BEL, BS, FF, LF, CR, TAB, VT.
inline constexpr std::string_view whitespace_chars = " \a\b\f\n\r\t\v";

// Splitting and parsing.

// Cuts `text` at every character of `separators`. Empty tokens (between adjacent separators, or at a
// leading or trailing one) are kept only when bit 0 of `keep_empty` is set: "a,,b," at "," gives
// {a, b}, or {a, "", b, ""} with the flag.
std::vector<std::string> split(std::string const& text, std::string const& separators, int keep_empty = 0);
std::vector<std::string> split_view(std::string_view text, std::string_view separators, int keep_empty = 0);
// `split` at LF and CR (either one).
std::vector<std::string> split_lines(std::string const& text, int keep_empty = 0);
// `split` at LF and CR, empty lines dropped.
std::vector<std::string> split_lines_view(std::string_view text);
// The UTF-32 counterpart of `split`; "a  b" at blanks gives {a, "", b} with the flag, {a, b} without.
std::vector<std::u32string> split_u32(std::u32string_view text, std::u32string_view separators,
                                      int keep_empty = 0);

// Blank-separated floats; one token that does not parse makes the whole result empty.
std::vector<float> parse_floats(std::string const& text);
// Blank-separated unsigned 32-bit numbers; one bad token makes the whole result empty.
std::vector<std::uint32_t> split_uints(std::string const& text);

// The standard conversions without exceptions: none for an empty text or when the conversion throws.
// Like the standard ones they stop at the first character that does not fit ("12x" gives 12).
std::optional<float> stof_opt(std::string const& text);
std::optional<double> stod_opt(std::string const& text);
// Base 10; none also when the value needs more than 32 bits.
std::optional<std::uint32_t> stoul_opt(std::string const& text);
// The standard base-10 conversion to int; any failure (no digits, out of range) gives 0. OBJ face
// corners read their indices with it, so a part that does not convert becomes index 0.
int stoi_or_zero(std::string const& text);
// A copy of `text` with every occurrence of `pattern`, searched from the left and not overlapping,
// replaced by `replacement`. An empty pattern replaces nothing.
std::string ReplaceAllCopy(std::string_view text, std::string_view pattern, std::string_view replacement);

// Cleaning and case.

// Without leading and trailing characters of `whitespace_chars`.
std::string trim_whitespace(std::string text);
// Erases the first `count` characters (all of them when `count` is larger).
void u32_erase_front(std::u32string& text, std::size_t count);
// Erases each "(" with everything up to the first ")" after it: "a(b)c(d" gives "ac(d".
std::string remove_parenthesized(std::string text);
// ASCII upper-case letters to lower case; every other byte unchanged.
std::string to_lower_inplace(std::string text);
// Every "\" to "/", then lower-cased as by `to_lower_inplace`.
std::string path_to_forward_slashes(std::string path);
// The text after the last "/"; the whole path when it has none.
std::string basename(std::string_view path);
// Moves the characters other than `c` forward in order and returns the new end (the std::remove shape).
char* remove_char(char* first, char* last, char c);
// Erases every `c` from `text`.
void erase_char(std::string& text, char c);
// First character upper case; each later one upper case after a blank, lower case otherwise (ASCII).
std::string capitalize_words(std::string text);
// Case-insensitive (ASCII) substring test. An empty needle is found exactly in a non-empty text.
bool icontains(std::string_view text, std::string_view needle);
// Sorts byte-wise and leaves each text once.
void sort_unique_strings(std::vector<std::string>& texts);
// The views one after another, with nothing between them.
std::string JoinStrings(std::initializer_list<std::string_view> parts);
// The key form of a display name, for achievement and record tables:
// "Big Jump_linebreak_Area (Hard)" gives "big_jump_area".
std::string name_to_identifier(std::string name);

// Numbers as text.

// `value` with its integer part left-padded with blanks to `width` characters, then, when `decimals`
// is above 0, `separator` and exactly `decimals` digits. Decimals are cut, not rounded (3.14159, width
// 5, 2 decimals, ',' gives "    3,14"); with no decimals the value is rounded half away from zero.
// Negative zero prints as "0".
std::string format_number(int width, unsigned decimals, char separator, float value);
std::u32string to_u32string_number(int width, unsigned decimals, char separator, float value);
// `format_number(width, 0, '.', value)` written into the front of `buffer`, which grows to the text's
// length when shorter and never shrinks, so per-frame number texts stop allocating once it is large
// enough. The view points into `buffer` and is valid until `buffer` changes.
std::u32string_view format_number_padded(int width, std::u32string& buffer, float value);
// One code unit per byte, each byte read as a signed 8-bit value: only ASCII gives real characters.
std::u32string to_u32string(std::string_view bytes);
// The standard conversions (six decimals for the float), widened.
std::u32string to_u32string_float(float value);
std::u32string to_u32string_u64(std::uint64_t value);
std::u32string to_u32string_i64(std::int64_t value);
// Decimal, left-padded with blanks to at least three characters.
std::string u64_to_text(std::uint64_t value);

// Word wrap.
// Lines end at every LF of the text. With bit 0 of `wrap` set, a word also moves to a new line when the
// line (with its trailing blank) plus the word would reach `width` characters, so a line keeps at most
// width - 1 characters, except a single longer word, which gets a line of its own (leaving an empty
// line before it when it comes first). Runs of blanks count as one; lines are trimmed; empty lines at
// the end are dropped, inner ones kept.

std::vector<std::string> word_wrap(std::string_view text, int width, int wrap);
// `per_character` (Japanese text): every character above 255 is a word of its own and gets no blank
// after it, so a line may break between any two such characters. Latin letters directly after one
// join its word.
std::vector<std::u32string> word_wrap_u32(std::u32string_view text, int width, int wrap, bool per_character);
// `word_wrap_u32` with wrapping on, lines joined with one LF between them.
std::u32string word_wrap_join_u32(std::u32string_view text, int width, bool per_character);

// Process-wide clock.

// Seconds on the steady clock since the first call (which returns about 0), in whole microseconds.
// Any thread.
double seconds_since_start();

}  // namespace util
