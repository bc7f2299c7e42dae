#pragma once
// The game's multi-buffers by name, kept beside its texture pool: a sorted name store
// (gl_src/sorted_names.h) whose values are gfx::MultiObjVBO. Renderers keep their static models under
// "vnf" (position, normal, occlusion coordinate) and their three-frame animated models under "3f".
//
//   gfx::MultiObjVBO& vnf = meshes.GetOrInsert("vnf");
//   for (gfx::MultiObjVBO& buffer : meshes.buffers()) buffer.UploadGL();   // GL thread
//
// A reference returned by GetOrInsert stays valid until the next insertion of another name. Mutated by
// one loading step at a time, without locks.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gfx_src/multi_obj_vbo.h"

namespace gfx {

class MeshMap {
public:
    // The multi-buffer of `name`, inserted empty at its sorted place when absent.
    MultiObjVBO& GetOrInsert(std::string_view name);

    // Replaces every name and buffer (the object pool file's contents). `names` must be ascending
    // byte-wise without duplicates and as many as `buffers` (assertions).
    void Replace(std::vector<std::string> names, std::vector<MultiObjVBO> buffers);

    // Ascending byte-wise, no duplicates; names()[i] owns buffers()[i].
    std::vector<std::string> const& names() const { return names_; }
    std::span<MultiObjVBO> buffers() { return buffers_; }
    std::span<MultiObjVBO const> buffers() const { return buffers_; }

private:
    std::vector<std::string> names_;
    std::vector<MultiObjVBO> buffers_;
};

}  // namespace gfx
