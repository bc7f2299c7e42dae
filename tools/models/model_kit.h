#pragma once
// The model baker's kit: an indexed polygon soup, the solids the stand-in models are built from, and
// the writer of an OBJ file with its MTL file. Every family of models (models/*.cpp) builds on it.
//
// Conventions of every model: metres, z up, standing on z = 0, faces counter-clockwise seen from
// outside. No two distinct vertices lie closer than 0.005 (the loader would snap them together), and
// every solid is closed, so the loader has nothing to repair. Fixed seeds: repeated bakes give the
// same bytes.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "math_src/vec.h"

namespace models {

using vec3 = math::Vec3<double>;

constexpr double kPi = 3.14159265358979323846;

[[noreturn]] inline void fail(std::string const& message) {
    std::fprintf(stderr, "zuv_model_gen: %s\n", message.c_str());
    std::exit(1);
}

// An indexed polygon soup: faces of three or four corners (quads are written as quads, so the
// reader's quad cutting is exercised), indices 0-based into `v`.
struct mesh_t {
    std::vector<vec3> v;
    std::vector<std::vector<int>> faces;

    int add(vec3 p) {
        v.push_back(p);
        return static_cast<int>(v.size()) - 1;
    }
};

// Turns a face of a convex solid so that it faces away from `inside`.
inline void orient_outward(mesh_t& m, std::vector<int>& face, vec3 inside) {
    vec3 const a = m.v[face[0]], b = m.v[face[1]], c = m.v[face[2]];
    vec3 const n = math::cross(b - a, c - a);
    if (math::dot(n, a - inside) < 0.0)
        std::reverse(face.begin(), face.end());
}

inline void add_face(mesh_t& m, std::vector<int> face, vec3 inside) {
    orient_outward(m, face, inside);
    m.faces.push_back(std::move(face));
}

// An axis-aligned box.
inline mesh_t box(vec3 lo, vec3 hi) {
    mesh_t m;
    for (int i = 0; i < 8; ++i)
        m.add({(i & 4) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 1) ? hi.z : lo.z});
    vec3 const centre = (lo + hi) * 0.5;
    for (std::vector<int> const& q : std::vector<std::vector<int>>{
             {0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}})
        add_face(m, q, centre);
    return m;
}

// The faces of a prism whose vertices go round its `sides` corners, bottom then top at each: a quad
// per side, then both caps as triangle fans.
inline void add_prism_faces(mesh_t& m, int sides, vec3 centre) {
    for (int i = 0; i < sides; ++i) {
        int const j = (i + 1) % sides;
        add_face(m, {2 * i, 2 * j, 2 * j + 1, 2 * i + 1}, centre);
    }
    for (int i = 1; i + 1 < sides; ++i) {
        add_face(m, {0, 2 * i, 2 * (i + 1)}, centre);
        add_face(m, {1, 2 * i + 1, 2 * (i + 1) + 1}, centre);
    }
}

// A vertical prism of `sides` sides from z0 to z1 around (cx, cy); flat caps as triangle fans.
inline mesh_t prism(double cx, double cy, double radius, double z0, double z1, int sides) {
    mesh_t m;
    for (int i = 0; i < sides; ++i) {
        double const a = 2.0 * kPi * i / sides;
        m.add({cx + radius * std::cos(a), cy + radius * std::sin(a), z0});
        m.add({cx + radius * std::cos(a), cy + radius * std::sin(a), z1});
    }
    vec3 const centre{cx, cy, (z0 + z1) * 0.5};
    add_prism_faces(m, sides, centre);
    return m;
}

// A cone standing on a flat base of `sides` sides.
inline mesh_t cone(double cx, double cy, double radius, double z0, double z1, int sides) {
    mesh_t m;
    int const apex = m.add({cx, cy, z1});
    int const base = m.add({cx, cy, z0});
    for (int i = 0; i < sides; ++i) {
        double const a = 2.0 * kPi * (i + 0.5) / sides;
        m.add({cx + radius * std::cos(a), cy + radius * std::sin(a), z0});
    }
    vec3 const centre{cx, cy, z0 + (z1 - z0) * 0.25};
    for (int i = 0; i < sides; ++i) {
        int const r0 = 2 + i, r1 = 2 + (i + 1) % sides;
        add_face(m, {apex, r0, r1}, centre);
        add_face(m, {base, r1, r0}, centre);
    }
    return m;
}

// A gabled prism along x: a rectangle of half-width `half_y` at z0 rising to a ridge at z1.
inline mesh_t gable(double x0, double x1, double half_y, double z0, double z1) {
    mesh_t m;
    for (double const x : {x0, x1}) {
        m.add({x, -half_y, z0});
        m.add({x, half_y, z0});
        m.add({x, 0.0, z1});
    }
    vec3 const centre{(x0 + x1) * 0.5, 0.0, z0 + (z1 - z0) * 0.3};
    add_face(m, {0, 1, 2}, centre);
    add_face(m, {3, 4, 5}, centre);
    add_face(m, {0, 3, 4, 1}, centre);
    add_face(m, {0, 2, 5, 3}, centre);
    add_face(m, {1, 4, 5, 2}, centre);
    return m;
}

