/*
 * Cleans indexed triangle meshes by exact comparison, with a shared template behind each operation
 * that exists for both float and double. Welding belongs first: it gives equal points one index,
 * and the later searches for repeated or reversed faces compare indices only. Those searches need
 * faces in canonical rotation and sorted, so that a partner can be found by binary search and
 * repeats lie side by side. No state survives a call.
 */
#include "gfx_src/basic_mesh.h"

#include <algorithm>
#include <utility>

#include "math_src/direction.h"
#include "math_src/face_mesh_alg.h"
#include "util_src/exception.h"

namespace gfx {
namespace {

using math::Face;
using math::LexLess;
using math::Triangle3;
using math::Vec3;
using math::IsValidTriangle;
using math::count_duplicate_edges;
using math::triangle_is_valid_d;
using math::triangle_normal;
using math::triangle_normal_d;

template <typename T>
bool same_point(Vec3<T> const& a, Vec3<T> const& b) {
    // Equality comes from the ordering itself, so the points that count as one are those the
    // ordering cannot tell apart.
    return !lex_less(a, b) && !lex_less(b, a);
}

template <typename T>
void check_indices(Face f, std::vector<Vec3<T>> const& vertices) {
    KESTEL_ASSERT_MSG(f.a < vertices.size() && f.b < vertices.size() && f.c < vertices.size(),
                      "face:" << f.a << f.b << f.c << "vertices:" << vertices.size());
}

// The corners in winding order (not rotated).
template <typename T>
Triangle3<T> corners(Face f, std::vector<Vec3<T>> const& vertices) {
    check_indices(f, vertices);
    return {vertices[f.a], vertices[f.b], vertices[f.c]};
}

template <typename T>
bool corners_distinct(Triangle3<T> const& t) {
    return t.p0 != t.p1 && t.p1 != t.p2 && t.p2 != t.p0;
}

template <typename T>
BasicMeshT<T> weld(std::vector<Vec3<T>> const& vertices, std::vector<Face> const& faces) {
    std::vector<Vec3<T>> unique = vertices;
    std::sort(unique.begin(), unique.end(), LexLess{});
    unique.erase(std::unique(unique.begin(), unique.end(), same_point<T>), unique.end());
    // This leaves before the faces are touched, so a caller that needs them sorted must do it
    // itself, as TrianglesToBasicMesh does.
    if (unique.size() == vertices.size())
        return {vertices, faces};

    // The search always hits, since every input point has its equal in the sorted list. Points A,
    // B, A with A before B shrink to A, B, and old index 2 becomes 0.
    auto const index_in_unique = [&](std::uint32_t i) {
        auto const it = std::lower_bound(unique.begin(), unique.end(), vertices[i], LexLess{});
        return static_cast<std::uint32_t>(it - unique.begin());
    };
    std::vector<Face> kept;
    kept.reserve(faces.size());
    for (Face const& f : faces) {
        check_indices(f, vertices);
        Face const g = canonical_triangle(Face{index_in_unique(f.a), index_in_unique(f.b), index_in_unique(f.c)});
        // Merged corners show up as equal indices: face (0, 1, 2) over the points A, B, A turns
        // into (0, 1, 0) and is dropped.
        if (g.a == g.b || g.b == g.c || g.c == g.a)
            continue;
        if (!corners_distinct(corners(g, unique)))
            continue;
        kept.push_back(g);
    }
    std::sort(kept.begin(), kept.end());
    return {std::move(unique), std::move(kept)};
}

// These overloads pick the validity test and the normal by scalar type, which lets
// resolve_double_sided be written once.
bool is_valid(Triangle3<double> const& t) { return triangle_is_valid_d(t); }
bool is_valid(Triangle3<float> const& t) { return IsValidTriangle(t); }
double normal_z(Triangle3<double> const& t) { return triangle_normal_d(t).z; }
double normal_z(Triangle3<float> const& t) { return triangle_normal(t.p0, t.p1, t.p2).z; }

template <typename T>
std::vector<Face> resolve_double_sided(std::vector<Vec3<T>> const& vertices, std::vector<Face> faces) {
    for (Face& f : faces)
        f = canonical_triangle(f);
    std::sort(faces.begin(), faces.end());

    std::vector<std::pair<Face, Face>> pairs;
    for (Face const& f : faces) {
        Face const r = canonical_triangle(reversed(f));
        // A two-sided pair is met twice, once from each of its faces. Storing the smaller face
        // first makes both entries equal, so the sort and unique below leave one. Removal waits
        // until this loop ends, because erasing here would invalidate its iterators.
        if (std::binary_search(faces.begin(), faces.end(), r))
            pairs.emplace_back(std::min(f, r), std::max(f, r));
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());

    // Takes out all copies of a face and keeps the rest in order, which the next equal_range
    // depends on.
    auto const remove = [&faces](Face const& f) {
        auto const [first, last] = std::equal_range(faces.begin(), faces.end(), f);
        faces.erase(first, last);
    };
    for (auto const& [f1, f2] : pairs) {
        Triangle3<T> const t1 = corners(f1, vertices);
        Triangle3<T> const t2 = corners(f2, vertices);
        // Different indices can still hold the same point when the mesh was not welded, so the
        // points are compared.
        if (!corners_distinct(t1) || !corners_distinct(t2)) {
            remove(f1);
            remove(f2);
        } else if (is_valid(t1) && is_valid(t2)) {
            // The two windings have opposite normals, so testing the first is enough. A vertical
            // pair has z = 0 and keeps f2.
            remove(normal_z(t1) > 0 ? f2 : f1);  // the face that looks up stays
        } else {
            // At least one face is invalid here. f2 goes if f1 is valid or neither is; f1 goes
            // only when f2 alone is valid.
            remove(is_valid(t1) || !is_valid(t2) ? f2 : f1);
        }
    }
    return faces;
}

}  // namespace

BasicMesh WeldVerticesDouble(std::vector<Vec3<double>> const& vertices, std::vector<Face> const& faces) {
    return weld(vertices, faces);
}

BasicMeshF WeldVerticesFloat(std::vector<Vec3<float>> const& vertices, std::vector<Face> const& faces) {
    return weld(vertices, faces);
}

BasicMesh TrianglesToBasicMesh(std::vector<Triangle3<double>> const& triangles) {
    std::vector<Vec3<double>> vertices;
    std::vector<Face> faces;
    vertices.reserve(3 * triangles.size());
    faces.reserve(triangles.size());
    for (Triangle3<double> const& t : triangles) {
        // Indices are 32 bits wide, so the soup must have fewer than 2^32 corners.
        auto const i = static_cast<std::uint32_t>(vertices.size());
        vertices.insert(vertices.end(), {t.p0, t.p1, t.p2});
        faces.push_back({i, i + 1, i + 2});
    }
    BasicMesh mesh = WeldVerticesDouble(vertices, faces);
    // Sorting again is needed because welding returns the faces in input order when no vertex
    // repeats, and unique removes only neighbours.
    std::sort(mesh.faces.begin(), mesh.faces.end());
    mesh.faces.erase(std::unique(mesh.faces.begin(), mesh.faces.end()), mesh.faces.end());
    return mesh;
}

std::vector<Face> RemoveCollapsedFaces(std::vector<Face> const& faces, std::vector<Vec3<double>> const& vertices) {
    std::vector<Face> kept;
    kept.reserve(faces.size());
    for (Face const& f : faces)
        if (corners_distinct(corners(f, vertices)))
            kept.push_back(f);
    return kept;
}

std::vector<Face> CanonicalSortUnique(std::vector<Face> faces) {
    // Rotation keeps the winding: (2, 0, 1) becomes (0, 1, 2) and merges with it, while (0, 2, 1)
    // remains a separate face.
    for (Face& f : faces)
        f = canonical_triangle(f);
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    return faces;
}

std::vector<Face> ResolveDoubleSidedFaces(std::vector<Vec3<double>> const& vertices, std::vector<Face> faces) {
    return resolve_double_sided(vertices, std::move(faces));
}

std::vector<Face> ResolveDoubleSidedFaces(std::vector<Vec3<float>> const& vertices, std::vector<Face> faces) {
    return resolve_double_sided(vertices, std::move(faces));
}

std::uint64_t CountDuplicateDirectedEdges(std::vector<Face> const& faces) { return count_duplicate_edges(faces); }

}  // namespace gfx
