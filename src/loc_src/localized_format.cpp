#include "loc_src/localized_format.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <iterator>

#include "loc_src/localizator.h"
#include "util_src/string_util.h"

namespace ns_loc {

namespace {

// Inline capacities in UTF-32 units; a longer result grows the buffer on the heap.
constexpr std::size_t short_buffer_units = fixed_text_t::capacity;
constexpr std::size_t long_buffer_units = 500;

// The largest number a replacement field may spell (width, precision or argument index). Templates
// come from the dictionary file: fmt pads one character at a time, so "{:>999999999}" would take
// seconds and gigabytes. The game's texts need no padding at all; 256 leaves room for a hand-made
// layout and bounds a field's output.
constexpr std::uint64_t max_field_number = 256;

// Whether every replacement field of `format` spells only numbers up to `max_field_number`. Looks at
// each run of ASCII digits between a field's braces, which covers the argument index, the width and
// the precision whatever order fmt reads them in; "{{" and "}}" are literal braces.
bool fields_within_bounds(std::u32string_view format) {
    int depth = 0;
    std::uint64_t number = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        char32_t const c = format[i];
        if (depth == 0 && (c == U'{' || c == U'}') && i + 1 < format.size() && format[i + 1] == c) {
            ++i;
            continue;
        }
        if (c == U'{') {
            ++depth;
        } else if (c == U'}') {
            depth = std::max(depth - 1, 0);
        }
        if (depth > 0 && c >= U'0' && c <= U'9') {
            number = std::min<std::uint64_t>(number * 10 + (c - U'0'), max_field_number + 1);
            if (number > max_field_number)
                return false;
        } else {
            number = 0;
        }
    }
    return true;
}

template <std::size_t InlineUnits, typename... Args>
void format_into(fmt::basic_memory_buffer<char32_t, InlineUnits>& buffer, std::u32string_view format,
                 Args const&... args) {
    if (!fields_within_bounds(format))
        throw fmt::format_error("format field asks for more than 256 characters");
    fmt::vformat_to(std::back_inserter(buffer),
                    fmt::basic_string_view<char32_t>(format.data(), format.size()),
                    fmt::make_format_args<fmt::buffer_context<char32_t>>(args...));
}

template <typename... Args>
fixed_text_t format_fixed(std::u32string_view format, Args const&... args) {
    fmt::basic_memory_buffer<char32_t, short_buffer_units> buffer;
    format_into(buffer, format, args...);
    // Longer results are cut rather than refused: the callers' texts stay well below the capacity, and
    // a clipped line on screen is better than a failure in the middle of a frame.
    std::size_t const count = std::min(buffer.size(), fixed_text_t::capacity);
    fixed_text_t out;
    out.count = count;
    std::copy_n(buffer.data(), count, out.units);
    out.units[count] = U'\0';
    return out;
}

template <typename... Args>
std::u32string format_long(std::u32string_view format, Args const&... args) {
    fmt::basic_memory_buffer<char32_t, long_buffer_units> buffer;
    format_into(buffer, format, args...);
    return std::u32string(buffer.data(), buffer.size());
}

// The key's translation in the current language. A translation whose fields ask for more than the
// bound is not used: the key is shown instead, as for a key the dictionary lacks. `key_text` holds the
// key's UTF-32 spelling in that case (the common path neither converts nor allocates).
std::u32string_view current_template(Localizator& loc, std::string_view key, std::u32string& key_text) {
    std::u32string_view const translation =
        loc.translate(loc.language_id_.load(std::memory_order_relaxed), key);
    if (fields_within_bounds(translation))
        return translation;
    key_text = util::to_u32string(key);
    return key_text;
}

}  // namespace

fixed_text_t format_u32_with_string(Localizator& loc, std::string_view key, std::u32string const& arg) {
    std::u32string key_text;
    return format_fixed(current_template(loc, key, key_text), std::u32string_view(arg));
}

fixed_text_t format_u32_with_u32_2(Localizator& loc, std::string_view key, std::u32string_view arg) {
    std::u32string key_text;
    return format_fixed(current_template(loc, key, key_text), arg);
}

fixed_text_t format_u32_with_two(Localizator& loc, std::string_view key, std::u32string const& arg0,
                                 std::u32string const& arg1) {
    std::u32string key_text;
    return format_fixed(current_template(loc, key, key_text), std::u32string_view(arg0),
                        std::u32string_view(arg1));
}

std::u32string format_u32_with_string2(Localizator& loc, std::string_view key, std::u32string const& arg) {
    std::u32string key_text;
    return format_long(current_template(loc, key, key_text), std::u32string_view(arg));
}

std::u32string format_u32_with_u32(Localizator& loc, std::string_view key, std::u32string_view arg) {
    std::u32string key_text;
    return format_long(current_template(loc, key, key_text), arg);
}

std::u32string format_u32_preformatted(std::u32string_view format, std::u32string_view arg0,
                                       std::u32string_view arg1) {
    return format_long(format, arg0, arg1);
}

}  // namespace ns_loc
