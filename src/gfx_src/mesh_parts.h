#pragma once
// Selections of a loaded model's parts. A renderer that draws some pieces of a model differently
// from the rest (windows, glowing parts, hangers) keeps copies of the model's entry with different
// parts in each; these operations make such copies and keep the entry's vertex range covering the
// parts it still holds.
//
//   gfx::SubObjVBO windows = gfx::MeshParts::FindByName(house, "window");
//   gfx::SubObjVBO walls = gfx::MeshParts::ExcludeByNames(house, {"window", "snow"});
//
// Plain functions of their arguments; any thread.

#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "gfx_src/multi_obj_vbo.h"

namespace gfx {

struct MeshParts {
    // Replaces the mesh's parts and sets its range to cover them: from the smallest first vertex to
    // the largest end (first vertex + vertex count, 32-bit); (0, 0) without parts. Gaps between
    // parts lie inside the range.
    static void set(SubObjVBO& mesh, std::vector<ObjGroup> parts);
    // The mesh with only the parts whose names begin with `prefix` (byte by byte, case-sensitive; an
    // empty prefix keeps every part), in their order.
    static SubObjVBO FindByName(SubObjVBO mesh, std::string_view prefix);
    // The mesh without the parts whose names begin with any of `prefixes` (an empty prefix drops
    // every part; no prefixes drop none).
    static SubObjVBO ExcludeByNames(SubObjVBO mesh, std::span<std::string_view const> prefixes);
    static SubObjVBO ExcludeByNames(SubObjVBO mesh, std::initializer_list<std::string_view> prefixes) {
        return ExcludeByNames(std::move(mesh), std::span<std::string_view const>(prefixes.begin(), prefixes.size()));
    }
};

}  // namespace gfx
