#include "loc_src/localized_format.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <iterator>

#include "loc_src/localizator.h"

namespace ns_loc {

namespace {

// Inline capacities in UTF-32 units; a longer result grows the buffer on the heap.
constexpr std::size_t short_buffer_units = fixed_text_t::capacity;
constexpr std::size_t long_buffer_units = 500;

template <std::size_t InlineUnits, typename... Args>
void format_into(fmt::basic_memory_buffer<char32_t, InlineUnits>& buffer, std::u32string_view format,
                 Args const&... args) {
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

std::u32string_view current_template(Localizator& loc, std::string_view key) {
    return loc.translate(loc.language_id_.load(std::memory_order_relaxed), key);
}

}  // namespace

fixed_text_t format_u32_with_string(Localizator& loc, std::string_view key, std::u32string const& arg) {
    return format_fixed(current_template(loc, key), std::u32string_view(arg));
}

fixed_text_t format_u32_with_u32_2(Localizator& loc, std::string_view key, std::u32string_view arg) {
    return format_fixed(current_template(loc, key), arg);
}

fixed_text_t format_u32_with_two(Localizator& loc, std::string_view key, std::u32string const& arg0,
                                 std::u32string const& arg1) {
    return format_fixed(current_template(loc, key), std::u32string_view(arg0), std::u32string_view(arg1));
}

std::u32string format_u32_with_string2(Localizator& loc, std::string_view key, std::u32string const& arg) {
    return format_long(current_template(loc, key), std::u32string_view(arg));
}

std::u32string format_u32_with_u32(Localizator& loc, std::string_view key, std::u32string_view arg) {
    return format_long(current_template(loc, key), arg);
}

std::u32string format_u32_preformatted(std::u32string_view format, std::u32string_view arg0,
                                       std::u32string_view arg1) {
    return format_long(format, arg0, arg1);
}

}  // namespace ns_loc
