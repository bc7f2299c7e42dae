#include "gfx_src/mesh_map.h"

#include <iterator>

#include "gl_src/sorted_names.h"

namespace gfx {

MultiObjVBO& MeshMap::GetOrInsert(std::string_view name) {
    auto const [index, found] = gl::BinarySearchByName(names_, name);
    if (found)
        return buffers_[index];
    std::size_t const at = gl::lower_bound_by_name(names_, name);
    names_.insert(names_.begin() + static_cast<std::ptrdiff_t>(at), std::string(name));
    return *buffers_.insert(buffers_.begin() + static_cast<std::ptrdiff_t>(at), MultiObjVBO());
}

}  // namespace gfx
