/*
 * Makes reduced copies of a mesh entry by part name. Both selections pass a name test to one
 * filter, which works on an entry taken by value and ends in MeshParts::set, where the vertex
 * range is fitted to the remaining parts.
 */
#include "gfx_src/mesh_parts.h"

#include <algorithm>
#include <cstdint>

namespace gfx {
namespace {

template <typename Keep>
SubObjVBO Filtered(SubObjVBO mesh, Keep keep) {
    std::vector<ObjGroup> parts = mesh.parts;
    std::erase_if(parts, [&](ObjGroup const& part) { return !keep(std::string_view(part.name)); });
    // Only the parts and the vertex range change: corners, bounds, band bounds and strip range
    // still describe the whole model.
    MeshParts::set(mesh, std::move(parts));
    return mesh;
}

}  // namespace

void MeshParts::set(SubObjVBO& mesh, std::vector<ObjGroup> parts) {
    mesh.parts = std::move(parts);
    if (mesh.parts.empty()) {
        mesh.first_vertex = 0;
        mesh.vertex_count = 0;
        return;
    }
    // Parts at 30 with 6 vertices and at 12 with 9 give start 12, end 36 and a count of 24.
    std::uint32_t start = mesh.parts.front().first_vertex;
    std::uint32_t end = 0;
    for (ObjGroup const& part : mesh.parts) {
        start = std::min(start, part.first_vertex);
        end = std::max(end, static_cast<std::uint32_t>(part.first_vertex + part.vertex_count));
    }
    mesh.first_vertex = start;
    mesh.vertex_count = end - start;
}

SubObjVBO MeshParts::FindByName(SubObjVBO mesh, std::string_view prefix) {
    return Filtered(std::move(mesh), [prefix](std::string_view name) { return name.starts_with(prefix); });
}

SubObjVBO MeshParts::ExcludeByNames(SubObjVBO mesh, std::span<std::string_view const> prefixes) {
    return Filtered(std::move(mesh), [prefixes](std::string_view name) {
        return std::none_of(prefixes.begin(), prefixes.end(),
                            [name](std::string_view prefix) { return name.starts_with(prefix); });
    });
}

}  // namespace gfx
