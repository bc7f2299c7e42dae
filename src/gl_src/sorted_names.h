#pragma once
// Sorted name stores: a vector of names in ascending byte-wise order without duplicates beside a
// parallel vector of values, the name at index i owning the value at index i. The texture pool,
// the mesh map and the material tables all have this shape and share this search. Lookups are
// binary searches over contiguous names: no hashing, no node allocation.
//
//   auto const [index, found] = gl::BinarySearchByName(pool.names(), "snowflake0_r");
//   if (found) pool.textures()[index].bind(sampling);

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace gl {

struct name_search_t {
    std::size_t index = 0;  // where the name is, or 0 when it is absent
    bool found = false;
};

// Byte-wise order: bytes compare as unsigned values, a proper prefix sorts first.
bool name_less(std::string_view a, std::string_view b);

// The position of `name` among the ascending `names`. When the name is absent the index is 0, not
// the insertion point (callers that insert find that themselves), so a caller that ignores `found`
// gets the first entry.
name_search_t BinarySearchByName(std::span<std::string const> names, std::string_view name);

// The lower-bound position of `name`: where it is, or where it would be inserted.
std::size_t lower_bound_by_name(std::span<std::string const> names, std::string_view name);

}  // namespace gl
