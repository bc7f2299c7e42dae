/*
 * Measures the defects of a triangle mesh twice, once by vertex index and once by corner position,
 * since faces with different indices can still cover the same points. Each pass brings its items
 * into sorted order first, so that repeats become neighbours and a reversed twin can be found by
 * binary search. The resulting record decides whether it is an error and writes its non-zero
 * entries to the log.
 */
#include "math_src/face_mesh_alg.h"

#include <algorithm>

#include <tsl/hopscotch_map.h>

#include "math_src/triangle3.h"
#include "util_src/log.h"
#include "util_src/parallel.h"

namespace math {
namespace {

// Finds a repeat only if equal items are adjacent, so the range must already be sorted.
bool has_equal_neighbours(auto const& sorted) {
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

bool has_repeated_index(Face const& f) { return f.a == f.b || f.b == f.c || f.c == f.a; }

bool has_repeated_corner(Triangle3<double> const& t) { return t.p0 == t.p1 || t.p1 == t.p2 || t.p2 == t.p0; }

}  // namespace

std::uint64_t count_duplicate_edges(std::vector<Face> const& faces) {
    // Keys are directed, so two neighbours with consistent winding do not collide: (0, 1, 2) and
    // (1, 0, 3) use 0->1 and 1->0. Faces (0, 1, 2) and (0, 1, 3) both use 0->1, which counts once.
    tsl::hopscotch_map<FaceEdge, std::uint32_t, FaceEdgeHash> uses(16);
    for (Face const& f : faces)
        for (FaceEdge const e : {FaceEdge{f.a, f.b}, FaceEdge{f.b, f.c}, FaceEdge{f.c, f.a}})
            ++uses[e];
    return static_cast<std::uint64_t>(
        std::count_if(uses.begin(), uses.end(), [](auto const& entry) { return entry.second > 1; }));
}

MeshError impl_get_mesh_error(std::vector<Vec3<double>> const& vertices, std::vector<Face> faces) {
    MeshError err;

    // Rewrites the by-value copy, leaving the caller's list alone. Without a common rotation, (0,
    // 1, 2) and (1, 2, 0) would not compare equal.
    for (Face& f : faces)
        f = canonical_triangle(f);
    std::sort(faces.begin(), faces.end());
    err.num_singular_faces_ = static_cast<std::uint64_t>(std::count_if(faces.begin(), faces.end(), has_repeated_index));
    err.num_doublesided_faces_ = static_cast<std::uint64_t>(std::count_if(faces.begin(), faces.end(), [&](Face const& f) {
        // The reverse must be rotated like the stored faces to be found: (0, 1, 2) reverses to (0,
        // 2, 1), which is also what a stored (2, 1, 0) became.
        return std::binary_search(faces.begin(), faces.end(), canonical_triangle(reversed(f)));
    }));
    err.has_duplicate_faces_ = has_equal_neighbours(faces);

    // Sized up front because the parallel transform assigns into existing slots.
    std::vector<Triangle3<double>> triangles(faces.size());
    util::par_transform(faces.begin(), faces.end(), triangles.begin(),
                        [&vertices](Face const& f) { return make_triangle_d(f, vertices); });
    std::sort(triangles.begin(), triangles.end(), LexLess{});
    err.has_duplicate_triangles_ = has_equal_neighbours(triangles);
    err.num_singular_triangles_ =
        static_cast<std::uint64_t>(std::count_if(triangles.begin(), triangles.end(), has_repeated_corner));
    err.num_doublesided_triangles_ =
        static_cast<std::uint64_t>(std::count_if(triangles.begin(), triangles.end(), [&](Triangle3<double> const& t) {
            Triangle3<double> const back = canonical_rotation(Triangle3<double>{t.p0, t.p2, t.p1});
            return std::binary_search(triangles.begin(), triangles.end(), back, LexLess{});
        }));

    // Rotating a face keeps its three directed edges, so the canonical list gives the same count
    // as the original.
    err.num_duplicate_edges_ = count_duplicate_edges(faces);

    // Sorts a copy, as the face indices refer to the original vertex order.
    std::vector<Vec3<double>> sorted_vertices = vertices;
    std::sort(sorted_vertices.begin(), sorted_vertices.end(), LexLess{});
    err.has_duplicate_vertices_ = has_equal_neighbours(sorted_vertices);
    return err;
}

bool MeshError::is_error() const {
    return num_singular_faces_ != 0 || num_singular_triangles_ != 0 || num_doublesided_faces_ != 0 ||
           num_doublesided_triangles_ != 0 || num_duplicate_edges_ != 0 || has_duplicate_faces_ ||
           has_duplicate_triangles_ || has_duplicate_vertices_;
}

void MeshError::to_logger(std::string_view title) const {
    if (!is_error())
        return;
    LOG_W << "Mesh has error:" << title;
    auto const count = [](char const* label, std::uint64_t n) {
        if (n != 0)
            LOG_W << ".." << label << n;
    };
    auto const flag = [](char const* label, bool set) {
        if (set)
            LOG_W << ".." << label << 1;
    };
    count("num_singular_faces_:", num_singular_faces_);
    count("num_singular_triangles_:", num_singular_triangles_);
    count("num_doublesided_faces_:", num_doublesided_faces_);
    count("num_doublesided_triangles_:", num_doublesided_triangles_);
    count("num_duplicate_edges_:", num_duplicate_edges_);
    flag("has_duplicate_faces_:", has_duplicate_faces_);
    flag("has_duplicate_triangles_:", has_duplicate_triangles_);
    flag("has_duplicate_vertices_:", has_duplicate_vertices_);
    LOG_W << "------------------";
}

}  // namespace math
