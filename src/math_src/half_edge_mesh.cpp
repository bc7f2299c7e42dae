/*
 * Turns a loose list of triangles into a cleaned mesh with linked half-edges. The helpers edit the
 * vertex and face lists in place, one after another, and each relies on the state the previous one
 * left: valid indices, then welded vertices, then canonical sorted faces. Only after that are the
 * lists moved into the members, from which the lookup tables are derived.
 */
#include "math_src/half_edge_mesh.h"

#include <algorithm>

#include "math_src/face_mesh_alg.h"
#include "math_src/triangle3.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace math {
namespace {

using vertices_t = std::vector<Vec3<double>>;

// Runs before anything else because weld_vertices uses the face indices to read the vertex list
// without a check of its own.
void check_indices(vertices_t const& vertices, std::vector<Face> const& faces) {
    for (Face const& f : faces)
        KESTEL_ASSERT_MSG(f.a < vertices.size() && f.b < vertices.size() && f.c < vertices.size(),
                          "face:" << f.a << f.b << f.c << "vertices:" << vertices.size());
}

// Exactly equal positions become one vertex. Without duplicates the lists stay as they are, so a
// clean mesh keeps its vertex order.
void weld_vertices(vertices_t& vertices, std::vector<Face>& faces) {
    vertices_t unique = vertices;
    std::sort(unique.begin(), unique.end(), LexLess{});
    // std::unique only drops equal neighbours, so it needs the sort above.
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    if (unique.size() == vertices.size())
        return;
    // Positions P, Q, P with P sorting before Q leave unique = P, Q, so the old indices 0, 1, 2
    // become 0, 1, 0.
    auto const new_index = [&](std::uint32_t old) {
        auto const it = std::lower_bound(unique.begin(), unique.end(), vertices[old], LexLess{});
        return static_cast<std::uint32_t>(it - unique.begin());
    };
    for (Face& f : faces)
        f = {new_index(f.a), new_index(f.b), new_index(f.c)};
    // The old list must live until here, since new_index looks up positions in it for every face.
    vertices = std::move(unique);
}

bool has_repeated_corner(Triangle3<double> const& t) { return t.p0 == t.p1 || t.p1 == t.p2 || t.p2 == t.p0; }

// Compares positions, not indices, so a face that names one vertex twice goes as well.
void remove_singular_faces(vertices_t const& vertices, std::vector<Face>& faces) {
    std::erase_if(faces, [&](Face const& f) { return has_repeated_corner(make_triangle_d(f, vertices)); });
}

void sort_canonical_unique(std::vector<Face>& faces) {
    for (Face& f : faces)
        f = canonical_triangle(f);
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
}

// Of a face and its reverse, the one facing up (normal with a positive third component) stays; a
// degenerate pair goes entirely. Faces arrive sorted and unique, and leave so.
void remove_doublesided_faces(vertices_t const& vertices, std::vector<Face>& faces) {
    std::vector<Face> doomed;
    for (Face const& a : faces) {
        // For a = (0, 1, 2) the reverse in canonical form is (0, 2, 1). The test a < b handles a
        // pair once, from its smaller face.
        Face const b = canonical_triangle(reversed(a));
        if (!(a < b) || !std::binary_search(faces.begin(), faces.end(), b))
            continue;
        Triangle3<double> const ta = make_triangle_d(a, vertices);
        Triangle3<double> const tb = make_triangle_d(b, vertices);
        if (has_repeated_corner(ta) || has_repeated_corner(tb)) {
            doomed.insert(doomed.end(), {a, b});
        } else if (triangle_is_valid_d(ta) && triangle_is_valid_d(tb)) {
            // A normal whose z is exactly 0 counts as not facing up, so a is dropped and b stays.
            doomed.push_back(triangle_normal_d(ta).z > 0 ? b : a);
        } else {
            // At least one of the two is invalid here: a goes if b is valid, otherwise b goes, so
            // one face of the pair remains.
            doomed.push_back(triangle_is_valid_d(tb) ? a : b);
        }
    }
    // The faces are erased only now because the loop above searches the list while walking it.
    // Erasing keeps the order, so the result is still sorted.
    std::sort(doomed.begin(), doomed.end());
    std::erase_if(faces, [&](Face const& f) { return std::binary_search(doomed.begin(), doomed.end(), f); });
}

}  // namespace

void HalfEdgeMesh::Initialize(std::vector<Vec3<double>> vertices, std::vector<Face> faces) {
    check_indices(vertices, faces);
    std::uint64_t const before = count_duplicate_edges(faces);

    weld_vertices(vertices, faces);
    remove_singular_faces(vertices, faces);
    sort_canonical_unique(faces);
    remove_doublesided_faces(vertices, faces);

    std::uint64_t const after = count_duplicate_edges(faces);
    if (after != 0) {
        LOG_W << "Weird faces before clean" << before;
        LOG_W << "Weird faces after clean" << after;
    }

    vertices_ = std::move(vertices);
    faces_ = std::move(faces);  // canonical and sorted since sort_canonical_unique
    // The tables store positions in faces_, so they hold only while its order stays unchanged.
    vidx_to_faceidxs_ = make_vidx_to_faceidxs(faces_, vertices_.size());
    vidx_to_adjvidxs_ = make_vidx_to_adjvidxs(faces_, vertices_.size());
    halfedges_ = make_opposite_edge(make_edges(faces_));
    border_halfedges_.clear();
    for (std::uint32_t h = 0; h < halfedges_.size(); ++h)
        if (halfedges_[h].opposite == Halfedge::none)
            border_halfedges_.push_back(h);
    fidx_to_eidx_ = make_fidx_to_eidx(faces_, halfedges_);
}

}  // namespace math
