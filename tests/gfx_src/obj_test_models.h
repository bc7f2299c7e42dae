#pragma once
// Helpers of the model tests: OBJ texts written from triangles, and the bytes of loaded vertex and
// strip buffers read back as triangles, independently of the loader's own code.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "gl_src/gl_vbo_holder.h"
#include "math_src/vec.h"

namespace test {

using vec3f = math::Vec3<float>;
using tri3f = std::array<vec3f, 3>;

// One object of an OBJ text, one "v" line per corner, so every triangle has corners of its own.
struct obj_object_t {
    std::string name;
    std::vector<std::array<math::Vec3<double>, 3>> triangles;
    std::string material;  // no "usemtl" line when empty
};

inline std::string obj_text(std::vector<obj_object_t> const& objects) {
    std::ostringstream out;
    out.precision(17);
    int base = 1;
    for (obj_object_t const& o : objects) {
        if (!o.name.empty())
            out << "o " << o.name << "\n";
        if (!o.material.empty())
            out << "usemtl " << o.material << "\n";
        for (auto const& t : o.triangles)
            for (auto const& p : t)
                out << "v " << p.x << " " << p.y << " " << p.z << "\n";
        for (std::size_t i = 0; i < o.triangles.size(); ++i, base += 3)
            out << "f " << base << " " << base + 1 << " " << base + 2 << "\n";
    }
    return out.str();
}

// A closed tetrahedron with outward faces, its lowest corner at `at`, `size` across.
inline std::vector<std::array<math::Vec3<double>, 3>> tetrahedron(math::Vec3<double> at, double size = 1.0) {
    math::Vec3<double> const a = at, b = at + math::Vec3<double>{size, 0, 0}, c = at + math::Vec3<double>{0, size, 0},
                             d = at + math::Vec3<double>{0, 0, size};
    return {{a, c, b}, {a, b, d}, {b, c, d}, {c, a, d}};
}

// Element i of the vertex stream at byte `offset` of the holder's interleaved bytes.
template <typename T>
T vertex_element(gl::GLVBOHolder const& holder, std::size_t i, std::size_t offset) {
    T value;
    std::memcpy(&value, holder.raw_data().data() + i * holder.stride() + offset, sizeof(T));
    return value;
}

inline std::vector<vec3f> positions_at(gl::GLVBOHolder const& holder, std::size_t offset, std::size_t first = 0,
                                       std::size_t count = SIZE_MAX) {
    std::vector<vec3f> out;
    std::size_t const end = count == SIZE_MAX ? holder.vertex_count() : first + count;
    for (std::size_t i = first; i < end; ++i)
        out.push_back(vertex_element<vec3f>(holder, i, offset));
    return out;
}

inline bool vec_less(vec3f const& a, vec3f const& b) {
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
}

// The rotation that starts at the smallest corner: the same triangle in the same winding compares equal.
inline tri3f rotated_to_smallest(tri3f t) {
    while (vec_less(t[1], t[0]) || vec_less(t[2], t[0]))
        t = {t[1], t[2], t[0]};
    return t;
}

inline bool tri_less(tri3f const& a, tri3f const& b) {
    for (int k = 0; k < 3; ++k) {
        if (vec_less(a[k], b[k]))
            return true;
        if (vec_less(b[k], a[k]))
            return false;
    }
    return false;
}

inline std::vector<tri3f> sorted(std::vector<tri3f> t, bool unique) {
    for (tri3f& x : t)
        x = rotated_to_smallest(x);
    std::sort(t.begin(), t.end(), tri_less);
    if (unique)
        t.erase(std::unique(t.begin(), t.end()), t.end());
    return t;
}

// Triangles of a position list read three at a time.
inline std::vector<tri3f> soup_triangles(std::vector<vec3f> const& p) {
    std::vector<tri3f> out;
    for (std::size_t i = 0; i + 2 < p.size(); i += 3)
        out.push_back({p[i], p[i + 1], p[i + 2]});
    return out;
}

// What GL draws from a strip of positions: triangle i is (s[i], s[i+1], s[i+2]), its winding reversed
// on odd i; a triple with a repeated position draws nothing.
inline std::vector<tri3f> strip_triangles(std::vector<vec3f> const& s) {
    std::vector<tri3f> out;
    for (std::size_t i = 0; i + 2 < s.size(); ++i) {
        vec3f a = s[i], b = s[i + 1], c = s[i + 2];
        if (a == b || b == c || c == a)
            continue;
        if (i % 2 == 1)
            std::swap(a, c);
        out.push_back({a, b, c});
    }
    return out;
}

}  // namespace test
