#pragma once
// Solids for figures, animals and vehicles: tubes between two points, boxes and hexahedra in any
// orientation, ellipsoids; a model as a list of named pieces, written whole (static models) or as
// three key frames of one soup (animated models). Builds on model_kit.h.

#include <functional>
#include <string>
#include <vector>

#include "models/model_kit.h"

namespace models {

inline mesh_t transformed(mesh_t m, std::function<vec3(vec3)> const& f) {
    for (vec3& p : m.v)
        p = f(p);
    return m;
}

inline void append(mesh_t& into, mesh_t const& m) {
    int const base = static_cast<int>(into.v.size());
    into.v.insert(into.v.end(), m.v.begin(), m.v.end());
    for (std::vector<int> f : m.faces) {
        for (int& i : f)
            i += base;
        into.faces.push_back(std::move(f));
    }
}

// Two unit vectors across direction d (any length), forming a right-handed frame with it.
inline std::pair<vec3, vec3> across(vec3 d) {
    d = d / math::length(d);
    vec3 const ref = std::abs(d.z) < 0.9 ? vec3{0, 0, 1} : vec3{1, 0, 0};
    vec3 u = math::cross(ref, d);
    u = u / math::length(u);
    return {u, math::cross(d, u)};
}

// A tube of `sides` sides from a (radius r0) to b (radius r1), capped flat.
inline mesh_t tube(vec3 a, vec3 b, double r0, double r1, int sides) {
    auto const [u, w] = across(b - a);
    mesh_t m;
    for (int i = 0; i < sides; ++i) {
        double const t = 2.0 * kPi * (i + 0.5) / sides;
        vec3 const dir = u * std::cos(t) + w * std::sin(t);
        m.add(a + dir * r0);
        m.add(b + dir * r1);
    }
    add_prism_faces(m, sides, (a + b) * 0.5);
    return m;
}

// A convex hexahedron from its eight corners, numbered as box() numbers them: bit 2 picks the +x
// side, bit 1 the +y side, bit 0 the top.
inline mesh_t hexa(std::array<vec3, 8> const& c) {
    mesh_t m;
    vec3 centre;
    for (vec3 const& p : c) {
        m.add(p);
        centre += p * 0.125;
    }
    for (std::vector<int> const& q : std::vector<std::vector<int>>{
             {0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}})
        add_face(m, q, centre);
    return m;
}

// A box of half sizes h around c, its axes x', y', z' = ax, ay, az (unit, perpendicular).
inline mesh_t oriented_box(vec3 c, vec3 ax, vec3 ay, vec3 az, vec3 h) {
    std::array<vec3, 8> corners;
    for (int i = 0; i < 8; ++i)
        corners[i] = c + ax * ((i & 4) ? h.x : -h.x) + ay * ((i & 2) ? h.y : -h.y) + az * ((i & 1) ? h.z : -h.z);
    return hexa(corners);
}

// A box along the segment a..b (its length), `half_w` across it horizontally, `half_t` across both.
inline mesh_t bar(vec3 a, vec3 b, double half_w, double half_t) {
    vec3 const d = (b - a) / math::length(b - a);
    auto const [u, w] = across(d);
    return oriented_box((a + b) * 0.5, u, w, d, {half_w, half_t, math::length(b - a) * 0.5});
}

inline mesh_t ellipsoid(vec3 c, vec3 r, int levels = 1) {
    return transformed(icosphere(levels), [&](vec3 p) { return vec3{c.x + p.x * r.x, c.y + p.y * r.y, c.z + p.z * r.z}; });
}

// An ellipsoid whose long axis runs from a to b, radius r across it.
inline mesh_t ellipsoid_between(vec3 a, vec3 b, double r, int levels = 1) {
    vec3 const c = (a + b) * 0.5;
    double const half = math::length(b - a) * 0.5;
    vec3 const d = (b - a) / (2.0 * half);
    auto const [u, w] = across(d);
    return transformed(icosphere(levels), [&](vec3 p) { return c + u * (p.x * r) + w * (p.y * r) + d * (p.z * half); });
}

// A cone of `sides` sides from its base centre a (radius r) to its tip b.
inline mesh_t cone_between(vec3 a, vec3 b, double r, int sides) {
    double const h = math::length(b - a);
    vec3 const d = (b - a) / h;
    auto const [u, w] = across(d);
    return transformed(cone(0, 0, r, 0, h, sides), [&](vec3 p) { return a + u * p.x + w * p.y + d * p.z; });
}

// A cylinder of `sides` sides along x from x0 to x1 around (y, z).
inline mesh_t cylinder_x(double x0, double x1, double y, double z, double radius, int sides) {
    return tube({x0, y, z}, {x1, y, z}, radius, radius, sides);
}

// One named piece of a model: its object name (the loader's part is the name up to the first "_")
// and its material.
struct piece_t {
    std::string name;
    std::string material;
    mesh_t mesh;
};

// The closest two vertices of the pieces, as a check that the loader has nothing to snap together.
inline void check_spacing(std::string const& model, std::vector<piece_t> const& pieces) {
    struct at_t {
        vec3 p;
        std::string const* piece;
    };
    std::vector<at_t> all;
    for (piece_t const& p : pieces)
        for (vec3 const& v : p.mesh.v)
            all.push_back({v, &p.name});
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            if (math::length(all[i].p - all[j].p) < 0.0055) {
                char at[96];
                std::snprintf(at, sizeof at, " at (%.3f %.3f %.3f)", all[i].p.x, all[i].p.y, all[i].p.z);
                fail(model + ": two vertices closer than 0.0055 (" + *all[i].piece + ", " + *all[j].piece + ")" + at);
            }
}

inline std::vector<piece_t> scaled(std::vector<piece_t> pieces, double s) {
    for (piece_t& p : pieces)
        for (vec3& v : p.mesh.v)
            v = v * s;
    return pieces;
}

// A static model: one object per piece, each with its material.
inline void write_pieces(std::filesystem::path const& out, std::string const& stem,
                         std::vector<material_t> const& materials, std::vector<piece_t> const& pieces) {
    check_spacing(stem, pieces);
    model_writer w(stem);
    for (material_t const& m : materials)
        w.material(m);
    for (piece_t const& p : pieces)
        w.object(p.name, p.material, p.mesh);
    w.write(out);
}

// A three-frame animated model: each frame's pieces merged into one group "frame<i>". The frames
// must be built alike (same pieces, same vertex order), so corner i is the same corner in each.
inline void write_frames(std::filesystem::path const& out, std::string const& stem,
                         std::array<std::vector<piece_t>, 3> const& frames) {
    model_writer w(stem);
    std::size_t count = 0;
    for (int f = 0; f < 3; ++f) {
        check_spacing(stem + " frame " + std::to_string(f), frames[f]);
        mesh_t soup;
        for (piece_t const& p : frames[f])
            append(soup, p.mesh);
        if (f == 0)
            count = soup.v.size();
        else if (soup.v.size() != count)
            fail(stem + ": frames differ in vertex count");
        w.frame("frame" + std::to_string(f), soup);
    }
    w.write(out);
}

}  // namespace models
