/*
 * Cuts, parses, cleans, prints and wraps text. Byte strings are split by one Boost tokenizer
 * helper and UTF-32 text by a plain loop, and the number-list parsers split first and then convert
 * token by token. Both word wraps flatten their text into a list of words with line-break markers,
 * which one shared template turns into lines. Fixed-width number printing goes through
 * `format_number`, whose result is widened for display text. The functions keep no state between
 * calls, apart from the start time held by the clock at the end.
 */
#include "util_src/string_util.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include <boost/algorithm/string/replace.hpp>
#include <boost/tokenizer.hpp>

namespace util {
namespace {

// Must hold the same characters as `whitespace_chars`, or the byte and UTF-32 word wraps would
// trim their lines differently.
constexpr std::u32string_view whitespace_chars_u32 = U" \a\b\f\n\r\t\v";

// Compares ranges directly instead of calling std::tolower, so the result does not depend on the
// locale and bytes above 127, negative where char is signed, pass through unchanged.
constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Boost's char_separator keeps a leading, trailing or doubled separator as an empty token only in
// keep_empty_tokens mode, which is exactly the flag's meaning.
template <typename Iterator>
std::vector<std::string> tokenize(Iterator first, Iterator last, std::string const& separators,
                                  int keep_empty) {
    // The separators go in as a C string, so a zero byte among them would end the set.
    boost::char_separator<char> const separator(
        separators.c_str(), "", (keep_empty & 1) ? boost::keep_empty_tokens : boost::drop_empty_tokens);
    // The tokenizer holds iterators into the caller's text, not a copy; the return below copies
    // the tokens out while that text is still alive.
    boost::tokenizer<boost::char_separator<char>, Iterator, std::string> const tokens(first, last, separator);
    return {tokens.begin(), tokens.end()};
}

// Parses blank-separated tokens with `parse`; one token that gives none empties the result.
template <typename T, typename Parse>
std::vector<T> parse_all(std::string const& text, Parse parse) {
    std::vector<T> out;
    // Empty tokens are dropped here, so runs of blanks never reach `parse`. A text of blanks gives
    // an empty vector, just as a failed token does, and callers cannot tell the two apart.
    for (auto const& token : split(text, " ")) {
        std::optional<T> value = parse(token);
        if (!value)
            return {};
        out.push_back(*value);
    }
    return out;
}

template <typename Char>
std::basic_string<Char> widen(std::string_view text) {
    return std::basic_string<Char>(text.begin(), text.end());
}

// Trims characters of `set` from both ends (a text made only of them becomes empty).
template <typename String, typename View>
void trim_set(String& text, View set) {
    // The last kept character is looked up first: it settles the all-trimmed case, and its index
    // is valid only until the front is erased. Once it exists, the search from the front must also
    // find one.
    std::size_t const last = text.find_last_not_of(set.data(), String::npos, set.size());
    if (last == String::npos) {
        text.clear();
        return;
    }
    text.erase(last + 1);
    text.erase(0, text.find_first_not_of(set.data(), 0, set.size()));
}

// Word wrap, shared by the byte and the UTF-32 text. `words` holds the words of all source lines, each
// source line followed by a single-LF marker word.
template <typename String>
std::vector<String> wrap_words(std::vector<String> const& words, int width, int wrap, bool per_character) {
    using Char = typename String::value_type;
    std::vector<String> lines;
    if (words.empty())
        return lines;
    lines.reserve(4);
    // One line is open from here on, so `lines.back()` is valid for the first word.
    lines.emplace_back();
    for (String const& word : words) {
        bool const is_line_break = word.size() == 1 && word[0] == Char('\n');
        // The current line's length includes the blank after its last word.
        auto const line_length = static_cast<std::int64_t>(lines.back().size());
        // With width 12, "hello " (6) plus "world" (5) is 11 and stays on the line; with width 11
        // it breaks. The marker is tested as a one-character word, so a full line may break here
        // at the end of a source line; the `else` keeps that from opening two lines. A width of
        // zero or less breaks before each word.
        if ((wrap & 1) && line_length + static_cast<std::int64_t>(word.size()) >= width) {
            lines.emplace_back();
        } else if (is_line_break) {
            lines.emplace_back();
        }
        // The marker has done its work by opening a line and is not copied, so finished lines hold
        // no LF of their own.
        if (is_line_break)
            continue;
        lines.back() += word;
        bool const lone_wide_char = per_character && word.size() == 1 && static_cast<char32_t>(word[0]) > 255;
        if (!lone_wide_char)
            lines.back() += Char(' ');
    }
    // Removes the blank that was added after the last word of a line.
    for (String& line : lines) {
        if constexpr (std::is_same_v<Char, char>) {
            line = trim_whitespace(std::move(line));
        } else {
            trim_set(line, whitespace_chars_u32);
        }
    }
    // The marker after the last source line has opened one more line, which is dropped here along
    // with blank lines at the end of the text.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// Per-character words for Japanese text: a blank or TAB ends a word and is dropped; a character above
// 255 starts a word of its own; anything else joins the last word.
void append_character_words(std::u32string const& line, std::vector<std::u32string>& words) {
    // Starts with one empty token so that `back()` is valid. Blanks and wide characters may leave
    // empty tokens behind, which the last loop skips.
    std::vector<std::u32string> tokens(1);
    for (char32_t const c : line) {
        if (c == U' ' || c == U'\t') {
            tokens.emplace_back();
        } else if (c > 255 || c == U'\n') {
            tokens.emplace_back(1, c);
        } else {
            // After a wide character this extends that character's token: a wide character, "x", a
            // blank and "y" give two words, the wide character with "x" and then "y".
            tokens.back() += c;
        }
    }
    for (auto& token : tokens)
        if (!token.empty())
            words.push_back(std::move(token));
}

}  // namespace

std::vector<std::string> split(std::string const& text, std::string const& separators, int keep_empty) {
    return tokenize(text.begin(), text.end(), separators, keep_empty);
}

std::vector<std::string> split_view(std::string_view text, std::string_view separators, int keep_empty) {
    // A view need not end in a zero byte, so the separators are copied into a string that lives
    // until the call returns.
    return tokenize(text.begin(), text.end(), std::string(separators), keep_empty);
}

std::vector<std::string> split_lines(std::string const& text, int keep_empty) {
    // LF and CR are separate separators, so with the flag a CR LF pair yields an empty token:
    // "a\r\nb" gives {a, "", b}.
    return split(text, "\n\r", keep_empty);
}

std::vector<std::string> split_lines_view(std::string_view text) {
    return split_view(text, "\n\r", 0);
}

std::vector<std::u32string> split_u32(std::u32string_view text, std::u32string_view separators,
                                      int keep_empty) {
    // The open first token means an empty text gives one empty token with the flag and none
    // without it.
    std::vector<std::u32string> tokens(1);
    for (char32_t const c : text) {
        if (separators.find(c) != std::u32string_view::npos) {
            tokens.emplace_back();
        } else {
            tokens.back() += c;
        }
    }
    if (!(keep_empty & 1))
        std::erase_if(tokens, [](std::u32string const& t) { return t.empty(); });
    return tokens;
}

std::vector<float> parse_floats(std::string const& text) {
    // Only a blank separates: "1.5 2x" gives {1.5, 2}, while "1<TAB>2" is one token that converts
    // to 1.
    return parse_all<float>(text, stof_opt);
}

std::vector<std::uint32_t> split_uints(std::string const& text) {
    return parse_all<std::uint32_t>(text, stoul_opt);
}

// std::invalid_argument and std::out_of_range, the two failures of the conversions, are logic errors.
std::optional<float> stof_opt(std::string const& text) {
    if (text.empty())
        return std::nullopt;
    try {
        return std::stof(text);
    } catch (std::logic_error const&) {
        return std::nullopt;
    }
}

std::optional<double> stod_opt(std::string const& text) {
    if (text.empty())
        return std::nullopt;
    try {
        return std::stod(text);
    } catch (std::logic_error const&) {
        return std::nullopt;
    }
}

std::optional<std::uint32_t> stoul_opt(std::string const& text) {
    if (text.empty())
        return std::nullopt;
    try {
        unsigned long const value = std::stoul(text, nullptr, 10);
        // Where unsigned long has 64 bits, std::stoul accepts values above 32 bits, so they are
        // refused here; where it has 32 bits, std::stoul throws for them itself.
        if (value > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
        return static_cast<std::uint32_t>(value);
    } catch (std::logic_error const&) {
        return std::nullopt;
    }
}

// A caller cannot tell a failure from a real 0.
int stoi_or_zero(std::string const& text) {
    try {
        return std::stoi(text, nullptr, 10);
    } catch (...) {
        return 0;
    }
}

std::string ReplaceAllCopy(std::string_view text, std::string_view pattern, std::string_view replacement) {
    // An empty pattern would match at the same place forever, because `from` would not advance.
    if (pattern.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, from)) {
        out.append(text.substr(from, at - from)).append(replacement);
        // The search goes on behind the match in the source text, so inserted text is not searched
        // again and may contain the pattern. "aaa" with "aa" replaced by "b" gives "ba".
        from = at + pattern.size();
    }
    out.append(text.substr(from));
    return out;
}

std::string trim_whitespace(std::string text) {
    trim_set(text, whitespace_chars);
    return text;
}

void u32_erase_front(std::u32string& text, std::size_t count) {
    text.erase(0, std::min(count, text.size()));
}

std::string remove_parenthesized(std::string text) {
    for (;;) {
        std::size_t const open = text.find('(');
        if (open == std::string::npos)
            break;
        // Brackets are not paired by depth: "((a)b)" loses "((a)" and leaves "b)". Each round
        // erases at least two characters, so the loop ends.
        std::size_t const close = text.find(')', open);
        if (close == std::string::npos)
            break;
        text.erase(open, close - open + 1);
    }
    return text;
}

// Works on its own copy despite the name; the caller must use the returned string.
std::string to_lower_inplace(std::string text) {
    for (char& c : text)
        c = ascii_lower(c);
    return text;
}

std::string path_to_forward_slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return to_lower_inplace(std::move(path));
}

// Only "/" counts, so a path with backslashes comes back whole, and one that ends in "/" gives an
// empty text.
std::string basename(std::string_view path) {
    std::size_t const slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

char* remove_char(char* first, char* last, char c) {
    return std::remove(first, last, c);
}

void erase_char(std::string& text, char c) {
    char* const data = text.data();
    char* const end = remove_char(data, data + text.size(), c);
    // `remove_char` only moves characters and leaves leftovers behind the new end, which this cuts
    // off.
    text.resize(static_cast<std::size_t>(end - data));
}

std::string capitalize_words(std::string text) {
    // Reading the already converted previous character is harmless, since case conversion neither
    // makes nor removes blanks. Only a blank starts a word: "big JUMP-off" gives "Big Jump-off".
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = (i == 0 || text[i - 1] == ' ') ? ascii_upper(text[i]) : ascii_lower(text[i]);
    return text;
}

bool icontains(std::string_view text, std::string_view needle) {
    if (needle.empty())
        return !text.empty();
    auto const same = [](char a, char b) { return a == b || ascii_lower(a) == ascii_lower(b); };
    return std::search(text.begin(), text.end(), needle.begin(), needle.end(), same) != text.end();
}

void sort_unique_strings(std::vector<std::string>& texts) {
    std::sort(texts.begin(), texts.end());
    // std::unique drops only neighbouring duplicates, so it relies on the sort above.
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

std::string JoinStrings(std::initializer_list<std::string_view> parts) {
    std::size_t length = 0;
    for (auto const part : parts)
        length += part.size();
    std::string out;
    out.reserve(length);
    for (auto const part : parts)
        out += part;
    return out;
}

std::string name_to_identifier(std::string name) {
    // Runs before the lower-casing, so only the lower-case spelling of the mark is replaced.
    boost::algorithm::replace_all(name, "_linebreak_", "_");
    for (char& c : name)
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            c = '_';
    // "Big_Jump_Area_(Hard)" becomes "big_jump_area_" here, which is why the outer underscores are
    // stripped afterwards. Inner runs stay: "A (x) B" ends as "a__b".
    name = to_lower_inplace(remove_parenthesized(std::move(name)));
    name.erase(name.find_last_not_of('_') + 1);  // npos + 1 == 0: a name of only "_" becomes empty
    name.erase(0, name.find_first_not_of('_'));
    return name;
}

std::string format_number(int width, unsigned decimals, char separator, float value) {
    // Must come before printing, because the digits after the point are cut later: 2.7 would
    // otherwise print as 2.
    if (decimals == 0)
        value = std::round(value);  // halves away from zero
    // Comes after the rounding, which can itself produce a negative zero, as from -0.3.
    if (value == 0.0f)
        value = 0.0f;                                   // -0 prints as 0
    std::string const printed = std::to_string(value);  // fixed, six decimals
    std::size_t const dot = printed.find('.');
    std::string_view const whole = std::string_view(printed).substr(0, dot);

    std::string out;
    // The minus sign counts towards the width: -3.14159 with width 5, two decimals and ',' gives "
    // -3,14". A longer integer part is never cut, and a negative width means no padding.
    if (width > 0 && static_cast<std::size_t>(width) > whole.size())
        out.append(static_cast<std::size_t>(width) - whole.size(), ' ');
    out += whole;
    if (decimals > 0) {
        std::string_view const fraction =
            dot == std::string::npos ? std::string_view() : std::string_view(printed).substr(dot + 1);
        out += separator;
        out += fraction.substr(0, decimals);
        // Only six digits were printed, so a request for more is filled up: 0.5 with eight
        // decimals gives "500000" and then "00".
        if (fraction.size() < decimals)
            out.append(decimals - fraction.size(), '0');
    }
    return out;
}

std::u32string to_u32string_number(int width, unsigned decimals, char separator, float value) {
    return widen<char32_t>(format_number(width, decimals, separator, value));
}

std::u32string_view format_number_padded(int width, std::u32string& buffer, float value) {
    std::string const text = format_number(width, 0, '.', value);
    if (buffer.size() < text.size())
        buffer.resize(text.size());
    std::copy(text.begin(), text.end(), buffer.begin());
    // Use the view, not the buffer: after "120", printing 7 with width 0 leaves "720" in the
    // buffer, and only the view's length marks the end.
    return std::u32string_view(buffer.data(), text.size());
}

std::u32string to_u32string(std::string_view bytes) {
    std::u32string out(bytes.size(), U'\0');
    // The cast to signed char fixes the sign whatever the platform's char is: byte 0xE9 becomes
    // 0xFFFFFFE9 everywhere.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<char32_t>(static_cast<std::int32_t>(static_cast<signed char>(bytes[i])));
    return out;
}

std::u32string to_u32string_float(float value) {
    return widen<char32_t>(std::to_string(value));
}
std::u32string to_u32string_u64(std::uint64_t value) {
    return widen<char32_t>(std::to_string(value));
}
std::u32string to_u32string_i64(std::int64_t value) {
    return widen<char32_t>(std::to_string(value));
}

std::string u64_to_text(std::uint64_t value) {
    std::string text = std::to_string(value);
    if (text.size() < 3)
        text.insert(0, 3 - text.size(), ' ');
    return text;
}

std::vector<std::string> word_wrap(std::string_view text, int width, int wrap) {
    std::vector<std::string> words;
    // Empty lines are kept so that each still gives a marker, and thus a blank line in the result.
    // A CR before the LF stays on its word, counts towards the width and goes with the trim.
    for (auto const& line : split_view(text, "\n", 1)) {
        for (auto& word : split(line, " "))
            words.push_back(std::move(word));
        words.emplace_back("\n");
    }
    return wrap_words(words, width, wrap, false);
}

std::vector<std::u32string> word_wrap_u32(std::u32string_view text, int width, int wrap, bool per_character) {
    std::vector<std::u32string> words;
    for (auto const& line : split_u32(text, U"\n", 1)) {
        if (per_character) {
            append_character_words(line, words);
        } else {
            for (auto& word : split_u32(line, U" "))
                words.push_back(std::move(word));
        }
        words.emplace_back(U"\n");
    }
    return wrap_words(words, width, wrap, per_character);
}

std::u32string word_wrap_join_u32(std::u32string_view text, int width, bool per_character) {
    std::vector<std::u32string> const lines = word_wrap_u32(text, width, 1, per_character);
    // One LF between each two lines; the test for no lines keeps the unsigned subtraction from
    // wrapping to a huge reserve.
    std::size_t length = lines.empty() ? 0 : lines.size() - 1;
    for (auto const& line : lines)
        length += line.size();
    std::u32string out;
    out.reserve(length);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += U'\n';
        out += lines[i];
    }
    return out;
}

double seconds_since_start() {
    using clock = std::chrono::steady_clock;
    // Set once, by the first caller, even when several threads arrive together. It is initialized
    // before the second clock reading below, so the difference is not negative.
    static clock::time_point const start = clock::now();
    auto const elapsed = std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - start);
    return static_cast<double>(elapsed.count()) / 1'000'000.0;
}

}  // namespace util
