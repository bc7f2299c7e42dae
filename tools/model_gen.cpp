// Bakes the game's procedural stand-in models into <out>/ (created when missing): Wavefront OBJ files
// with their MTL files, built from boxes, prisms, cones and a displaced sphere, under the file, object
// and part names the renderers look up. Three-frame animated models go to <out>/animated/.
//
//   zuv_model_gen <out folder>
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

namespace {

using vec3 = math::Vec3<double>;

constexpr double kPi = 3.14159265358979323846;

[[noreturn]] void fail(std::string const& message) {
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
void orient_outward(mesh_t& m, std::vector<int>& face, vec3 inside) {
    vec3 const a = m.v[face[0]], b = m.v[face[1]], c = m.v[face[2]];
    vec3 const n = math::cross(b - a, c - a);
    if (math::dot(n, a - inside) < 0.0)
        std::reverse(face.begin(), face.end());
}

void add_face(mesh_t& m, std::vector<int> face, vec3 inside) {
    orient_outward(m, face, inside);
    m.faces.push_back(std::move(face));
}

// An axis-aligned box.
mesh_t box(vec3 lo, vec3 hi) {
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
void add_prism_faces(mesh_t& m, int sides, vec3 centre) {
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
mesh_t prism(double cx, double cy, double radius, double z0, double z1, int sides) {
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
mesh_t cone(double cx, double cy, double radius, double z0, double z1, int sides) {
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
mesh_t gable(double x0, double x1, double half_y, double z0, double z1) {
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
mesh_t quad(std::array<vec3, 4> const& corners, vec3 outward) {
    mesh_t m;
    for (vec3 const& c : corners)
        m.add(c);
    vec3 const centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25;
    add_face(m, {0, 1, 2, 3}, centre - outward);
    return m;
}

// A unit icosphere subdivided `levels` times, its faces outward.
mesh_t icosphere(int levels) {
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
double bump(std::uint32_t i, std::uint32_t seed) {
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

// A spruce ("gran"): a trunk and three stacked cones of needles. Parts "trunk" and "leaves_" (the tree
// renderer keeps parts containing "trunk" and "lea").
void fir_tree(std::filesystem::path const& out) {
    model_writer w("tree_gran_tall0");
    w.material({"bark", {0.32, 0.22, 0.14}});
    w.material({"needles", {0.10, 0.30, 0.16}, 8.0});
    w.object("trunk", "bark", prism(0, 0, 0.16, 0.0, 1.4, 8));
    w.object("leaves_lower", "needles", cone(0, 0, 1.5, 0.8, 3.2, 10));
    w.object("leaves_middle", "needles", cone(0, 0, 1.15, 2.1, 4.3, 9));
    w.object("leaves_upper", "needles", cone(0, 0, 0.8, 3.3, 5.6, 8));
    w.write(out);
}

// A small cabin ("lappkata"): walls, roof, windows, a door, a chimney, snow on the roof, the chimney's
// smoke point and a lamp over the door. Part names follow the house renderer's colour prefixes (wall,
// border, roof, window, base, wood, snow) and its anchors (id_chimney, id_light...).
void small_house(std::filesystem::path const& out) {
    model_writer w("house_lappkata0");
    w.material({"wall", {0.55, 0.20, 0.14}});
    w.material({"border", {0.92, 0.90, 0.85}});
    w.material({"roof", {0.22, 0.22, 0.24}});
    w.material({"window", {0.95, 0.80, 0.40}, 80.0});
    w.material({"stone", {0.45, 0.45, 0.45}});
    w.material({"wood", {0.40, 0.27, 0.16}});
    w.material({"snow", {0.95, 0.97, 1.00}});
    w.object("base", "stone", box({-2.1, -1.6, 0.0}, {2.1, 1.6, 0.3}));
    w.object("wall", "wall", box({-2.0, -1.5, 0.3}, {2.0, 1.5, 2.5}));
    w.object("roof", "roof", gable(-2.3, 2.3, 1.8, 2.5, 3.9));
    w.object("snow_roof", "snow", gable(-2.25, 2.25, 1.7, 2.62, 4.05));
    w.object("border_chimney", "border", box({0.9, 0.3, 2.6}, {1.3, 0.7, 4.4}));
    w.object("wood_door", "wood", box({-0.4, -1.56, 0.3}, {0.4, -1.5, 2.0}));
    double const f = -1.52;  // window panes stand just proud of the front and back walls
    w.object("window_front", "window", quad({{{1.0, f, 1.2}, {1.6, f, 1.2}, {1.6, f, 1.9}, {1.0, f, 1.9}}}, {0, -1, 0}));
    w.object("window_back", "window",
             quad({{{-1.6, -f, 1.2}, {-0.6, -f, 1.2}, {-0.6, -f, 1.9}, {-1.6, -f, 1.9}}}, {0, 1, 0}));
    w.object("id_chimney", "border",
             quad({{{0.95, 0.35, 4.41}, {1.25, 0.35, 4.41}, {1.25, 0.65, 4.41}, {0.95, 0.65, 4.41}}}, {0, 0, 1}));
    w.object("id_light_door", "window",
             quad({{{-0.1, -1.58, 2.15}, {0.1, -1.58, 2.15}, {0.1, -1.58, 2.35}, {-0.1, -1.58, 2.35}}}, {0, -1, 0}));
    w.write(out);
}

// A slalom gate pole with its flag, and the beam drawn between gate poles.
void slalom_pole(std::filesystem::path const& out) {
    model_writer pole("slalompole_gate_trial");
    pole.material({"pole", {0.85, 0.10, 0.10}});
    pole.material({"flag", {0.10, 0.25, 0.85}});
    pole.object("pole", "pole", prism(0, 0, 0.025, 0.0, 1.8, 8));
    pole.object("flag", "flag", box({0.03, -0.006, 1.2}, {0.6, 0.006, 1.7}));
    pole.write(out);

    model_writer beam("slalompole_beam");
    beam.material({"beam", {0.95, 0.60, 0.05}});
    beam.object("beam", "beam", box({0.0, -0.03, -0.03}, {1.0, 0.03, 0.03}));
    beam.write(out);
}

// A boulder: an icosphere with bumps, squashed, sunk a little into the ground. Its file carries vertex
// normals, which the loader reads and ignores.
void rock(std::filesystem::path const& out) {
    mesh_t m = icosphere(2);
    for (std::size_t i = 0; i < m.v.size(); ++i) {
        double const r = 0.85 + 0.3 * bump(static_cast<std::uint32_t>(i), 7);
        m.v[i] = {m.v[i].x * r * 1.2, m.v[i].y * r * 0.9, m.v[i].z * r * 0.7 + 0.5};
    }
    model_writer w("standing_stone0");
    w.material({"stone", {0.50, 0.49, 0.47}});
    w.object("stone", "stone", m, true);
    w.write(out);
}

// A small bird, three key frames of one triangle soup: wings up, level and down. Every vertex has its
// own x, and the wings move only in y and z, so the exact welding orders the vertices alike in every
// frame and the three strips come out the same length.
mesh_t bird_frame(double tip_z, double tip_y) {
    mesh_t m;
    // Body: a stretched octahedron from the beak to the tail.
    int const beak = m.add({0.25, 0.0, 0.01});
    int const tail = m.add({-0.20, 0.0, 0.02});
    std::array<int, 4> const ring = {m.add({0.030, 0.0, 0.06}), m.add({0.019, 0.06, 0.0}), m.add({0.010, 0.0, -0.05}),
                                     m.add({0.041, -0.06, 0.0})};
    vec3 const body_centre{0.02, 0.0, 0.005};
    for (int i = 0; i < 4; ++i) {
        add_face(m, {beak, ring[i], ring[(i + 1) % 4]}, body_centre);
        add_face(m, {tail, ring[(i + 1) % 4], ring[i]}, body_centre);
    }
    // Wings: thin tetrahedra from the shoulder to the tip.
    for (double const side : {1.0, -1.0}) {
        double const dx = side > 0 ? 0.0 : -0.002;  // keeps each x unique
        int const front = m.add({0.081 + dx, 0.05 * side, 0.0});
        int const back = m.add({-0.041 + dx, 0.055 * side, 0.0});
        int const tip = m.add({0.001 + dx, tip_y * side, tip_z});
        int const spar = m.add({0.023 + dx, 0.05 * side, 0.015});
        vec3 const centre = (m.v[front] + m.v[back] + m.v[tip] + m.v[spar]) * 0.25;
        for (std::vector<int> const& t : std::vector<std::vector<int>>{
                 {front, back, tip}, {front, tip, spar}, {back, spar, tip}, {front, spar, back}})
            add_face(m, t, centre);
    }
    for (vec3& p : m.v)
        p.z += 0.3;  // perched above its origin, so every frame stays above ground
    return m;
}

void bird(std::filesystem::path const& out) {
    model_writer w("moving_bird");
    w.frame("frame0", bird_frame(0.16, 0.32));
    w.frame("frame1", bird_frame(0.0, 0.36));
    w.frame("frame2", bird_frame(-0.13, 0.33));
    w.write(out);
}


// --- Riders. A character model holds one piece per rider part, each modelled in the part's own frame:
// local z runs along the posed segment (from its first joint to its second), local y along the
// segment's roll vector (the rider's left on the limbs, the ski's or board's normal on skis and
// boards), local x across both. So x is forward on the shins, thighs and head, backward on the torso
// and upper arms, and across skis and boards, which lie flat in x and z with their tips at -z.
// The renderer centres each part on its box (or on its "...bbox" group) and stretches the box's z
// extent onto the segment, so each part's geometry spans its segment exactly.

mesh_t moved(mesh_t m, vec3 offset) {
    for (vec3& p : m.v)
        p = p + offset;
    return m;
}

// An ellipsoid of radii r around c.
mesh_t ellipsoid(vec3 c, vec3 r, int levels) {
    mesh_t m = icosphere(levels);
    for (vec3& p : m.v)
        p = {c.x + p.x * r.x, c.y + p.y * r.y, c.z + p.z * r.z};
    return m;
}

// A tapered prism along z with an elliptic section: radii (rx0, ry0) at z0, (rx1, ry1) at z1.
mesh_t limb(double z0, double z1, double rx0, double ry0, double rx1, double ry1, int sides) {
    mesh_t m;
    for (int i = 0; i < sides; ++i) {
        double const a = 2.0 * kPi * (i + 0.5) / sides;
        m.add({rx0 * std::cos(a), ry0 * std::sin(a), z0});
        m.add({rx1 * std::cos(a), ry1 * std::sin(a), z1});
    }
    vec3 const centre{0.0, 0.0, (z0 + z1) * 0.5};
    add_prism_faces(m, sides, centre);
    return m;
}

// A flat slab swept through sections along z: each section a rectangle of half width hw (along x)
// and half thickness ht (along y) around (0, bend, z). Skis and boards, flat in x and z, whose ends
// bend up towards +y: the posed segment's roll vector is their normal.
struct section_t {
    double bend, z, ht, hw;
};
mesh_t slab(std::vector<section_t> const& sections) {
    mesh_t m;
    for (section_t const& s : sections)
        for (int c = 0; c < 4; ++c)
            m.add({(c >= 2 ? s.hw : -s.hw), s.bend + ((c == 1 || c == 2) ? s.ht : -s.ht), s.z});
    auto const centre = [&](std::size_t i) { return vec3{0.0, sections[i].bend, sections[i].z}; };
    for (std::size_t i = 0; i + 1 < sections.size(); ++i) {
        int const a = static_cast<int>(4 * i), b = a + 4;
        vec3 const inside = (centre(i) + centre(i + 1)) * 0.5;
        for (int c = 0; c < 4; ++c) {
            int const d = (c + 1) % 4;
            add_face(m, {a + c, a + d, b + d, b + c}, inside);
        }
    }
    int const last = static_cast<int>(4 * (sections.size() - 1));
    add_face(m, {0, 1, 2, 3}, centre(0) + vec3{0, 0, 1});
    add_face(m, {last, last + 1, last + 2, last + 3}, centre(sections.size() - 1) - vec3{0, 0, 1});
    return m;
}

// A ski of this length whose tip (at -z) bends up; `twin` bends the tail too.
mesh_t ski(double length, bool twin) {
    double const h = length * 0.5;
    std::vector<section_t> s = {{0.05, -h, 0.012, 0.030},          {0.025, -h + 0.06, 0.012, 0.042},
                                {0.0, -h + 0.16, 0.015, 0.045},      {0.0, 0.0, 0.016, 0.038},
                                {0.0, h - 0.16, 0.015, 0.043}};
    if (twin) {
        s.push_back({0.025, h - 0.06, 0.012, 0.040});
        s.push_back({0.045, h, 0.012, 0.030});
    } else {
        s.push_back({0.0, h, 0.014, 0.042});
    }
    return slab(s);
}

// A snowboard whose nose (at -z) rises more than its tail unless `twin`.
mesh_t board(bool twin) {
    double const h = 0.78;
    double const tail = twin ? 0.06 : 0.035;
    return slab({{0.06, -h, 0.012, 0.10},
                 {0.03, -h + 0.09, 0.013, 0.135},
                 {0.0, -h + 0.22, 0.015, 0.125},
                 {0.0, 0.0, 0.016, 0.118},
                 {0.0, h - 0.22, 0.015, 0.125},
                 {tail * 0.5, h - 0.09, 0.013, 0.135},
                 {tail, h, 0.012, 0.10}});
}

struct outfit_t {
    std::string name;
    vec3 jacket, sleeves, pants, boots, gloves, skin, helmet, goggles, skis, poles;
    double girth = 1.0;  // torso and limb thickness
    double limb = 1.0;   // limb thickness alone (the stick man's are thin)
    // A front panel on the torso (shirt, belly, cross) and its colour; none when `panel` is false.
    bool panel = false;
    vec3 panel_colour;
    double panel_width = 0.10;  // half width, metres
    bool beak = false;          // a penguin's beak instead of goggles
    bool aero = false;          // a speed skier's long helmet
};

void character_model(std::filesystem::path const& out, outfit_t const& o) {
    model_writer w(o.name);
    auto const colour = [&](std::string const& name, vec3 kd, double ns = 20.0) { w.material({name, kd, ns}); };
    colour("jacket", o.jacket);
    colour("sleeves", o.sleeves);
    colour("pants", o.pants);
    colour("boots", o.boots);
    colour("gloves", o.gloves);
    colour("skin", o.skin);
    colour("helmet", o.helmet, 60.0);
    colour("goggles", o.goggles, 90.0);
    colour("skis", o.skis, 60.0);
    colour("poles", o.poles, 60.0);
    colour("panel", o.panel_colour);
    colour("grips", {0.05, 0.05, 0.05});
    double const g = o.girth;
    double const l = o.limb * g;

    // Equipment: skis 1.7 m (speed skis longer), twin tips, boards of both kinds, poles 1.2 m with a
    // basket near the tip (-z) and a grip at the hand (+z).
    w.object("skidir", "skis", ski(o.aero ? 1.9 : 1.7, false));
    w.object("skitwin", "skis", ski(1.65, true));
    w.object("boarddir", "skis", board(false));
    w.object("boardtwin", "skis", board(true));
    w.object("pole", "poles", limb(-0.6, 0.6, 0.011, 0.011, 0.011, 0.011, 6));
    w.object("polebasket", "grips", limb(-0.52, -0.50, 0.045, 0.045, 0.045, 0.045, 8));
    w.object("polegrip", "grips", limb(0.46, 0.6, 0.019, 0.019, 0.017, 0.017, 6));

    // Torso, shoulders (-z) to hips (+z), front at -x.
    w.object("torso", "jacket", limb(-0.25, 0.25, 0.12 * g, 0.19 * g, 0.11 * g, 0.15 * g, 10));
    if (o.panel)
        w.object("torsopanel", "panel",
                 box({-0.125 * g - 0.012, -o.panel_width * g, -0.22}, {-0.09 * g, o.panel_width * g, 0.20}));
    // Arms: upper arms shoulder to elbow, forearms elbow to wrist, hands wrist to fingertips.
    w.object("armupper", "sleeves", limb(-0.15, 0.15, 0.055 * l, 0.055 * l, 0.047 * l, 0.047 * l, 8));
    w.object("armlower", "sleeves", limb(-0.15, 0.15, 0.046 * l, 0.046 * l, 0.04 * l, 0.04 * l, 8));
    w.object("hand", "gloves", box({-0.03 * l - 0.01, -0.045, -0.08}, {0.03 * l + 0.01, 0.045, 0.08}));
    // Legs: thighs knee (-z) to hip (+z); shins ankle (-z) to knee (+z), forward at +x. The shin's box
    // is its bbox group (ankle to knee), so the boot may reach below the ankle to the ski.
    w.object("legupper", "pants", limb(-0.21, 0.21, 0.065 * l, 0.065 * l, 0.085 * l, 0.085 * l, 8));
    w.object("leglower", "pants", limb(-0.225, 0.225, 0.055 * l, 0.055 * l, 0.066 * l, 0.066 * l, 8));
    w.object("leglowerboot", "boots", box({-0.075, -0.06, -0.33}, {0.16, 0.06, -0.08}));
    w.object("leglowerbbox", "boots", box({-0.05, -0.05, -0.225}, {0.05, 0.05, 0.225}));
    // Head, neck (-z) to crown (+z), face at +x.
    w.object("head", "skin", limb(-0.15, -0.06, 0.05, 0.05, 0.05, 0.05, 8));
    w.object("headface", "skin", ellipsoid({0.0, 0.0, 0.02}, {0.105, 0.095, 0.115}, 1));
    if (o.aero)
        w.object("headhelmet", "helmet", ellipsoid({-0.05, 0.0, 0.07}, {0.17, 0.105, 0.09}, 1));
    else
        w.object("headhelmet", "helmet", ellipsoid({-0.005, 0.0, 0.06}, {0.11, 0.105, 0.09}, 1));
    if (o.beak)
        w.object("headbeak", "goggles", moved(box({0.0, -0.03, -0.02}, {0.07, 0.03, 0.015}), {0.09, 0.0, 0.0}));
    else
        w.object("headgoggles", "goggles", box({0.075, -0.075, 0.02}, {0.115, 0.075, 0.07}));
    w.write(out);
}

std::vector<outfit_t> outfits() {
    vec3 const skin{0.86, 0.66, 0.53};
    vec3 const black{0.04, 0.04, 0.045};
    vec3 const white{0.92, 0.92, 0.90};
    std::vector<outfit_t> list;
    list.push_back({.name = "cmodel_standard", .jacket = {0.80, 0.10, 0.08}, .sleeves = {0.80, 0.10, 0.08},
                    .pants = {0.10, 0.14, 0.35}, .boots = black, .gloves = black, .skin = skin, .helmet = white,
                    .goggles = {0.95, 0.65, 0.10}, .skis = {0.95, 0.85, 0.10}, .poles = {0.70, 0.70, 0.72}});
    list.push_back({.name = "cmodel_modern_dark", .jacket = {0.10, 0.11, 0.12}, .sleeves = {0.10, 0.11, 0.12},
                    .pants = {0.05, 0.05, 0.06}, .boots = {0.20, 0.20, 0.22}, .gloves = {0.20, 0.20, 0.22},
                    .skin = skin, .helmet = {0.16, 0.16, 0.18}, .goggles = {0.95, 0.40, 0.05},
                    .skis = {0.15, 0.15, 0.17}, .poles = {0.30, 0.30, 0.32}, .panel = true,
                    .panel_colour = {0.95, 0.40, 0.05}, .panel_width = 0.015});
    list.push_back({.name = "cmodel_finland", .jacket = {0.10, 0.30, 0.75}, .sleeves = {0.10, 0.30, 0.75},
                    .pants = white, .boots = {0.10, 0.30, 0.75}, .gloves = white, .skin = skin,
                    .helmet = white, .goggles = {0.05, 0.05, 0.10}, .skis = white, .poles = {0.10, 0.30, 0.75},
                    .girth = 1.3});
    list.push_back({.name = "cmodel_modern_light", .jacket = {0.90, 0.90, 0.88}, .sleeves = {0.90, 0.90, 0.88},
                    .pants = {0.72, 0.66, 0.55}, .boots = {0.55, 0.55, 0.55}, .gloves = {0.55, 0.55, 0.55},
                    .skin = skin, .helmet = {0.85, 0.85, 0.85}, .goggles = {0.20, 0.60, 0.90},
                    .skis = {0.20, 0.60, 0.90}, .poles = {0.85, 0.85, 0.85}});
    list.push_back({.name = "cmodel_eighties", .jacket = {0.95, 0.20, 0.65}, .sleeves = {0.10, 0.80, 0.75},
                    .pants = {0.45, 0.15, 0.65}, .boots = {0.95, 0.90, 0.10}, .gloves = {0.95, 0.90, 0.10},
                    .skin = skin, .helmet = {0.10, 0.80, 0.75}, .goggles = {0.95, 0.90, 0.10},
                    .skis = {0.95, 0.20, 0.65}, .poles = {0.95, 0.90, 0.10}, .panel = true,
                    .panel_colour = {0.95, 0.90, 0.10}, .panel_width = 0.06});
    list.push_back({.name = "cmodel_tuxedo", .jacket = black, .sleeves = black, .pants = black, .boots = black,
                    .gloves = white, .skin = skin, .helmet = black, .goggles = {0.05, 0.05, 0.05},
                    .skis = {0.30, 0.30, 0.32}, .poles = {0.85, 0.75, 0.30}, .panel = true,
                    .panel_colour = white, .panel_width = 0.05});
    list.push_back({.name = "cmodel_pingvin", .jacket = {0.06, 0.07, 0.10}, .sleeves = {0.06, 0.07, 0.10},
                    .pants = {0.06, 0.07, 0.10}, .boots = {0.95, 0.55, 0.05}, .gloves = {0.06, 0.07, 0.10},
                    .skin = white, .helmet = {0.06, 0.07, 0.10}, .goggles = {0.95, 0.55, 0.05},
                    .skis = {0.95, 0.55, 0.05}, .poles = {0.06, 0.07, 0.10}, .girth = 1.2, .limb = 0.8,
                    .panel = true, .panel_colour = white, .panel_width = 0.13, .beak = true});
    list.push_back({.name = "cmodel_speedskier", .jacket = {0.90, 0.15, 0.10}, .sleeves = {0.90, 0.15, 0.10},
                    .pants = {0.90, 0.15, 0.10}, .boots = white, .gloves = white, .skin = skin,
                    .helmet = {0.90, 0.15, 0.10}, .goggles = {0.05, 0.05, 0.05}, .skis = white,
                    .poles = {0.80, 0.80, 0.82}, .girth = 0.85, .panel = true, .panel_colour = white,
                    .panel_width = 0.03, .aero = true});
    list.push_back({.name = "cmodel_stickboy", .jacket = black, .sleeves = black, .pants = black, .boots = black,
                    .gloves = black, .skin = white, .helmet = white, .goggles = black, .skis = black,
                    .poles = black, .girth = 0.5, .limb = 0.5});
    list.push_back({.name = "cmodel_skipatrol", .jacket = {0.85, 0.08, 0.06}, .sleeves = {0.85, 0.08, 0.06},
                    .pants = black, .boots = black, .gloves = black, .skin = skin, .helmet = {0.85, 0.08, 0.06},
                    .goggles = {0.10, 0.10, 0.12}, .skis = {0.85, 0.08, 0.06}, .poles = black, .panel = true,
                    .panel_colour = white, .panel_width = 0.07});
    return list;
}

// The direction arrow: a flat arrow pointing along +y, lying in the x-y plane, about 1.4 m long.
void direction_arrow(std::filesystem::path const& out) {
    model_writer w("character_dirarrow");
    w.material({"arrow", {1.0, 1.0, 1.0}});
    w.object("arrow", "arrow", box({-0.09, -0.7, -0.03}, {0.09, 0.1, 0.03}));
    mesh_t head;
    for (double const z : {-0.03, 0.03}) {
        head.add({-0.3, 0.1, z});
        head.add({0.3, 0.1, z});
        head.add({0.0, 0.7, z});
    }
    vec3 const inside{0.0, 0.3, 0.0};
    add_face(head, {0, 1, 2}, inside);
    add_face(head, {3, 4, 5}, inside);
    add_face(head, {0, 1, 4, 3}, inside);
    add_face(head, {1, 2, 5, 4}, inside);
    add_face(head, {2, 0, 3, 5}, inside);
    w.object("arrowhead", "arrow", head);
    w.write(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        fail("usage: zuv_model_gen <out folder>");
    std::filesystem::path const out = argv[1];
    std::error_code error;
    std::filesystem::create_directories(out / "animated", error);
    if (error)
        fail(out.string() + ": " + error.message());

    fir_tree(out);
    small_house(out);
    slalom_pole(out);
    rock(out);
    bird(out / "animated");
    for (outfit_t const& outfit : outfits())
        character_model(out, outfit);
    direction_arrow(out);
    return 0;
}