// A flat quad with the given corners, facing along `outward`.
inline mesh_t quad(std::array<vec3, 4> const& corners, vec3 outward) {
    mesh_t m;
    for (vec3 const& c : corners)
        m.add(c);
    vec3 const centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25;
    add_face(m, {0, 1, 2, 3}, centre - outward);
    return m;
}

// A unit icosphere subdivided `levels` times, its faces outward.
inline mesh_t icosphere(int levels) {
    double const t = (1.0 + std::sqrt(5.0)) / 2.0;
    mesh_t m;
    for (vec3 const& p : std::vector<vec3>{{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                           {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}})
        m.add(p / math::length(p));
    std::vector<std::array<int, 3>> tris = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                            {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                            {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                            {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (int level = 0; level < levels; ++level) {
        std::vector<std::array<int, 3>> finer;
        std::vector<std::pair<std::pair<int, int>, int>> midpoints;
        auto const mid = [&](int a, int b) {
            std::pair<int, int> const key{std::min(a, b), std::max(a, b)};
            for (auto const& [k, i] : midpoints)
                if (k == key)
                    return i;
            vec3 const p = (m.v[a] + m.v[b]) * 0.5;
            int const i = m.add(p / math::length(p));
            midpoints.push_back({key, i});
            return i;
        };
        for (auto const& [a, b, c] : tris) {
            int const ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
            finer.insert(finer.end(), {{a, ab, ca}, {b, bc, ab}, {c, ca, bc}, {ab, bc, ca}});
        }
        tris = std::move(finer);
    }
    for (auto const& [a, b, c] : tris)
        add_face(m, {a, b, c}, {0, 0, 0});
    return m;
}

// A hash in [0, 1) of a vertex number: the stone's bumps.
inline double bump(std::uint32_t i, std::uint32_t seed) {
    std::uint32_t h = i * 0x9E3779B1u ^ seed * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<double>(h % 10000u) / 10000.0;
}

struct material_t {
    std::string name;
    vec3 kd;
    double ns = 20.0;
};

// One OBJ file with its objects, and the MTL file of its materials.
class model_writer {
public:
    explicit model_writer(std::string stem) : stem_(std::move(stem)) {
        obj_ << "# Zuvella stand-in model " << stem_ << ".obj (tools/model_gen.cpp)\n";
    }

    void material(material_t const& m) { materials_.push_back(m); }

    // `normals`: also write one vertex normal per vertex (pointing away from the mesh's centre) and
    // name it in the faces as position//normal.
    void object(std::string const& name, std::string const& material, mesh_t const& m, bool normals = false) {
        obj_ << "o " << name << "\n";
        if (!material.empty())
            obj_ << "usemtl " << material << "\n";
        char line[160];
        vec3 centre;
        for (vec3 const& p : m.v)
            centre += p / static_cast<double>(m.v.size());
        for (vec3 const& p : m.v) {
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", p.x, p.y, p.z);
            obj_ << line;
        }
        if (normals) {
            for (vec3 const& p : m.v) {
                vec3 const n = (p - centre) / math::length(p - centre);
                std::snprintf(line, sizeof line, "vn %.4f %.4f %.4f\n", n.x, n.y, n.z);
                obj_ << line;
            }
        }
        for (std::vector<int> const& f : m.faces) {
            obj_ << "f";
            for (int const i : f) {
                obj_ << " " << base_ + i;
                if (normals)
                    obj_ << "//" << normal_base_ + i;
            }
            obj_ << "\n";
        }
        base_ += static_cast<int>(m.v.size());
        if (normals)
            normal_base_ += static_cast<int>(m.v.size());
    }

    // A key frame of an animated model: a group of the file.
    void frame(std::string const& name, mesh_t const& m) { object(name, "", m); }

    void write(std::filesystem::path const& folder) const {
        write_text(folder / (stem_ + ".obj"), (materials_.empty() ? "" : "mtllib " + stem_ + ".mtl\n") + obj_.str());
        if (materials_.empty())
            return;
        std::ostringstream mtl;
        char line[160];
        for (material_t const& m : materials_) {
            mtl << "newmtl " << m.name << "\n";
            std::snprintf(line, sizeof line, "Ns %.2f\nKa 0.000000 0.000000 0.000000\nKd %.6f %.6f %.6f\n", m.ns, m.kd.x,
                          m.kd.y, m.kd.z);
            mtl << line << "Ks 0.100000 0.100000 0.100000\nd 1.0\nillum 2\n\n";
        }
        write_text(folder / (stem_ + ".mtl"), mtl.str());
    }

private:
    static void write_text(std::filesystem::path const& path, std::string const& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out)
            fail(path.string() + ": cannot write");
    }

    std::string stem_;
    std::ostringstream obj_;
    std::vector<material_t> materials_;
    int base_ = 1;  // OBJ indices start at 1 and run through the whole file
    int normal_base_ = 1;
};

}  // namespace models
