#pragma once
// Triangles as three corner positions, brought into one canonical corner order so that equal
// triangles compare equal, and their exact degeneracy tests. The mesh diagnostics, the half-edge
// clean-up and the OBJ loader find duplicate and double-sided triangles with these.
//
// Degeneracy is tested against fixed powers of two, not against a tolerance relative to the mesh:
// the meshes are authored in metres, and a triangle a few nanometres across is rubbish at any scale.

#include <vector>

#include "math_src/face.h"
#include "math_src/vec.h"

namespace math {

// Corners p0, p1, p2 in winding order.
template <typename T>
struct Triangle3 {
    Vec3<T> p0;
    Vec3<T> p1;
    Vec3<T> p2;
    friend bool operator==(Triangle3 const&, Triangle3 const&) = default;
};

static_assert(sizeof(Triangle3<float>) == 36 && sizeof(Triangle3<double>) == 72);

// Exact lexicographic order of coordinates. Numbers compare as usual (so 0 and -0 are equivalent);
// a NaN sorts after every number and is equivalent to any other NaN, which keeps this a strict weak
// order, so sorting and rotating input with NaN coordinates stays defined.
template <typename T>
constexpr bool coord_less(T a, T b) {
    return !(a != a) && (b != b || a < b);  // a != a: a is NaN
}

template <typename T>
constexpr bool lex_less(Vec3<T> const& a, Vec3<T> const& b) {
    if (coord_less(a.x, b.x) || coord_less(b.x, a.x))
        return coord_less(a.x, b.x);
    if (coord_less(a.y, b.y) || coord_less(b.y, a.y))
        return coord_less(a.y, b.y);
    return coord_less(a.z, b.z);
}

// By p0, then p1, then p2: the nine coordinates in order.
template <typename T>
constexpr bool lex_less(Triangle3<T> const& a, Triangle3<T> const& b) {
    if (lex_less(a.p0, b.p0) || lex_less(b.p0, a.p0))
        return lex_less(a.p0, b.p0);
    if (lex_less(a.p1, b.p1) || lex_less(b.p1, a.p1))
        return lex_less(a.p1, b.p1);
    return lex_less(a.p2, b.p2);
}

struct LexLess {
    template <typename V>
    constexpr bool operator()(V const& a, V const& b) const {
        return lex_less(a, b);
    }
};

// Canonical: p0 is a lexicographically smallest corner, and p1 is equivalent to it or p2 is not
// (two equal smallest corners stand first and second).
template <typename T>
constexpr bool triangle_is_canonical(Triangle3<T> const& t) {
    auto const same = [](Vec3<T> const& a, Vec3<T> const& b) { return !lex_less(a, b) && !lex_less(b, a); };
    return !lex_less(t.p1, t.p0) && !lex_less(t.p2, t.p0) && (same(t.p1, t.p0) || !same(t.p2, t.p0));
}

// Rotates (p0, p1, p2) -> (p1, p2, p0) until canonical; the winding is kept. Two rotations always
// suffice because the order is a strict weak order (also with NaN corners).
template <typename T>
constexpr Triangle3<T> canonical_rotation(Triangle3<T> t) {
    for (int i = 0; i < 2 && !triangle_is_canonical(t); ++i)
        t = {t.p1, t.p2, t.p0};
    return t;
}

// The canonical triangle of the corners f.a, f.b, f.c. Every index must be below the vertex count.
Triangle3<double> make_triangle_d(Face f, std::vector<Vec3<double>> const& vertices);
Triangle3<float> make_triangle_f(Face f, std::vector<Vec3<float>> const& vertices);
// One canonical triangle per face, in face order.
std::vector<Triangle3<float>> make_triangles(std::vector<Face> const& faces,
                                             std::vector<Vec3<float>> const& vertices);

bool triangle_is_canonical_d(Triangle3<double> const& t);
// normalise((p1 - p0) x (p2 - p0)); NaN components for a degenerate triangle (no guard: callers test
// validity first).
Vec3<double> triangle_normal_d(Triangle3<double> const& t);
// The squared area by Heron's formula, never below 0.
double triangle_area2_d(Triangle3<double> const& t);
// Not degenerate: squared area, each squared edge length above 2^-104 and the squared cross product of
// two edges above 2^-50.
bool triangle_is_valid_d(Triangle3<double> const& t);

// The single-precision test of the OBJ clean-up: squared Heron area and each squared edge length
// above 2^-46, squared cross product of two edges above 2^-21 (the zero-length vector threshold).
bool IsValidTriangle(Triangle3<float> const& t);

// Sorts lexicographically and removes exact duplicates, in place.
void sort_unique_triples(std::vector<Vec3<float>>& triples);

}  // namespace math
