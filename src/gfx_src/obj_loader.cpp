#include "gfx_src/obj_loader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

#include "gfx_src/obj_vertex_attributes.h"
#include "gfx_src/point_cell_grid.h"
#include "kestel_src/assets.h"
#include "math_src/checked_cast.h"
#include "math_src/face_mesh_alg.h"
#include "math_src/triangle3.h"
#include "math_src/triangle_strip_generator.h"
#include "util_src/exception.h"
#include "util_src/log.h"
#include "util_src/parallel.h"
#include "util_src/string_util.h"

namespace gfx {
namespace {

using math::Face;
using math::Triangle3;
using math::Vec3;
using triangles_t = std::vector<Triangle3<double>>;

// Parts that are drawn but cast nothing into the position-only passes ("id_ground" is covered by "id_").
constexpr std::array<std::string_view, 5> strip_exclusion_prefixes = {"id_", "id.", "snow", "id_ground", "vissnow"};
// Characters of object names that become "_" in mesh names.
constexpr std::string_view name_replaced_chars = ",.;:()[] +-";

bool starts_with_any(std::string_view name, std::span<std::string_view const> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [name](std::string_view p) { return name.starts_with(p); });
}

triangles_t triangles_of(BasicMesh const& mesh) {
    triangles_t out;
    out.reserve(mesh.faces.size());
    for (Face const& f : mesh.faces)
        out.push_back({mesh.vertices.at(f.a), mesh.vertices.at(f.b), mesh.vertices.at(f.c)});
    return out;
}

// Every vertex replaced by its representative.
void apply_snap(std::vector<Vec3<double>>& vertices, gfx::vertex_snap_map_t const& snap) {
    for (Vec3<double>& v : vertices)
        v = gfx::SnappedVertex(snap, v);
}

// Groups to meshes by mesh name: materials looked up, names cleaned, ignored objects dropped.
obj_meshes_t make_named_meshes(obj_groups_t groups, obj_materials_t const& materials) {
    obj_meshes_t meshes;
    for (auto& [group_name, group] : groups) {
        ObjMesh mesh{.material = {}, .group = std::move(group)};
        if (auto const it = materials.find(mesh.group.material_name); it != materials.end())
            mesh.material = it->second;
        else
            mesh.group.material_name = "undefined_material";
        std::string name = util::to_lower_inplace(group_name);
        std::replace_if(name.begin(), name.end(), [](char c) { return name_replaced_chars.find(c) != std::string_view::npos; }, '_');
        if (name.find("ignore") != std::string::npos)
            continue;
        meshes.emplace(std::move(name), std::move(mesh));  // the first in group-name order keeps a name
    }
    return meshes;
}

// The name up to and including its first "_"; names that would give exactly "id_" stay whole.
std::string part_name_of(std::string const& mesh_name) {
    std::size_t const underscore = mesh_name.find('_');
    if (underscore == std::string::npos)
        return mesh_name;
    std::string part = mesh_name.substr(0, underscore + 1);
    return part == "id_" ? mesh_name : part;
}

// Meshes merged into parts; each part's triangles rotated to start at their smallest corner, sorted,
// made unique and welded.
obj_parts_t form_parts(std::map<std::string, obj_basic_mesh_t> const& meshes) {
    std::map<std::string, std::pair<ObjMaterial, triangles_t>> merged;
    for (auto const& [name, mesh] : meshes) {
        auto& [material, triangles] = merged[part_name_of(name)];
        material = mesh.material;  // the last mesh of the part decides
        triangles_t const more = triangles_of(mesh.mesh);
        triangles.insert(triangles.end(), more.begin(), more.end());
    }
    obj_parts_t parts;
    for (auto& [name, entry] : merged) {
        triangles_t& triangles = entry.second;
        for (Triangle3<double>& t : triangles)
            t = math::canonical_rotation(t);
        std::sort(triangles.begin(), triangles.end(), math::LexLess{});
        triangles.erase(std::unique(triangles.begin(), triangles.end()), triangles.end());
        parts[name] = ObjPart{.name = name, .material = entry.first, .mesh = gfx::TrianglesToBasicMesh(triangles)};
    }
    return parts;
}

// Snaps near vertices across all parts at once, so that parts that touch keep touching.
void snap_across_parts(obj_parts_t& parts) {
    std::vector<Vec3<double>> all;
    for (auto const& [name, part] : parts)
        all.insert(all.end(), part.mesh.vertices.begin(), part.mesh.vertices.end());
    gfx::vertex_snap_map_t const snap = gfx::SnapNearVertices(all);
    for (auto& [name, part] : parts)
        apply_snap(part.mesh.vertices, snap);
}

// The smallest vertex distance within any part; none when no part has two near vertices.
std::optional<double> min_part_distance(obj_parts_t const& parts) {
    std::optional<double> smallest;
    for (auto const& [name, part] : parts)
        if (std::optional<double> const d = gfx::MinVertexDistance(part.mesh.vertices); d && (!smallest || *d < *smallest))
            smallest = d;
    return smallest;
}

// Walks the sorted faces keeping each face none of whose directed edges an earlier kept face uses,
// until a walk sets nothing aside.
std::vector<Face> drop_faces_reusing_edges(std::vector<Face> faces) {
    std::sort(faces.begin(), faces.end());
    for (;;) {
        std::set<std::pair<std::uint32_t, std::uint32_t>> used;
        std::vector<Face> kept;
        kept.reserve(faces.size());
        for (Face const& f : faces) {
            std::array<std::pair<std::uint32_t, std::uint32_t>, 3> const edges = {{{f.a, f.b}, {f.b, f.c}, {f.c, f.a}}};
            if (std::any_of(edges.begin(), edges.end(), [&used](auto const& e) { return used.contains(e); }))
                continue;
            used.insert(edges.begin(), edges.end());
            kept.push_back(f);
        }
        if (kept.size() == faces.size())
            return kept;
        faces = std::move(kept);
    }
}

void repair_part(ObjPart& part, std::string_view obj_name) {
    apply_snap(part.mesh.vertices, gfx::SnapNearVertices(part.mesh.vertices));
    BasicMesh mesh = gfx::WeldVerticesDouble(part.mesh.vertices, part.mesh.faces);
    mesh.faces = gfx::RemoveCollapsedFaces(mesh.faces, mesh.vertices);
    mesh.faces = gfx::CanonicalSortUnique(std::move(mesh.faces));
    mesh.faces = gfx::ResolveDoubleSidedFaces(mesh.vertices, std::move(mesh.faces));
    std::uint64_t const before = gfx::CountDuplicateDirectedEdges(mesh.faces);
    if (before != 0)
        mesh.faces = drop_faces_reusing_edges(std::move(mesh.faces));
    part.mesh = gfx::TrianglesToBasicMesh(triangles_of(mesh));
    std::uint64_t const after = gfx::CountDuplicateDirectedEdges(part.mesh.faces);
    if (before != 0)
        LOG_I << "Duplicate edges before" << before << "after" << after << obj_name << ":" << part.name;
}

void log_min_distance_change(std::optional<double> first, std::optional<double> second) {
    if (first && second != first)
        LOG_I << "Min vertex distance" << *first << second.value_or(-1.0);
}

// What the repair left behind: unreferenced vertices and the mesh diagnostics, as log lines.
void log_diagnostics(obj_parts_t const& parts, std::string_view obj_name) {
    std::uint64_t total_unreferenced = 0;
    std::string const title = "dst-" + std::string(obj_name);
    for (auto const& [name, part] : parts) {
        std::vector<char> used(part.mesh.vertices.size(), 0);
        for (Face const& f : part.mesh.faces)
            used.at(f.a) = used.at(f.b) = used.at(f.c) = 1;
        total_unreferenced += static_cast<std::uint64_t>(std::count(used.begin(), used.end(), 0));
        math::impl_get_mesh_error(part.mesh.vertices, part.mesh.faces).to_logger(title);
    }
    if (total_unreferenced != 0)
        LOG_I << "total_unreferenced_verts" << total_unreferenced;
}

// The longest edge of any valid triangle of the model: the planar coordinates' scale.
double longest_valid_edge(obj_parts_t const& parts) {
    double longest = 0.0;
    for (auto const& [name, part] : parts)
        for (Triangle3<double> const& t : triangles_of(part.mesh))
            if (math::triangle_is_valid_d(t))
                longest = std::max({longest, math::length(t.p1 - t.p0), math::length(t.p2 - t.p1), math::length(t.p0 - t.p2)});
    return longest;
}

std::vector<Vec3<float>> to_float(std::vector<Vec3<double>> const& points) {
    std::vector<Vec3<float>> out;
    out.reserve(points.size());
    for (Vec3<double> const& p : points)
        out.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    return out;
}

// One record per part with triangles, with the part's clean single-precision geometry.
std::vector<ObjGroup> part_records(std::map<std::string, ObjPartRange> const& ranges, obj_parts_t const& parts) {
    std::vector<ObjGroup> records;
    for (auto const& [name, range] : ranges) {
        ObjPart const& part = parts.at(name);
        std::vector<Vec3<float>> const vertices = to_float(part.mesh.vertices);
        std::vector<Face> const faces =
            gfx::ResolveDoubleSidedFaces(vertices, gfx::CanonicalSortUnique(part.mesh.faces));
        gfx::BasicMeshF welded = gfx::WeldVerticesFloat(vertices, faces);
        records.push_back(ObjGroup{
            .name = util::to_lower_inplace(name),
            .positions = std::move(welded.vertices),
            .faces = std::move(welded.faces),
            .first_vertex = math::checked_cast<std::uint32_t>(range.first_vertex),
            .vertex_count = math::checked_cast<std::uint32_t>(range.vertex_count),
            .material_name = {},
            .material = range.material,
            .color = range.material.Kd,
            .bounds = range.bounds,
        });
    }
    return records;
}

// The strip of every part that casts into the position-only passes, as positions.
std::vector<Vec3<float>> strip_positions(obj_parts_t const& parts) {
    triangles_t triangles;
    for (auto const& [name, part] : parts) {
        if (starts_with_any(name, strip_exclusion_prefixes))
            continue;
        triangles_t const more = triangles_of(part.mesh);
        triangles.insert(triangles.end(), more.begin(), more.end());
    }
    BasicMesh const mesh = gfx::TrianglesToBasicMesh(triangles);
    if (mesh.faces.empty())
        return {};
    int builder = -1;
    std::vector<std::uint32_t> const strip = math::FacesToTriangleStrip(mesh.faces, &builder);
    std::vector<Vec3<float>> out;
    out.reserve(strip.size());
    for (std::uint32_t const i : strip) {
        Vec3<double> const& p = mesh.vertices.at(i);
        out.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    }
    return out;
}

ObjVBO load_model(std::string_view obj_name, std::string_view obj_text, std::string_view mtl_text, int mode,
                  float flatness) {
    obj_groups_t groups = ParseObjGroups(obj_text, obj_name);
    obj_materials_t const materials = ParseMtlMaterials(mtl_text, MtlNameForObj(obj_name));
    obj_parts_t parts = form_parts(ObjMeshesToBasicMeshes(make_named_meshes(std::move(groups), materials)));

    snap_across_parts(parts);
    std::optional<double> const first_min = min_part_distance(parts);
    for (auto& [name, part] : parts)
        repair_part(part, obj_name);
    log_min_distance_change(first_min, min_part_distance(parts));
    log_diagnostics(parts, obj_name);

    double const longest = mode == OcclusionCoordPlanar ? longest_valid_edge(parts) : 0.0;
    obj_vertex_streams_t const streams = CreateTrianglesVNUv_VBOMesh(parts, mode, flatness, longest);

    ObjVBO model;
    model.parts = part_records(streams.ranges, parts);
    std::vector<Vec3<float>> const strip = strip_positions(parts);
    BuildPartsVBO(model, streams.positions, streams.normals, streams.occlusion);
    model.strip_buffer = gl::GLVBOHolder::FromVec3(strip);
    model.corners = ModelBoxCorners(strip);
    return model;
}

}  // namespace

