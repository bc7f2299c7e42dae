#pragma once
// Translated texts with "{}" placeholders filled in, as UTF-32.
//
//   ns_loc::fixed_text_t line = ns_loc::format_u32_with_two(loc, "Longest jump on {}: {}m", name, metres);
//   draw(line.view());
//
// Each operation translates the key into the Localizator's current language and formats the
// translation with fmt's runtime formatter, arguments in order. A template whose placeholders do not
// fit its arguments throws fmt's format error, which reaches the caller. Translations come from a
// file, so a field may spell no number (width, precision, argument index) above 256: a translation
// that does is not used and the key is its own template, as for a missing key; a template given
// directly, or a key, that does throws fmt's format error. The short forms return a
// `fixed_text_t` and format into an inline buffer, so per-frame HUD texts allocate nothing; the long
// forms return a `std::u32string`. Each pair of operations that differ only in the spelling of the
// argument type behave identically.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ns_loc {

class Localizator;

// Display text of at most 81 characters, held without allocation. `count` never includes the
// terminating zero written after the text.
struct fixed_text_t {
    static constexpr std::size_t capacity = 81;

    std::uint64_t count = 0;
    char32_t units[capacity + 1] = {};

    std::u32string_view view() const { return {units, static_cast<std::size_t>(count)}; }
};

// One argument. A formatted text longer than 81 characters is cut to its first 81.
fixed_text_t format_u32_with_string(Localizator& loc, std::string_view key, std::u32string const& arg);
fixed_text_t format_u32_with_u32_2(Localizator& loc, std::string_view key, std::u32string_view arg);
// Two arguments, cut like the one-argument form.
fixed_text_t format_u32_with_two(Localizator& loc, std::string_view key, std::u32string const& arg0,
                                 std::u32string const& arg1);

// One argument, any length.
std::u32string format_u32_with_string2(Localizator& loc, std::string_view key, std::u32string const& arg);
std::u32string format_u32_with_u32(Localizator& loc, std::string_view key, std::u32string_view arg);
// A template given as display text, not looked up; two arguments, any length.
std::u32string format_u32_preformatted(std::u32string_view format, std::u32string_view arg0,
                                       std::u32string_view arg1);

}  // namespace ns_loc
