#pragma once
// The game's textures by name: a sorted name store (gl_src/sorted_names.h) whose values are the
// texture holders. The loading sequence fills it, renderers and menu pages add their own textures
// while they load their GL data, and every draw finds its textures in it by name.
//
//   gfx::TexturePool pool;
//   gl::GLTextureHolder tex = load_texture("snowflake0_r");
//   gfx::TexturePool::InsertOrAssign(pool, "snowflake0_r", tex);   // tex is left empty
//   auto const [index, found] = gl::BinarySearchByName(pool.names(), "snowflake0_r");
//   if (found) pool.textures()[index].bind(sampling);
//
// GL thread only: replacing or erasing an entry releases its texture (deferred GL deletion).

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gl_src/gl_texture_holder.h"
#include "gl_src/sorted_names.h"

namespace gfx {

namespace SortedNames {
// Whether the ascending `names` hold exactly `name`.
bool Contains(std::span<std::string const> names, std::string_view name);
}  // namespace SortedNames

class TexturePool {
public:
    // Whether the ascending `names` hold exactly `name` (SortedNames::Contains).
    static bool Contains(std::span<std::string const> names, std::string_view name);
    // Moves `texture` into the pool under `name`, releasing an earlier texture of that name. The
    // caller's holder is left empty, with a fresh generation.
    static void InsertOrAssign(TexturePool& pool, std::string_view name, gl::GLTextureHolder& texture);
    // Removes the entry of `name` and releases its texture; nothing happens when it is absent.
    static void Erase(TexturePool& pool, std::string_view name);

    // Ascending byte-wise, no duplicates; names()[i] owns textures()[i].
    std::vector<std::string> const& names() const { return names_; }
    std::vector<gl::GLTextureHolder> const& textures() const { return textures_; }

private:
    std::vector<std::string> names_;
    std::vector<gl::GLTextureHolder> textures_;
};

}  // namespace gfx