std::map<std::string, obj_basic_mesh_t> ObjMeshesToBasicMeshes(obj_meshes_t const& meshes) {
    std::map<std::string, obj_basic_mesh_t> out;
    for (auto const& [name, mesh] : meshes) {
        std::vector<Vec3<double>> const& positions = mesh.group.positions;
        triangles_t triangles;
        triangles.reserve(positions.size() / 3);
        for (std::size_t i = 0; i + 2 < positions.size(); i += 3)
            triangles.push_back({positions[i], positions[i + 1], positions[i + 2]});
        BasicMesh basic = gfx::TrianglesToBasicMesh(triangles);
        if (basic.faces.empty()) {
            LOG_W << "Erasing empty mesh part" << name;
            continue;
        }
        out[name] = obj_basic_mesh_t{.material = mesh.material, .mesh = std::move(basic)};
    }
    return out;
}

std::string MtlNameForObj(std::string_view obj_name) {
    std::string file = util::basename(obj_name);
    if (std::size_t const dot = file.rfind('.'); dot != std::string::npos)
        file.resize(dot);
    return file + ".mtl";
}

ObjVBO LoadObjFromText(std::string_view obj_name, std::string_view obj_text, std::string_view mtl_text, int mode,
                       float flatness) {
    // The game's models are small (a few hundred triangles in up to a few dozen parts) and loaded by
    // the hundred, several at once: the per-part loops below started hundreds of threads per model,
    // which cost a hundred times the work they split. Callers spread whole models over threads instead.
    util::par_inline_scope const serial;
    try {
        return load_model(obj_name, obj_text, mtl_text, mode, flatness);
    } catch (util::exception const&) {
        LOG_E << "Model did not load:" << obj_name;  // number errors name only the token
        throw;
    }
}

ObjVBO LoadObjNew(std::string_view asset_name, int mode, float flatness) {
    std::optional<std::string> const obj_text = kestel::assets::load_text_found(asset_name);
    KESTEL_ASSERT_MSG(obj_text.has_value(), "model not in the assets:" << asset_name);
    std::optional<std::string> const mtl_text = kestel::assets::load_text_found(MtlNameForObj(asset_name));
    return LoadObjFromText(asset_name, *obj_text, mtl_text.value_or(std::string()), mode, flatness);
}

}  // namespace gfx
