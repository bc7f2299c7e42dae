/*
 * Turns each part's indexed double-precision mesh into unindexed, packed vertex streams. For one
 * part at a time it builds the face adjacency, derives smooth vertex normals from it, makes one
 * record per triangle in parallel, sorts the records by height and appends them to the shared
 * output. The appending is sequential, so a part's vertices stay contiguous and its range can be
 * taken from the stream size before and after.
 */
#include "gfx_src/obj_vertex_attributes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "gfx_src/detail/obj_occlusion_coords.h"
#include "math_src/face_mesh.h"
#include "math_src/triangle3.h"
#include "math_src/vertex_pack.h"
#include "util_src/log.h"
#include "util_src/parallel.h"

namespace gfx {
namespace {

using math::Vec3;

// One triangle in its working form.
struct triangle_record_t {
    std::array<Vec3<double>, 3> positions;
    detail::occlusion_uv_t uv;
    std::array<Vec3<double>, 3> normals;
    double height = 0.0;     // of the centroid: the sort key
    bool undefined = false;  // degenerate: drawn with the normal (0, 0, 1)
};

// Smooth normals of every vertex a face uses; the others stay zero (the face mesh has no row beyond the
// largest used index).
std::vector<Vec3<double>> smooth_vertex_normals(math::FaceMesh const& mesh, gfx::BasicMesh const& part) {
    std::vector<char> used(part.vertices.size(), 0);
    // The checked at() stops a face index beyond the vertex list here, before make_record uses the
    // same indices unchecked.
    for (math::Face const& f : part.faces)
        used.at(f.a) = used.at(f.b) = used.at(f.c) = 1;
    std::vector<Vec3<double>> normals(part.vertices.size());
    // Each iteration writes only its own element of the presized vector, so the threads need no
    // lock.
    util::par_for(0, part.vertices.size(), [&](unsigned long v) {
        if (used[v])
            normals[v] = gfx::AreaWeightedVertexNormal(mesh, part.vertices, part.faces, static_cast<std::uint32_t>(v));
    });
    return normals;
}

// Reads only shared constant data and returns its result by value, which lets the caller run it
// for many faces at once.
triangle_record_t make_record(math::FaceMesh const& mesh, gfx::BasicMesh const& part,
                              std::vector<Vec3<double>> const& smooth, math::Face face, int mode, double flatness,
                              double longest_edge) {
    triangle_record_t r;
    std::array<std::uint32_t, 3> const idx = {face.a, face.b, face.c};
    for (int k = 0; k < 3; ++k)
        r.positions[k] = part.vertices[idx[k]];
    math::Triangle3<double> const t{r.positions[0], r.positions[1], r.positions[2]};
    // Any mode other than planar takes the crease coordinates, which look at neighbouring faces
    // and so need the mesh; longest_edge matters only to the planar ones.
    r.uv = mode == OcclusionCoordPlanar ? detail::planar_occlusion_coords(t, longest_edge)
                                        : detail::crease_occlusion_coords(mesh, part.vertices, part.faces, face);
    r.undefined = !math::triangle_is_valid_d(t);
    // A degenerate triangle has no usable normal of its own, so (0, 0, 1) stands in as the flat
    // side of the blend below.
    Vec3<double> const flat = r.undefined ? Vec3<double>{0.0, 0.0, 1.0} : math::triangle_normal_d(t);
    for (int k = 0; k < 3; ++k) {
        Vec3<double> const s = smooth[idx[k]];
        // Linear blend, then renormalised: s = (1, 0, 0) and flat = (0, 0, 1) at flatness 0.5 give
        // (0.5, 0, 0.5), which becomes about (0.707, 0, 0.707).
        Vec3<double> const blended = s + (flat - s) * flatness;
        double const len_sq = math::length_sq(blended);
        // Cancels only for s = -flat at flatness 0.5; the face normal is as good as any.
        r.normals[k] = len_sq <= math::zero_length_sq_d ? flat : blended / std::sqrt(len_sq);
    }
    r.height = (t.p0.z + t.p1.z + t.p2.z) / 3.0;
    return r;
}

// Splits the packed word into 16-bit fields, lowest first; the casts restore the sign, so 0x8001
// becomes -32767.
packed_normal_t pack_normal(Vec3<double> const& n) {
    std::uint64_t const bits = math::pack_snorm16x3(n);
    return {static_cast<std::int16_t>(bits & 0xFFFF), static_cast<std::int16_t>((bits >> 16) & 0xFFFF),
            static_cast<std::int16_t>((bits >> 32) & 0xFFFF)};
}

}  // namespace

Vec3<double> AreaWeightedVertexNormal(math::FaceMesh const& mesh, std::vector<Vec3<double>> const& vertices,
                                      std::vector<math::Face> const& faces, std::uint32_t v) {
    Vec3<double> sum;
    // Each face comes twice; the doubling does not change the direction.
    for (std::uint32_t const f : mesh.faces_around_vertex(v)) {
        math::Face const& face = faces.at(f);
        math::Triangle3<double> const t{vertices.at(face.a), vertices.at(face.b), vertices.at(face.c)};
        // Skipped because a degenerate face has no reliable direction to add.
        if (!math::triangle_is_valid_d(t))
            continue;
        // The root turns the squared area into the weight. Areas 3 facing (0, 0, 1) and 1 facing
        // (1, 0, 0) sum to (1, 0, 3), about (0.316, 0, 0.949) once normalised.
        sum += math::triangle_normal_d(t) * std::sqrt(math::triangle_area2_d(t));
    }
    double const len_sq = math::length_sq(sum);
    // The normals cancelled out: any direction is as good.
    return len_sq <= math::zero_length_sq_d ? Vec3<double>{0.0, 0.0, 1.0} : sum / std::sqrt(len_sq);
}


obj_vertex_streams_t CreateTrianglesVNUv_VBOMesh(obj_parts_t const& parts, int mode, float flatness,
                                                 double longest_edge) {
    obj_vertex_streams_t out;
    for (auto const& [name, part] : parts) {
        gfx::BasicMesh const& mesh = part.mesh;
        // A skipped part gets no entry in ranges, so a lookup by its name can fail.
        if (mesh.faces.empty()) {
            LOG_W << "Skipping empty mesh part";
            continue;
        }
        math::FaceMesh const face_mesh = math::FaceMesh::Make(mesh.faces);
        std::vector<Vec3<double>> const smooth = smooth_vertex_normals(face_mesh, mesh);

        // Sized up front so that each parallel iteration fills its own slot and the records start
        // out in face order.
        std::vector<triangle_record_t> records(mesh.faces.size());
        util::par_for(0, mesh.faces.size(), [&](unsigned long f) {
            records[f] = make_record(face_mesh, mesh, smooth, mesh.faces[f], mode, flatness, longest_edge);
        });
        // Logged after the parallel loop, on the calling thread, so the warnings do not
        // interleave.
        for (triangle_record_t const& r : records)
            if (r.undefined)
                LOG_W << "Undefined triangle";
        // Highest first; stable so that equal heights keep face order and loads repeat exactly.
        std::stable_sort(records.begin(), records.end(),
                         [](triangle_record_t const& a, triangle_record_t const& b) { return a.height > b.height; });
        // Taken before this part's vertices are appended: after a part of 4 triangles it is 12,
        // and a part of 2 then covers vertices 12 to 17.
        std::size_t const first = out.positions.size();
        for (triangle_record_t const& r : records) {
            for (int k = 0; k < 3; ++k) {
                out.positions.push_back({static_cast<float>(r.positions[k].x), static_cast<float>(r.positions[k].y),
                                         static_cast<float>(r.positions[k].z)});
                out.normals.push_back(pack_normal(r.normals[k]));
                out.occlusion.push_back({math::pack_unorm8(r.uv[k].x), math::pack_unorm8(r.uv[k].y)});
            }
        }
        // Made only after the appends, since a growing vector may move its storage; it is not used
        // beyond this iteration.
        std::span<Vec3<float> const> const part_positions(out.positions.data() + first, out.positions.size() - first);
        out.ranges[name] = ObjPartRange{
            .bounds = math::make_bounds_sphere(part_positions),
            .first_vertex = first,
            .vertex_count = part_positions.size(),
            .material = part.material,
        };
    }
    return out;
}

}  // namespace gfx
