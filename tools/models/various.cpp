// The collectables and small decorations of the various renderer: the ski pass (a card on a lanyard,
// turning about its upright axis), the two star-group rings (unit rings in the x-z plane: the renderer
// scales them by the star's radius and turns their y axis along the run), the gift balloon, the orange
// pad wrapped round a tree trunk or a pole, the flat plane and the feature flag. Files are named as the
// renderer looks them up.

#include <string>

#include "models/model_families.h"
#include "models/model_kit.h"

namespace models {
namespace {

// A closed ring round the y axis (lying in the x-z plane), `major` from the axis to the tube's centre.
mesh_t ring_xz(double major, double minor, int segments, int sides, vec3 centre = {}) {
    mesh_t m;
    for (int i = 0; i < segments; ++i) {
        double const a = 2.0 * kPi * i / segments;
        vec3 const radial{std::cos(a), 0.0, std::sin(a)};
        for (int j = 0; j < sides; ++j) {
            double const b = 2.0 * kPi * j / sides;
            vec3 const p = radial * (major + minor * std::cos(b)) + vec3{0.0, minor * std::sin(b), 0.0};
            m.add(centre + p);
        }
    }
    for (int i = 0; i < segments; ++i) {
        int const i1 = (i + 1) % segments;
        double const a = 2.0 * kPi * (i + 0.5) / segments;
        vec3 const tube_centre = centre + vec3{std::cos(a), 0.0, std::sin(a)} * major;
        for (int j = 0; j < sides; ++j) {
            int const j1 = (j + 1) % sides;
            add_face(m, {i * sides + j, i1 * sides + j, i1 * sides + j1, i * sides + j1}, tube_centre);
        }
    }
    return m;
}

mesh_t scaled_sphere(vec3 centre, vec3 radii, int levels) {
    mesh_t m = icosphere(levels);
    for (vec3& p : m.v)
        p = {centre.x + p.x * radii.x, centre.y + p.y * radii.y, centre.z + p.z * radii.z};
    return m;
}

// The pass hangs with its card's centre at the origin, the lanyard looping up above it.
void ski_pass(std::filesystem::path const& out) {
    model_writer w("various_skipass1");
    w.material({"card", {0.95, 0.95, 0.92}, 40.0});
    w.material({"stripe", {0.10, 0.35, 0.85}, 40.0});
    w.material({"lanyard", {0.85, 0.15, 0.12}});
    w.object("card", "card", box({-0.50, -0.015, -0.33}, {0.50, 0.015, 0.33}));
    w.object("stripe", "stripe", box({-0.50, -0.025, 0.10}, {0.50, 0.025, 0.23}));
    w.object("chip", "stripe", box({-0.38, -0.025, -0.24}, {-0.14, 0.025, -0.04}));
    w.object("clip", "lanyard", box({-0.06, -0.025, 0.33}, {0.06, 0.025, 0.44}));
    w.object("lanyard", "lanyard", ring_xz(0.28, 0.018, 28, 6, {0.0, 0.0, 0.72}));
    w.write(out);
}

// Unit rings: the small one thick, the large one (radius 5 m and more) slimmer for its size.
void star_ring(std::filesystem::path const& out, std::string const& stem, double tube, int segments) {
    model_writer w(stem);
    w.material({"ring", {1.0, 1.0, 1.0}, 60.0});
    w.object("ring", "ring", ring_xz(1.0, tube, segments, 8));
    w.write(out);
}

// A balloon on a string with a wrapped gift hanging from it, the gift's bottom on the ground.
void gift_balloon(std::filesystem::path const& out) {
    model_writer w("various_inventoryitem_luftballong");
    w.material({"gift", {0.90, 0.20, 0.55}, 30.0});
    w.material({"ribbon", {1.0, 0.85, 0.20}, 30.0});
    w.material({"string", {0.95, 0.95, 0.95}});
    w.material({"balloon", {0.20, 0.75, 0.95}, 80.0});
    w.object("gift", "gift", box({-0.14, -0.14, 0.0}, {0.14, 0.14, 0.26}));
    w.object("ribbon_x", "ribbon", box({-0.15, -0.03, -0.01}, {0.15, 0.03, 0.27}));
    w.object("ribbon_y", "ribbon", box({-0.03, -0.15, 0.005}, {0.03, 0.15, 0.275}));
    w.object("string", "string", prism(0.0, 0.0, 0.008, 0.28, 0.95, 6));
    w.object("balloon", "balloon", scaled_sphere({0.0, 0.0, 1.22}, {0.24, 0.24, 0.30}, 2));
    w.object("knot", "balloon", cone(0.0, 0.0, 0.04, 0.90, 0.96, 6));
    w.write(out);
}

// The padding round a trunk or a pole at the piste's edge: an orange cushion with a dark band.
void orange_bag(std::filesystem::path const& out) {
    model_writer w("Various_OrangeBag0");
    w.material({"pad", {1.0, 0.45, 0.05}, 20.0});
    w.material({"band", {0.15, 0.15, 0.16}});
    w.object("pad", "pad", prism(0.0, 0.0, 0.38, 0.05, 1.75, 12));
    w.object("band_low", "band", prism(0.0, 0.0, 0.40, 0.35, 0.45, 12));
    w.object("band_high", "band", prism(0.0, 0.0, 0.40, 1.35, 1.45, 12));
    w.write(out);
}

void plane(std::filesystem::path const& out) {
    model_writer w("basic_meshes_plane");
    w.material({"plane", {1.0, 1.0, 1.0}});
    w.object("plane", "plane", quad({{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}}, {0, 0, 1}));
    w.write(out);
}

void feature_flag(std::filesystem::path const& out) {
    model_writer w("various_featureflag0");
    w.material({"pole", {0.85, 0.85, 0.85}});
    w.material({"flag", {0.95, 0.75, 0.10}});
    w.object("pole", "pole", prism(0.0, 0.0, 0.03, 0.0, 2.5, 8));
    w.object("flag", "flag", box({0.03, -0.01, 1.9}, {0.75, 0.01, 2.4}));
    w.write(out);
}

}  // namespace

void write_various_models(std::filesystem::path const& out) {
    ski_pass(out);
    star_ring(out, "various_stargroup0_radius0", 0.06, 32);
    star_ring(out, "various_stargroup0_radius1", 0.025, 64);
    gift_balloon(out);
    orange_bag(out);
    plane(out);
    feature_flag(out);
}

}  // namespace models
