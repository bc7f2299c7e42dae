#include "gfx_src/texture_pool.h"

#include <utility>

namespace gfx {

bool SortedNames::Contains(std::span<std::string const> names, std::string_view name) {
    return gl::BinarySearchByName(names, name).found;
}

bool TexturePool::Contains(std::span<std::string const> names, std::string_view name) {
    return SortedNames::Contains(names, name);
}

void TexturePool::InsertOrAssign(TexturePool& pool, std::string_view name, gl::GLTextureHolder& texture) {
    Erase(pool, name);
    gl::GLTextureHolder owned;
    owned.swap(texture);  // the caller keeps the fresh, empty holder
    std::size_t const at = gl::lower_bound_by_name(pool.names_, name);
    pool.names_.insert(pool.names_.begin() + static_cast<std::ptrdiff_t>(at), std::string(name));
    pool.textures_.insert(pool.textures_.begin() + static_cast<std::ptrdiff_t>(at), std::move(owned));
}

void TexturePool::Erase(TexturePool& pool, std::string_view name) {
    auto const [index, found] = gl::BinarySearchByName(pool.names_, name);
    if (!found) return;
    auto const at = static_cast<std::ptrdiff_t>(index);
    pool.names_.erase(pool.names_.begin() + at);
    // Holders move by swapping, so the erased texture travels to the back and is released when the
    // last holder is destroyed.
    pool.textures_.erase(pool.textures_.begin() + at);
}

}  // namespace gfx
