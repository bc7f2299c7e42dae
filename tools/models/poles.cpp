// The slalom poles of the challenges, one model per family of challenge kinds, and the light beam
// that stands above every pole. A pole is drawn in its gate's colour as a whole, so the kinds differ
// by shape: the gate poles carry a flag, the trick gates two, the timed tricks a clock disc, the
// distance and drop records an arrow, the various trials a ball and the top-to-bottom run a banner.

#include <functional>

#include "models/model_families.h"
#include "models/model_kit.h"

namespace models {
namespace {

constexpr double kPoleHeight = 1.8;
constexpr double kPoleRadius = 0.025;

mesh_t moved(mesh_t m, std::function<vec3(vec3)> const& f) {
    for (vec3& p : m.v)
        p = f(p);
    return m;
}

// A thin flag panel hanging off the pole at heights z0..z1, reaching out along +x.
mesh_t flag(double z0, double z1, double reach) { return box({0.035, -0.006, z0}, {0.035 + reach, 0.006, z1}); }

// A disc of `sides` corners standing upright in the x-z plane, centred at (cx, 0, cz).
mesh_t disc(double cx, double cz, double radius, int sides) {
    return moved(prism(0, 0, radius, -0.01, 0.01, sides), [&](vec3 p) { return vec3{cx + p.x, p.z, cz + p.y}; });
}

// An arrow head in the x-z plane pointing along +x (`down`: pointing along -z), 0.02 thick.
mesh_t arrow(double cx, double cz, double size, bool down) {
    mesh_t m = prism(0, 0, size, -0.01, 0.01, 3);
    return moved(std::move(m), [&](vec3 p) {
        return down ? vec3{cx + p.y, p.z, cz - p.x} : vec3{cx + p.x, p.z, cz + p.y};
    });
}

void write_pole(std::filesystem::path const& out, std::string const& stem, double height,
                std::function<void(model_writer&)> const& extras) {
    model_writer w(stem);
    w.material({"pole", {0.92, 0.92, 0.92}});
    w.material({"flag", {0.95, 0.95, 0.95}});
    w.object("pole", "pole", prism(0, 0, kPoleRadius, 0.0, height, 8));
    w.object("tip", "pole", cone(0, 0, 0.04, height, height + 0.08, 8));
    extras(w);
    w.write(out);
}

void slalom_poles(std::filesystem::path const& out) {
    auto const gate_flag = [](model_writer& w) { w.object("flag", "flag", flag(1.15, 1.7, 0.55)); };
    auto const trick_flags = [](model_writer& w) {
        w.object("flag", "flag", flag(1.25, 1.7, 0.45));
        w.object("flag_low", "flag", flag(0.7, 1.1, 0.35));
    };
    auto const clock = [](model_writer& w) { w.object("clock", "flag", disc(0.3, 1.45, 0.26, 16)); };
    write_pole(out, "slalompole_gate_trial", kPoleHeight, gate_flag);
    write_pole(out, "slalompole_gate_hiscore", kPoleHeight, [](model_writer& w) {
        w.object("flag", "flag", flag(1.05, 1.75, 0.65));
    });
    write_pole(out, "slalompole_gatetrick_trial", kPoleHeight, trick_flags);
    write_pole(out, "slalompole_gatetrick_hiscore", kPoleHeight, [&](model_writer& w) {
        trick_flags(w);
        w.object("ball", "flag", moved(icosphere(1), [](vec3 p) { return p * 0.09 + vec3{0, 0, kPoleHeight + 0.18}; }));
    });
    write_pole(out, "slalompole_timetrick_trial", kPoleHeight, clock);
    write_pole(out, "slalompole_timetrick_hiscore", kPoleHeight, [&](model_writer& w) {
        clock(w);
        w.object("flag", "flag", flag(0.6, 0.95, 0.4));
    });
    write_pole(out, "slalompole_distance_hiscore", kPoleHeight, [](model_writer& w) {
        w.object("arrow_shaft", "flag", box({0.035, -0.01, 1.4}, {0.45, 0.01, 1.5}));
        w.object("arrow_head", "flag", arrow(0.55, 1.45, 0.16, false));
    });
    write_pole(out, "slalompole_drop_hiscore", kPoleHeight, [](model_writer& w) {
        w.object("arrow_shaft", "flag", box({0.2, -0.01, 1.25}, {0.3, 0.01, 1.7}));
        w.object("arrow_head", "flag", arrow(0.25, 1.12, 0.16, true));
    });
    write_pole(out, "slalompole_various_trial", kPoleHeight, [](model_writer& w) {
        w.object("ball", "flag", moved(icosphere(2), [](vec3 p) { return p * 0.16 + vec3{0, 0, kPoleHeight + 0.22}; }));
    });
    write_pole(out, "slalompole_toptobottom_hiscore", 2.6, [](model_writer& w) {
        w.object("banner", "flag", flag(1.6, 2.5, 0.9));
    });
}

// The light above a pole: a thin upright panel of light, across the gate (along y) when placed.
void beam(std::filesystem::path const& out) {
    model_writer w("slalompole_beam");
    w.material({"beam", {1.0, 1.0, 1.0}});
    w.object("beam", "beam", box({-0.015, -0.22, 2.0}, {0.015, 0.22, 7.0}));
    w.write(out);
}

}  // namespace

void write_slalom_pole_models(std::filesystem::path const& out) {
    slalom_poles(out);
    beam(out);
}

}  // namespace models
