#include "math_src/triangle3.h"

#include <algorithm>
#include <cmath>

#include "util_src/exception.h"

namespace math {
namespace {

template <typename T>
Triangle3<T> make_triangle(Face f, std::vector<Vec3<T>> const& vertices) {
    KESTEL_ASSERT_MSG(f.a < vertices.size() && f.b < vertices.size() && f.c < vertices.size(),
                      "face:" << f.a << f.b << f.c << "vertices:" << vertices.size());
    return canonical_rotation(Triangle3<T>{vertices[f.a], vertices[f.b], vertices[f.c]});
}

// Heron's formula in the evaluation order the thresholds were chosen for; rounding can push the
// product of a degenerate triangle slightly below zero, hence the clamp.
template <typename T>
T heron_area2(Triangle3<T> const& t) {
    T const a = length(t.p2 - t.p0);
    T const b = length(t.p0 - t.p1);
    T const c = length(t.p1 - t.p2);
    T const s = (a + (b + c)) * T(0.5);
    T const r = (s - a) * ((s - c) * (s * (s - b)));
    return r > 0 ? r : T(0);
}

// The area and edge tests compare with `edge_min_sq`; the cross product with `cross_min_sq`. Written
// as "above", so NaN coordinates make a triangle invalid.
template <typename T>
bool triangle_is_valid(Triangle3<T> const& t, T edge_min_sq, T cross_min_sq) {
    return heron_area2(t) > edge_min_sq && length_sq(t.p0 - t.p1) > edge_min_sq &&
           length_sq(t.p1 - t.p2) > edge_min_sq && length_sq(t.p2 - t.p0) > edge_min_sq &&
           length_sq(cross(t.p1 - t.p0, t.p2 - t.p0)) > cross_min_sq;
}

}  // namespace

Triangle3<double> make_triangle_d(Face f, std::vector<Vec3<double>> const& vertices) {
    return make_triangle(f, vertices);
}

Triangle3<float> make_triangle_f(Face f, std::vector<Vec3<float>> const& vertices) {
    return make_triangle(f, vertices);
}

std::vector<Triangle3<float>> make_triangles(std::vector<Face> const& faces,
                                             std::vector<Vec3<float>> const& vertices) {
    std::vector<Triangle3<float>> triangles;
    triangles.reserve(faces.size());
    for (Face const& f : faces)
        triangles.push_back(make_triangle(f, vertices));
    return triangles;
}

bool triangle_is_canonical_d(Triangle3<double> const& t) { return triangle_is_canonical(t); }

Vec3<double> triangle_normal_d(Triangle3<double> const& t) {
    Vec3<double> const n = cross(t.p1 - t.p0, t.p2 - t.p0);
    return n / length(n);
}

double triangle_area2_d(Triangle3<double> const& t) { return heron_area2(t); }

bool triangle_is_valid_d(Triangle3<double> const& t) {
    return triangle_is_valid(t, 0x1p-104, zero_length_sq_d);
}

bool IsValidTriangle(Triangle3<float> const& t) {
    return triangle_is_valid(t, 0x1p-46f, zero_length_sq);
}

void sort_unique_triples(std::vector<Vec3<float>>& triples) {
    std::sort(triples.begin(), triples.end(), LexLess{});
    triples.erase(std::unique(triples.begin(), triples.end()), triples.end());
}

}  // namespace math
