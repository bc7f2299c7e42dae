/*
 * Keeps mesh buffers in a vector parallel to a sorted vector of names, so a binary search over the
 * names yields the buffer's index.
 */
#include "gfx_src/mesh_map.h"

#include <iterator>

#include "gl_src/sorted_names.h"
#include "util_src/exception.h"

namespace gfx {

// A later insertion or Replace can move the buffers, so the returned reference must not be kept
// across either.
MultiObjVBO& MeshMap::GetOrInsert(std::string_view name) {
    auto const [index, found] = gl::BinarySearchByName(names_, name);
    if (found)
        return buffers_[index];
    std::size_t const at = gl::lower_bound_by_name(names_, name);
    names_.insert(names_.begin() + static_cast<std::ptrdiff_t>(at), std::string(name));
    return *buffers_.insert(buffers_.begin() + static_cast<std::ptrdiff_t>(at), MultiObjVBO());
}

void MeshMap::Replace(std::vector<std::string> names, std::vector<MultiObjVBO> buffers) {
    KESTEL_ASSERT(names.size() == buffers.size());
    // The strict comparison also rejects duplicates; the binary search in GetOrInsert depends on
    // this order.
    for (std::size_t i = 1; i < names.size(); ++i)
        KESTEL_ASSERT_MSG(names[i - 1] < names[i], "names not ascending at " << names[i]);
    names_ = std::move(names);
    buffers_ = std::move(buffers);
}

}  // namespace gfx
