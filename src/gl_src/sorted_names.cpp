/*
 * Defines one byte-wise order for names and searches lists sorted by it. A list sorted any other
 * way breaks both searches.
 */
#include "gl_src/sorted_names.h"

#include <algorithm>
#include <cstring>

namespace gl {

bool name_less(std::string_view a, std::string_view b) {
    // memcmp compares bytes as unsigned char, whatever the signedness of char.
    std::size_t const common = std::min(a.size(), b.size());
    int const c = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
    // "ab" and "abc" agree over two bytes, so the shorter comes first. Equal names give false, as
    // std::lower_bound needs.
    return c != 0 ? c < 0 : a.size() < b.size();
}

std::size_t lower_bound_by_name(std::span<std::string const> names, std::string_view name) {
    auto const at = std::lower_bound(names.begin(), names.end(), name,
                                     [](std::string const& entry, std::string_view n) { return name_less(entry, n); });
    return static_cast<std::size_t>(at - names.begin());
}

name_search_t BinarySearchByName(std::span<std::string const> names, std::string_view name) {
    std::size_t const at = lower_bound_by_name(names, name);
    // The size test comes first: a name beyond the last entry has no element to compare.
    if (at < names.size() && names[at] == name) return {.index = at, .found = true};
    return {};
}

}  // namespace gl
