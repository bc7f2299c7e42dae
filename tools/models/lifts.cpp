// The lifts: their poles and station poles, the cabins that hang on the moving cable (chairs,
// gondolas, cable cars, T-bars, button lifts, the goods cabin and the balloon), the two wheel models
// and the power-line masts.
//
// Pole space: x across the line, y along it, z up, the foot at the origin. A cable of a lift type
// runs at (+-half-width, 0, height) of that type, so every pole carries its sheave frames (the wheels
// themselves are drawn as separate wheel models) or its insulators there. A station pole is drawn
// squashed in z by the type's end-pole height scale, so it is modelled at full cable height: its
// housing covers the bull wheel, a horizontal disc around the pole axis at the moving cable's height.
//
// Cabins hang from their grip at the origin, below z = 0, facing +y; the hanger parts are named
// "line..." and the glass "window..." (the renderer draws those parts apart from the body).
//
// Wheels: the bull wheel is a unit disc in the x-y plane (drawn scaled by the cable's half-width and
// turned about z); the small wheel a unit disc on the x axis (drawn at 0.3 m, turned about x).

#include "models/body_kit.h"
#include "models/model_families.h"

namespace models {
namespace {

struct cable_t {
    double half_width;
    double height;
};

material_t const kSteel{"steel", {0.55, 0.57, 0.60}, 60.0};
material_t const kDarkSteel{"darksteel", {0.22, 0.23, 0.25}, 40.0};
material_t const kHousing{"housing", {0.80, 0.12, 0.10}, 40.0};
material_t const kConcrete{"concrete", {0.62, 0.61, 0.58}, 10.0};
material_t const kGlass{"glass", {0.35, 0.50, 0.60}, 90.0};
material_t const kSeat{"seat", {0.10, 0.28, 0.70}, 30.0};
material_t const kWood{"wood", {0.42, 0.29, 0.17}, 10.0};
material_t const kInsulator{"insulator", {0.85, 0.88, 0.90}, 80.0};

// The sheave frame under a cable at (x, 0, z): two side plates along the line, the wheels between.
void add_sheaves(std::vector<piece_t>& p, std::string const& tag, double x, double z) {
    p.push_back(
        {"sheave_" + tag + "a", "darksteel", box({x - 0.24, -1.9, z - 0.75}, {x - 0.19, 1.9, z - 0.35})});
    p.push_back(
        {"sheave_" + tag + "b", "darksteel", box({x + 0.19, -1.9, z - 0.75}, {x + 0.24, 1.9, z - 0.35})});
}

// A support shoe (saddle) for a track rope resting on it at (x, 0, z).
void add_saddle(std::vector<piece_t>& p, std::string const& tag, double x, double z) {
    p.push_back({"saddle_" + tag, "darksteel", box({x - 0.15, -1.2, z - 0.35}, {x + 0.15, 1.2, z - 0.02})});
}

// A lift pole: a round steel mast with a crossarm, sheaves under the moving cable and saddles under
// the fixed cables. `heavy`: the four-legged tower of the big cable lifts.
std::vector<piece_t> lift_pole(cable_t moving, std::vector<cable_t> const& fixed, bool heavy) {
    std::vector<piece_t> p;
    double const arm_z = moving.height - 0.9;
    double reach = moving.half_width;
    for (cable_t const& c : fixed)
        reach = std::max(reach, c.half_width);
    p.push_back({"base_", "concrete", box({-0.9, -0.9, -0.5}, {0.9, 0.9, 0.3})});
    if (heavy) {
        for (int i = 0; i < 4; ++i) {
            double const sx = (i & 1) ? 1.0 : -1.0, sy = (i & 2) ? 1.0 : -1.0;
            p.push_back(
                {"leg_" + std::to_string(i), "steel",
                 tube({sx * 0.7, sy * 0.7, 0.31}, {sx * 0.35, sy * 0.35, arm_z - 0.2}, 0.16, 0.12, 6)});
        }
        for (int k = 1; k < 5; ++k) {
            double const z = arm_z * k / 5.0;
            double const w = 0.7 - 0.35 * k / 5.0;
            p.push_back({"brace_" + std::to_string(k), "steel", box({-w, -w, z - 0.06}, {w, w, z + 0.06})});
        }
    } else {
        p.push_back({"mast_", "steel", tube({0, 0, 0.31}, {0, 0, arm_z + 0.3}, 0.32, 0.24, 10)});
    }
    p.push_back(
        {"arm_", "steel", box({-reach - 0.35, -0.22, arm_z - 0.2}, {reach + 0.35, 0.22, arm_z + 0.25})});
    for (double const s : {-1.0, 1.0}) {
        std::string const side = s < 0 ? "l" : "r";
        add_sheaves(p, side, s * moving.half_width, moving.height);
        p.push_back({"hang_" + side, "darksteel",
                     box({s * moving.half_width - 0.08, -0.08, arm_z + 0.26},
                         {s * moving.half_width + 0.08, 0.08, moving.height - 0.74})});
    }
    int n = 0;
    for (cable_t const& c : fixed) {
        for (double const s : {-1.0, 1.0}) {
            std::string const tag = std::to_string(n++);
            double const x = s * c.half_width + 0.003 * n;  // keeps coincident cable corners apart
            add_saddle(p, tag, x, c.height);
            if (c.height - 0.36 > arm_z + 0.26)
                p.push_back({"post_" + tag, "steel",
                             box({x - 0.07, -0.07, arm_z + 0.27}, {x + 0.07, 0.07, c.height - 0.36})});
        }
    }
    // A ladder up the mast side.
    p.push_back({"ladder_", "darksteel", box({-0.05, 0.34, 0.4}, {0.05, 0.42, arm_z - 0.25})});
    return p;
}

// A station pole: a concrete plinth, a column up to the bull wheel and a housing over it.
std::vector<piece_t> lift_station(cable_t moving, bool heavy) {
    std::vector<piece_t> p;
    double const a = moving.half_width;
    double const b = moving.height;
    p.push_back({"base_", "concrete", box({-a - 1.0, -a - 1.0, -0.5}, {a + 1.0, a + 1.0, 0.6})});
    p.push_back({"column_", "steel", box({-0.6, -0.6, 0.61}, {0.6, 0.6, b - 0.5})});
    if (heavy)
        p.push_back({"hall_", "concrete", box({-a - 0.8, -a - 0.8, 0.61}, {a + 0.8, a + 0.8, b - 2.5})});
    // The housing: a red drive house with a sloped roof over the wheel, open below it.
    p.push_back({"housing_", "housing", box({-a - 0.6, -a - 0.6, b + 0.45}, {a + 0.6, a + 0.6, b + 1.6})});
    p.push_back({"roof_", "darksteel", gable(-a - 0.8, a + 0.8, a + 0.8, b + 1.61, b + 2.4)});
    p.push_back({"axle_", "darksteel", tube({0, 0, b - 0.49}, {0, 0, b + 0.44}, 0.25, 0.25, 8)});
    return p;
}

// A chair for `seats` riders: hanger, seat, backrest, foot rest and the safety bar.
std::vector<piece_t> chair(int seats) {
    double const w = 0.3 + 0.3 * seats;
    double const sz = -2.6;  // seat height under the grip
    std::vector<piece_t> p;
    p.push_back({"line_grip", "darksteel", box({-0.12, -0.25, -0.3}, {0.12, 0.25, 0.05})});
    p.push_back({"line_hanger", "steel", tube({0, 0, -0.29}, {0, 0, sz + 1.3}, 0.05, 0.05, 6)});
    for (double const s : {-1.0, 1.0})
        p.push_back({"line_side" + std::string(s < 0 ? "l" : "r"), "steel",
                     tube({s * 0.07, 0.0, sz + 1.31}, {s * w, -0.05, sz + 0.3}, 0.04, 0.04, 6)});
    p.push_back({"seat_", "seat", box({-w, -0.05, sz}, {w, 0.5, sz + 0.12})});
    p.push_back({"back_", "seat", box({-w, -0.2, sz + 0.13}, {w, -0.08, sz + 0.85})});
    p.push_back({"frame_", "steel", box({-w - 0.06, -0.25, sz + 0.12}, {w + 0.06, 0.55, sz + 0.2})});
    p.push_back(
        {"bar_", "steel", tube({-w + 0.05, 0.65, sz + 0.95}, {w - 0.05, 0.65, sz + 0.95}, 0.03, 0.03, 6)});
    p.push_back({"footrest_", "steel", box({-w + 0.1, 0.7, sz - 0.55}, {w - 0.1, 0.95, sz - 0.48})});
    p.push_back({"footbar_", "steel", tube({0.0, 0.56, sz + 0.9}, {0.0, 0.82, sz - 0.47}, 0.03, 0.03, 6)});
    return p;
}

// A gondola: an egg-shaped cabin with a window band, on a hanger arm.
std::vector<piece_t> gondola(double scale) {
    double const h = 2.1 * scale, r = 1.05 * scale;
    double const cz = -2.0 - h * 0.5;
    std::vector<piece_t> p;
    p.push_back({"line_grip", "darksteel", box({-0.15, -0.3, -0.35}, {0.15, 0.3, 0.05})});
    p.push_back({"line_arm", "steel", tube({0, 0, -0.34}, {0, 0, cz + h * 0.42}, 0.07, 0.07, 6)});
    p.push_back({"shell_", "housing", ellipsoid({0, 0, cz}, {r, r * 1.1, h * 0.5}, 2)});
    p.push_back({"window_front", "glass",
                 quad({{{-r * 0.6, r * 1.08, cz - 0.1},
                        {r * 0.6, r * 1.08, cz - 0.1},
                        {r * 0.5, r * 0.98, cz + h * 0.3},
                        {-r * 0.5, r * 0.98, cz + h * 0.3}}},
                      {0, 1, 0})});
    p.push_back({"window_back", "glass",
                 quad({{{-r * 0.6, -r * 1.08, cz - 0.1},
                        {r * 0.6, -r * 1.08, cz - 0.1},
                        {r * 0.5, -r * 0.98, cz + h * 0.3},
                        {-r * 0.5, -r * 0.98, cz + h * 0.3}}},
                      {0, -1, 0})});
    for (double const s : {-1.0, 1.0})
        p.push_back({"window_" + std::string(s < 0 ? "l" : "r"), "glass",
                     quad({{{s * r * 1.01, -r * 0.55, cz - 0.1},
                            {s * r * 1.01, r * 0.55, cz - 0.1},
                            {s * r * 0.92, r * 0.5, cz + h * 0.3},
                            {s * r * 0.92, -r * 0.5, cz + h * 0.3}}},
                          {s, 0, 0})});
    return p;
}

// A boxy cabin (cable car or goods cabin): a long hanger, a frame with a roof and windows all round.
std::vector<piece_t> box_cabin(double hw, double hl, double h, double hanger, bool windows) {
    double const top = -hanger;
    std::vector<piece_t> p;
    p.push_back({"line_carriage", "darksteel", box({-0.3, -1.2, -0.5}, {0.3, 1.2, 0.05})});
    p.push_back({"line_hanger", "steel", box({-0.1, -0.1, top + 0.4}, {0.1, 0.1, -0.49})});
    p.push_back({"line_yoke", "steel", box({-hw * 0.6, -0.15, top + 0.05}, {hw * 0.6, 0.15, top + 0.39})});
    p.push_back(
        {"roof_", "darksteel", box({-hw - 0.05, -hl - 0.05, top - 0.3}, {hw + 0.05, hl + 0.05, top})});
    p.push_back({"body_", "housing", box({-hw, -hl, top - h}, {hw, hl, top - 0.31})});
    p.push_back({"floor_", "darksteel",
                 box({-hw - 0.05, -hl - 0.05, top - h - 0.2}, {hw + 0.05, hl + 0.05, top - h - 0.01})});
    if (windows) {
        double const z0 = top - h * 0.65, z1 = top - 0.45;
        for (double const s : {-1.0, 1.0}) {
            std::string const side = s < 0 ? "l" : "r";
            double const x = s * (hw + 0.01), y = s * (hl + 0.01);
            p.push_back(
                {"window_side" + side, "glass",
                 quad({{{x, -hl * 0.85, z0}, {x, hl * 0.85, z0}, {x, hl * 0.85, z1}, {x, -hl * 0.85, z1}}},
                      {s, 0, 0})});
            p.push_back(
                {"window_end" + side, "glass",
                 quad({{{-hw * 0.8, y, z0}, {hw * 0.8, y, z0}, {hw * 0.8, y, z1}, {-hw * 0.8, y, z1}}},
                      {0, s, 0})});
        }
    }
    return p;
}

// A drag lift's hanger: a spring box at the grip, a rod down to the rider and a T-bar (two riders)
// or a button (one).
std::vector<piece_t> drag(bool button, double length) {
    std::vector<piece_t> p;
    p.push_back({"line_grip", "darksteel", box({-0.1, -0.2, -0.25}, {0.1, 0.2, 0.05})});
    p.push_back({"line_box", "housing", tube({0, 0, -0.26}, {0, 0, -1.2}, 0.11, 0.11, 8)});
    p.push_back({"line_rod", "steel", tube({0, 0, -1.21}, {0, 0, -length}, 0.025, 0.025, 6)});
    if (button) {
        p.push_back(
            {"plate_", "seat", tube({0, -0.04, -length - 0.01}, {0, 0.04, -length - 0.01}, 0.11, 0.11, 10)});
    } else {
        p.push_back({"bar_", "wood", box({-0.55, -0.05, -length - 0.1}, {0.55, 0.05, -length + 0.01})});
        for (double const s : {-1.0, 1.0})
            p.push_back({"seat_" + std::string(s < 0 ? "l" : "r"), "seat",
                         box({s * 0.3 - 0.2, -0.08, -length - 0.22}, {s * 0.3 + 0.2, 0.08, -length - 0.11})});
    }
    return p;
}

// A hot-air balloon: envelope, basket and the ropes between them.
std::vector<piece_t> balloon() {
    std::vector<piece_t> p;
    p.push_back({"envelope_", "housing", ellipsoid({0, 0, -6.0}, {4.5, 4.5, 5.5}, 2)});
    p.push_back({"skirt_", "housing", tube({0, 0, -11.2}, {0, 0, -12.6}, 1.6, 0.8, 12)});
    for (int i = 0; i < 4; ++i) {
        double const x = (i & 1) ? 0.6 : -0.6, y = (i & 2) ? 0.6 : -0.6;
        p.push_back({"line_" + std::to_string(i), "darksteel",
                     tube({x * 1.3, y * 1.3, -12.61}, {x, y, -14.0}, 0.03, 0.03, 4)});
    }
    p.push_back({"basket_", "wood", box({-0.7, -0.7, -15.2}, {0.7, 0.7, -14.01})});
    return p;
}

// A power-line mast: a wooden pole (or a steel mast for the bigger line) with a crossarm and one
// insulator under each wire.
std::vector<piece_t> power_mast(std::vector<cable_t> const& wires, bool steel, double scale_base) {
    std::vector<piece_t> p;
    double top = 0.0, reach = 0.0;
    for (cable_t const& c : wires) {
        top = std::max(top, c.height);
        reach = std::max(reach, c.half_width);
    }
    double const arm_z = top - 0.6;
    if (steel) {
        p.push_back(
            {"base_", "concrete",
             box({-1.0 * scale_base, -1.0 * scale_base, -0.5}, {1.0 * scale_base, 1.0 * scale_base, 0.3})});
        for (int i = 0; i < 4; ++i) {
            double const sx = (i & 1) ? 1.0 : -1.0, sy = (i & 2) ? 1.0 : -1.0;
            p.push_back({"leg_" + std::to_string(i), "steel",
                         tube({sx * 0.8 * scale_base, sy * 0.8 * scale_base, 0.31},
                              {sx * 0.2, sy * 0.2, top - 0.1}, 0.07, 0.05, 5)});
        }
        for (int k = 1; k < 6; ++k) {
            double const z = arm_z * k / 6.0;
            double const w = 0.8 * scale_base + (0.2 - 0.8 * scale_base) * k / 6.0;
            p.push_back({"brace_" + std::to_string(k), "steel", box({-w, -w, z - 0.04}, {w, w, z + 0.04})});
        }
        p.push_back(
            {"arm_", "steel", box({-reach - 0.3, -0.1, arm_z - 0.35}, {reach + 0.3, 0.1, arm_z - 0.1})});
    } else {
        p.push_back({"mast_", "wood", tube({0, 0, -0.5}, {0, 0, top + 0.3}, 0.16, 0.12, 8)});
        p.push_back(
            {"arm_", "wood", box({-reach - 0.35, -0.2, arm_z - 0.35}, {reach + 0.35, -0.12, arm_z - 0.1})});
    }
    int n = 0;
    for (cable_t const& c : wires)
        for (double const s : {-1.0, 1.0}) {
            double const x = s * c.half_width;
            p.push_back({"insulator_" + std::to_string(n++), "insulator",
                         tube({x, 0.0, arm_z - 0.09}, {x, 0.0, c.height - 0.01}, 0.06, 0.05, 8)});
        }
    return p;
}

// The bull wheel: a rim, a hub and spokes, so its turning shows.
std::vector<piece_t> bull_wheel() {
    std::vector<piece_t> p;
    for (int i = 0; i < 16; ++i) {
        double const a0 = 2.0 * kPi * i / 16.0, a1 = 2.0 * kPi * (i + 1) / 16.0;
        vec3 const u0{std::cos(a0), std::sin(a0), 0.0}, u1{std::cos(a1), std::sin(a1), 0.0};
        p.push_back(
            {"rim_" + std::to_string(i), "darksteel",
             hexa({u0 * 0.9 + vec3{0, 0, -0.06}, u0 * 0.9 + vec3{0, 0, 0.06}, u1 * 0.9 + vec3{0, 0, -0.06},
                   u1 * 0.9 + vec3{0, 0, 0.06}, u0 * 1.0 + vec3{0, 0, -0.06}, u0 * 1.0 + vec3{0, 0, 0.06},
                   u1 * 1.0 + vec3{0, 0, -0.06}, u1 * 1.0 + vec3{0, 0, 0.06}})});
    }
    // The rim's segments share their end corners; nudge each segment's copies apart.
    for (std::size_t i = 0; i < p.size(); ++i)
        for (vec3& v : p[i].mesh.v)
            v.z += (v.z > 0 ? 1.0 : -1.0) * 0.006 * static_cast<double>(i % 2);
    p.push_back({"hub_", "housing", tube({0, 0, -0.1}, {0, 0, 0.1}, 0.15, 0.15, 10)});
    for (int i = 0; i < 6; ++i) {
        double const a = 2.0 * kPi * (i + 0.25) / 6.0;
        p.push_back({"spoke_" + std::to_string(i), "steel",
                     bar({0.16 * std::cos(a), 0.16 * std::sin(a), 0.0},
                         {0.88 * std::cos(a), 0.88 * std::sin(a), 0.0}, 0.035, 0.03)});
    }
    return p;
}

// A small sheave wheel: a rubber-lined disc on the x axis with a hub.
std::vector<piece_t> small_wheel() {
    return {{"tyre_", "darksteel", cylinder_x(-0.3, 0.3, 0.0, 0.0, 1.0, 12)},
            {"hub_", "steel", cylinder_x(-0.5, 0.5, 0.0, 0.0, 0.35, 8)}};
}

std::vector<material_t> lift_materials() {
    return {kSteel, kDarkSteel, kHousing, kConcrete, kGlass, kSeat, kWood, kInsulator};
}

// The lift materials with one of them recoloured.
std::vector<material_t> recoloured(std::string const& name, vec3 kd) {
    std::vector<material_t> m = lift_materials();
    for (material_t& one : m)
        if (one.name == name)
            one.kd = kd;
    return m;
}

void one(std::filesystem::path const& out, std::string const& stem, std::vector<piece_t> const& pieces,
         std::vector<material_t> const& materials = lift_materials()) {
    write_pieces(out, stem, materials, pieces);
}

}  // namespace

void write_lift_models(std::filesystem::path const& out) {
    // Poles and stations, at the cable positions of their lift types.
    one(out, "lift_sitt0_pole", lift_pole({2.59, 14.4}, {{2.76, 15.0}}, false));
    one(out, "lift_sitt0_polestart", lift_station({2.59, 14.4}, false));
    one(out, "lift_sitt1_pole", lift_pole({3.67, 14.8}, {{1.38, 16.08}}, false));
    one(out, "lift_sitt1_polestart", lift_station({3.67, 14.8}, false));
    one(out, "lift_sitt2_pole", lift_pole({2.59, 14.4}, {{2.76, 15.0}}, false));
    one(out, "lift_sitt2_polestart", lift_station({2.59, 14.4}, false));
    one(out, "lift_egg0_pole", lift_pole({4.35, 20.0}, {{0.25, 20.2}}, false));
    one(out, "lift_egg0_polestart", lift_station({4.35, 20.0}, false));
    one(out, "lift_cablecar_pole", lift_pole({3.9, 20.0}, {{3.25, 22.85}, {4.88, 21.51}}, true));
    one(out, "lift_cablecar_polestart", lift_station({3.9, 20.0}, true));
    one(out, "lift_transport_pole", lift_pole({2.0, 15.0}, {{2.0, 15.3}}, true));
    one(out, "lift_transport_polestart", lift_station({2.0, 15.0}, true));
    one(out, "lift_ankar0_pole", lift_pole({2.0, 10.0}, {}, false));
    one(out, "lift_ankar0_polestart", lift_station({2.0, 10.0}, false));
    one(out, "lift_ankar1_pole", lift_pole({2.6, 9.5}, {}, false));
    one(out, "lift_ankar1_polestart", lift_station({2.6, 9.5}, false));
    one(out, "lift_knapp_pole", lift_pole({2.3, 10.0}, {}, false));
    one(out, "lift_knapp_polestart", lift_station({2.3, 10.0}, false));
    one(out, "lift_elledning0_pole", power_mast({{0.2, 13.0}}, false, 1.0));
    one(out, "lift_elledning0_polestart", power_mast({{0.2, 13.0}}, false, 1.0));
    one(out, "lift_elledning1_pole", power_mast({{0.58, 15.21}, {1.43, 15.21}}, true, 1.0));
    one(out, "lift_elledning1_polestart", power_mast({{0.58, 15.21}, {1.43, 15.21}}, true, 1.4));

    // Cabins.
    one(out, "lift_sitt0_cabin", chair(2));
    one(out, "lift_sitt1_cabin", chair(1), recoloured("seat", {0.75, 0.18, 0.12}));
    one(out, "lift_sitt2_cabin", chair(4));
    one(out, "lift_sitt3_cabin", chair(6), recoloured("seat", {0.95, 0.70, 0.10}));
    one(out, "lift_egg0_cabin", gondola(1.0));
    one(out, "lift_egg1_cabin", gondola(1.0), recoloured("housing", {0.15, 0.45, 0.20}));
    one(out, "lift_egg2_cabin", gondola(1.2), recoloured("housing", {0.95, 0.75, 0.10}));
    std::array<vec3, 5> const car_colours = {vec3{0.80, 0.12, 0.10}, vec3{0.10, 0.30, 0.75},
                                             vec3{0.92, 0.92, 0.90}, vec3{0.95, 0.70, 0.10},
                                             vec3{0.15, 0.45, 0.20}};
    for (std::size_t i = 0; i < car_colours.size(); ++i)
        one(out, "lift_cablecar_cabin" + std::to_string(i), box_cabin(1.6, 2.4, 2.5, 4.0, true),
            recoloured("housing", car_colours[i]));
    one(out, "lift_transport_cabin0", box_cabin(1.0, 1.4, 1.5, 2.5, false));
    one(out, "lift_ankar0_cabin", drag(false, 7.6));
    one(out, "lift_knapp_cabin", drag(true, 7.8));
    one(out, "Standing_LuftBallong0", balloon());

    // Wheels.
    one(out, "lift_wheel0", bull_wheel());
    one(out, "lift_wheel_small0", small_wheel());
}

}  // namespace models
