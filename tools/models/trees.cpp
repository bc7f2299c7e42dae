// The trees: one model per tree kind, with "trunk..." and "leaves..." parts (the tree renderer keeps
// the parts whose names contain "trunk" for the trunk and "lea" for the crown). Their colours come
// per tree from the season, so the materials here only name the parts.

#include <string>
#include <vector>

#include "models/model_families.h"
#include "models/model_kit.h"

namespace models {
namespace {

// A tapered round limb from `a` (radius ra) to `b` (radius rb), closed at both ends.
mesh_t limb(vec3 a, vec3 b, double ra, double rb, int sides) {
    vec3 const axis = (b - a) / math::length(b - a);
    vec3 const helper = std::abs(axis.z) < 0.9 ? vec3{0, 0, 1} : vec3{1, 0, 0};
    vec3 const u = math::cross(axis, helper) / math::length(math::cross(axis, helper));
    vec3 const v = math::cross(axis, u);
    mesh_t m;
    for (int i = 0; i < sides; ++i) {
        double const t = 2.0 * kPi * i / sides;
        vec3 const dir = u * std::cos(t) + v * std::sin(t);
        m.add(a + dir * ra);
        m.add(b + dir * rb);
    }
    add_prism_faces(m, sides, (a + b) * 0.5);
    return m;
}

// A squashed sphere of needles or leaves: the unit icosphere scaled by (rx, ry, rz) about `at`.
mesh_t blob(vec3 at, double rx, double ry, double rz, std::uint32_t seed) {
    mesh_t m = icosphere(1);
    for (std::size_t i = 0; i < m.v.size(); ++i) {
        double const wobble = 0.88 + 0.24 * bump(static_cast<std::uint32_t>(i), seed);
        m.v[i] = at + vec3{m.v[i].x * rx * wobble, m.v[i].y * ry * wobble, m.v[i].z * rz * wobble};
    }
    return m;
}

void bark_and_needles(model_writer& w) {
    w.material({"bark", {0.32, 0.22, 0.14}});
    w.material({"needles", {0.10, 0.30, 0.16}, 8.0});
}

// A spruce: a trunk under `tiers` stacked cones, the lowest `width` metres across at a fifth of the
// height, each higher one narrower, the top one reaching `height`.
void spruce(std::filesystem::path const& out, std::string const& stem, double height, double width, int tiers,
            int sides) {
    model_writer w(stem);
    bark_and_needles(w);
    double const skirt = height * 0.12;
    w.object("trunk", "bark", prism(0, 0, std::max(0.06, width * 0.06), 0.0, skirt + height * 0.1, 7));
    double const span = height - skirt;
    for (int i = 0; i < tiers; ++i) {
        double const f = static_cast<double>(i) / tiers;
        double const z0 = skirt + span * f * 0.92;
        double const z1 = i + 1 == tiers ? height : skirt + span * (f + 1.6 / tiers) * 0.92;
        double const r = width * 0.5 * (1.0 - 0.75 * f);
        w.object("leaves_" + std::to_string(i), "needles", cone(0, 0, r, z0, std::min(z1, height), sides));
    }
    w.write(out);
}

// A pine: a tall bare trunk with a flat crown of needle clumps at its top.
void pine(std::filesystem::path const& out, std::string const& stem, double height, int clumps, int sides) {
    model_writer w(stem);
    w.material({"bark", {0.45, 0.28, 0.16}});
    w.material({"needles", {0.14, 0.32, 0.14}, 8.0});
    w.object("trunk", "bark", limb({0, 0, 0}, {0, 0, height * 0.9}, 0.22, 0.12, sides));
    w.object("leaves_top", "needles", blob({0, 0, height * 0.86}, 2.0, 2.0, 1.0, 7));
    for (int i = 0; i < clumps; ++i) {
        double const a = 2.0 * kPi * i / clumps;
        vec3 const at{1.6 * std::cos(a), 1.6 * std::sin(a), height * (0.74 + 0.04 * (i % 2))};
        w.object("leaves_" + std::to_string(i), "needles", blob(at, 1.3, 1.3, 0.7, 11u + i));
    }
    w.write(out);
}

// A birch: a slim white trunk and light, loose crowns of leaves along its upper half.
void birch(std::filesystem::path const& out, std::string const& stem, double height, int crowns, std::uint32_t seed) {
    model_writer w(stem);
    w.material({"birch_bark", {0.92, 0.92, 0.88}});
    w.material({"birch_leaves", {0.45, 0.62, 0.28}, 8.0});
    w.object("trunk", "birch_bark", limb({0, 0, 0}, {0, 0, height * 0.95}, 0.16, 0.06, 8));
    for (int i = 0; i < crowns; ++i) {
        double const f = static_cast<double>(i) / std::max(1, crowns - 1);
        double const a = 2.3 * i + seed;
        double const off = 0.5 * (1.0 - f);
        vec3 const at{off * std::cos(a), off * std::sin(a), height * (0.5 + 0.38 * f)};
        double const r = 1.9 - 0.9 * f;
        w.object("leaves_" + std::to_string(i), "birch_leaves", blob(at, r, r, r * 1.3, seed * 7u + i));
    }
    w.write(out);
}

// A dead tree: a bare trunk with a few broken branches, all bark.
void dead(std::filesystem::path const& out, std::string const& stem, double height, int branches, std::uint32_t seed) {
    model_writer w(stem);
    w.material({"dead_wood", {0.42, 0.38, 0.33}});
    double const r = 0.1 + height * 0.012;
    w.object("trunk", "dead_wood", limb({0, 0, 0}, {0.15, 0.1, height}, r, r * 0.3, 7));
    for (int i = 0; i < branches; ++i) {
        double const a = 2.4 * i + 0.7 * seed;
        double const z = height * (0.35 + 0.5 * i / std::max(1, branches));
        double const len = height * (0.22 - 0.1 * i / std::max(1, branches));
        vec3 const from{0.05, 0.03, z};
        vec3 const to{from.x + len * std::cos(a), from.y + len * std::sin(a), z + len * 0.55};
        w.object("trunk_branch" + std::to_string(i), "dead_wood", limb(from, to, r * 0.45, r * 0.15, 5));
    }
    w.write(out);
}

// A stump: a short sawn-off trunk, a little wider at its roots.
void stump(std::filesystem::path const& out, std::string const& stem, double height, double radius, int sides) {
    model_writer w(stem);
    w.material({"stump_wood", {0.40, 0.30, 0.20}});
    w.object("trunk", "stump_wood", limb({0, 0, 0}, {0, 0, height}, radius * 1.2, radius, sides));
    w.write(out);
}

// A broad leafy tree (cherry): a short trunk forking into a round crown.
void cherry(std::filesystem::path const& out, std::string const& stem, double height, std::uint32_t seed) {
    model_writer w(stem);
    w.material({"bark", {0.30, 0.20, 0.16}});
    w.material({"leaves", {0.55, 0.35, 0.42}, 8.0});
    w.object("trunk", "bark", limb({0, 0, 0}, {0, 0, height * 0.45}, 0.18, 0.12, 7));
    w.object("trunk_fork0", "bark", limb({0, 0, height * 0.4}, {0.7, 0.3, height * 0.62}, 0.1, 0.06, 5));
    w.object("trunk_fork1", "bark", limb({0, 0, height * 0.4}, {-0.6, -0.4, height * 0.66}, 0.1, 0.06, 5));
    w.object("leaves_crown", "leaves", blob({0, 0, height * 0.7}, height * 0.32, height * 0.32, height * 0.25, seed));
    w.object("leaves_side", "leaves", blob({0.8, 0.4, height * 0.62}, height * 0.2, height * 0.2, height * 0.16, seed + 1));
    w.write(out);
}

// A twisted mountain tree: a trunk bending back and forth, small clumps of needles at its bends.
void twisted(std::filesystem::path const& out, std::string const& stem, double height) {
    model_writer w(stem);
    bark_and_needles(w);
    std::vector<vec3> const knees{{0, 0, 0}, {0.6, 0.1, height * 0.3}, {-0.2, 0.5, height * 0.6}, {0.5, 0.2, height}};
    for (std::size_t i = 0; i + 1 < knees.size(); ++i)
        w.object("trunk_" + std::to_string(i), "bark", limb(knees[i], knees[i + 1], 0.22 - 0.05 * i, 0.17 - 0.05 * i, 6));
    for (std::size_t i = 1; i < knees.size(); ++i)
        w.object("leaves_" + std::to_string(i), "needles", blob(knees[i], 1.1, 1.1, 0.7, 40u + static_cast<std::uint32_t>(i)));
    w.write(out);
}

}  // namespace

void write_tree_models(std::filesystem::path const& out) {
    // Spruces: round ones of every size, slim tall ones ("kisto"), medium, low-poly, a bush and a
    // sapling, the tall one and the small decorated ones of the snow park.
    double const rundel_heights[10] = {4.5, 6.0, 8.0, 9.5, 11.0, 12.5, 5.0, 7.0, 10.0, 13.5};
    for (int i = 0; i < 10; ++i)
        spruce(out, "tree_gran_rundel" + std::to_string(i), rundel_heights[i], rundel_heights[i] * 0.42, 4, 9);
    spruce(out, "tree_gran_bush0", 1.6, 2.0, 2, 8);
    spruce(out, "tree_gran_cali_medium0", 8.0, 3.6, 4, 9);
    spruce(out, "tree_gran_cali_medium1", 9.5, 4.0, 4, 9);
    double const long_heights[3] = {15.0, 16.5, 18.0};
    for (int i = 0; i < 3; ++i)
        spruce(out, "tree_gran_kisto_long" + std::to_string(i), long_heights[i], long_heights[i] * 0.26, 5, 9);
    double const medium_heights[5] = {8.0, 9.0, 10.0, 11.0, 12.0};
    for (int i = 0; i < 5; ++i)
        spruce(out, "tree_gran_kisto_medium" + std::to_string(i), medium_heights[i], medium_heights[i] * 0.33, 4, 9);
    spruce(out, "tree_gran_kisto_short0", 4.5, 2.2, 3, 8);
    spruce(out, "tree_gran_kisto_short1", 5.5, 2.6, 3, 8);
    spruce(out, "tree_gran_lowpoly_short0", 4.0, 2.4, 2, 6);
    spruce(out, "tree_gran_lowpoly_short1", 5.0, 2.8, 2, 6);
    spruce(out, "tree_gran_sapling0", 1.2, 0.8, 2, 7);
    spruce(out, "tree_gran_tall0", 14.0, 5.2, 5, 10);
    spruce(out, "tree_snowpark0", 3.0, 1.8, 3, 8);
    spruce(out, "tree_snowpark1", 3.8, 2.2, 3, 8);

    for (int i = 0; i < 4; ++i)
        birch(out, "tree_birch_leaves_tall" + std::to_string(i), 10.0 + 1.8 * i, 3 + i % 2, 3u + i);
    pine(out, "tree_pine_leaves0", 13.0, 5, 8);
    pine(out, "tree_pine_lowpoly0", 11.0, 3, 6);

    dead(out, "tree_dead_short0", 3.5, 2, 1);
    dead(out, "tree_dead_short1", 4.5, 3, 2);
    double const dead_heights[6] = {8.0, 9.5, 11.0, 12.5, 10.0, 14.0};
    for (int i = 0; i < 6; ++i)
        dead(out, "tree_dead_tall" + std::to_string(i), dead_heights[i], 3 + i % 2, 3u + i);

    double const stump_heights[8] = {0.3, 0.4, 0.5, 0.6, 0.35, 0.45, 0.7, 0.8};
    for (int i = 0; i < 8; ++i)
        stump(out, "tree_stump" + std::to_string(i), stump_heights[i], 0.18 + 0.03 * i, 7 + i % 3);

    cherry(out, "tree_cherry_tree0", 5.0, 21);
    cherry(out, "tree_cherry_tree1", 6.0, 23);
    twisted(out, "tree_twisted0", 6.0);
}

}  // namespace models
