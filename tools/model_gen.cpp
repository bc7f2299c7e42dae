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

// A vertical prism of `sides` sides from z0 to z1 around (cx, cy); flat caps as triangle fans.
mesh_t prism(double cx, double cy, double radius, double z0, double z1, int sides) {
    mesh_t m;
    for (int i = 0; i < sides; ++i) {
        double const a = 2.0 * kPi * i / sides;
        m.add({cx + radius * std::cos(a), cy + radius * std::sin(a), z0});
        m.add({cx + radius * std::cos(a), cy + radius * std::sin(a), z1});
    }
    vec3 const centre{cx, cy, (z0 + z1) * 0.5};
    for (int i = 0; i < sides; ++i) {
        int const j = (i + 1) % sides;
        add_face(m, {2 * i, 2 * j, 2 * j + 1, 2 * i + 1}, centre);
    }
    for (int i = 1; i + 1 < sides; ++i) {
        add_face(m, {0, 2 * i, 2 * (i + 1)}, centre);
        add_face(m, {1, 2 * i + 1, 2 * (i + 1) + 1}, centre);
    }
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
    return 0;
}
