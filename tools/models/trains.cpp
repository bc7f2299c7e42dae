// The train and the road vehicles: a locomotive and a passenger wagon (lit windows in rows along both
// sides), the sleeper piece the railway lays every 2 m, four cars and three buses. Every vehicle
// faces +y with its middle at the origin and its wheels on z = 0; glass pieces are named "window_",
// lamps "glow_", so the renderer lights them; an "id_light" marker in each of the locomotive's headlights
// is where its beams start.

#include <string>
#include <vector>

#include "models/body_kit.h"
#include "models/model_families.h"
#include "models/model_kit.h"

namespace models {
namespace {

// Wheels on axles across the vehicle: one tube per wheel.
void add_wheels(std::vector<piece_t>& p, std::vector<double> const& axles, double half_track, double radius,
                double width) {
    int i = 0;
    for (double const y : axles)
        for (double const side : {1.0, -1.0}) {
            double const x0 = side * half_track, x1 = side * (half_track - width);
            p.push_back({"tyre_" + std::to_string(i++), "tyre", cylinder_x(std::min(x0, x1), std::max(x0, x1), y,
                                                                            radius, radius, 10)});
        }
}

// Glass slabs along both long sides, `count` of them from y0 to y1, between heights z0 and z1, just
// proud of the walls at +-half_width.
void add_side_windows(std::vector<piece_t>& p, double half_width, double y0, double y1, int count, double z0,
                      double z1) {
    double const pitch = (y1 - y0) / count;
    for (int k = 0; k < count; ++k) {
        double const a = y0 + pitch * k + 0.12 * pitch, b = y0 + pitch * (k + 1) - 0.12 * pitch;
        for (double const side : {1.0, -1.0}) {
            double const xa = side * (half_width - 0.01), xb = side * (half_width + 0.03);
            p.push_back({"window_" + std::string(side > 0 ? "l" : "r") + std::to_string(k), "glass",
                         box({std::min(xa, xb), a, z0}, {std::max(xa, xb), b, z1})});
        }
    }
}

std::vector<material_t> rail_materials(vec3 paint, vec3 trim) {
    return {{"paint", paint, 50.0},           {"trim", trim, 40.0},
            {"steel", {0.30, 0.31, 0.33}, 60.0}, {"tyre", {0.12, 0.12, 0.13}},
            {"glass", {0.95, 0.85, 0.55}, 90.0}, {"lamp", {1.0, 0.95, 0.8}}};
}

// A bogie under each end: a dark frame with two axles.
void add_bogies(std::vector<piece_t>& p, double half_length) {
    for (double const side : {1.0, -1.0}) {
        double const y = side * (half_length - 2.3);
        std::string const s = side > 0 ? "f" : "b";
        p.push_back({"steel_bogie" + s, "steel", box({-1.05, y - 1.3, 0.45}, {1.05, y + 1.3, 0.95})});
        add_wheels(p, {y - 0.8, y + 0.8}, 0.78, 0.45, 0.14);
    }
}

void wagon(std::filesystem::path const& out) {
    std::vector<piece_t> p;
    double const h = 7.0;  // half length
    p.push_back({"paint_body", "paint", box({-1.4, -h, 0.95}, {1.4, h, 3.6})});
    p.push_back({"trim_stripe", "trim", box({-1.44, -h + 0.3, 1.25}, {1.44, h - 0.3, 1.55})});
    p.push_back({"trim_roof", "trim", box({-1.3, -h + 0.2, 3.59}, {1.3, h - 0.2, 3.85})});
    add_bogies(p, h);
    add_side_windows(p, 1.4, -h + 1.2, h - 1.2, 6, 2.05, 3.05);
    // Doors at both ends of each side, and the end windows.
    for (double const side : {1.0, -1.0})
        for (double const end : {1.0, -1.0}) {
            double const x = side * 1.425, y = end * (h - 0.6);
            int const door = static_cast<int>(side + 1) + static_cast<int>(end + 1) * 3;
            std::string const name = "trim_door" + std::to_string(door);
            p.push_back({name, "trim", box({std::min(x, side * 1.44), y - 0.42, 1.0},
                                           {std::max(x, side * 1.44), y + 0.42, 3.3})});
        }
    for (double const end : {1.0, -1.0}) {
        double const ya = end * (h - 0.01), yb = end * (h + 0.03);
        p.push_back({"window_end" + std::string(end > 0 ? "f" : "b"), "glass",
                     box({-0.5, std::min(ya, yb), 2.2}, {0.5, std::max(ya, yb), 3.0})});
    }
    write_pieces(out, "train_wagon0", rail_materials({0.70, 0.10, 0.12}, {0.92, 0.90, 0.85}), p);
}

void locomotive(std::filesystem::path const& out) {
    std::vector<piece_t> p;
    double const h = 7.0;
    // The machine room behind, the cab at the front (+y) with its sloping nose.
    p.push_back({"paint_body", "paint", box({-1.4, -h, 0.95}, {1.4, h - 2.21, 3.5})});
    p.push_back({"paint_cab", "paint",
                 hexa({vec3{-1.4, h - 2.2, 0.95}, {-1.4, h - 2.2, 3.8}, {-1.4, h, 0.95}, {-1.4, h - 0.9, 3.8},
                       {1.4, h - 2.2, 0.95}, {1.4, h - 2.2, 3.8}, {1.4, h, 0.95}, {1.4, h - 0.9, 3.8}})});
    p.push_back({"trim_stripe", "trim", box({-1.44, -h + 0.3, 1.25}, {1.44, h - 2.3, 1.55})});
    p.push_back({"trim_roof", "trim", box({-1.2, -h + 0.4, 3.49}, {1.2, h - 2.4, 3.75})});
    p.push_back({"steel_pantograph", "steel", bar({0.0, -2.5, 3.75}, {0.0, -1.2, 4.4}, 0.5, 0.04)});
    add_bogies(p, h);
    // The windscreen on the nose, side windows of the cab, a few small ones along the machine room.
    auto const nose = [&](double u, double v, double proud) {
        vec3 const lo = vec3{-1.4, h, 0.95} * (1 - u) + vec3{1.4, h, 0.95} * u;
        vec3 const hi = vec3{-1.4, h - 0.9, 3.8} * (1 - u) + vec3{1.4, h - 0.9, 3.8} * u;
        return lo * (1 - v) + hi * v + vec3{0, proud, proud * 0.3};
    };
    p.push_back({"window_front", "glass", hexa({nose(0.1, 0.55, -0.01), nose(0.1, 0.92, -0.01), nose(0.1, 0.55, 0.03),
                                                nose(0.1, 0.92, 0.03), nose(0.9, 0.55, -0.01), nose(0.9, 0.92, -0.01),
                                                nose(0.9, 0.55, 0.03), nose(0.9, 0.92, 0.03)})});
    add_side_windows(p, 1.4, h - 2.0, h - 1.1, 1, 2.3, 3.3);
    for (double const side : {1.0, -1.0}) {
        double const xa = side * 1.39, xb = side * 1.43;
        for (int k = 0; k < 3; ++k) {
            double const y = -h + 1.5 + 3.0 * k;
            p.push_back({"window_m" + std::string(side > 0 ? "l" : "r") + std::to_string(k), "glass",
                         box({std::min(xa, xb), y, 2.6}, {std::max(xa, xb), y + 1.0, 3.1})});
        }
    }
    // Headlights low on the nose and a roof lamp.
    for (double const side : {1.0, -1.0})
        p.push_back({"glow_front" + std::string(side > 0 ? "l" : "r"), "lamp",
                     box({side * 0.9 - 0.18, h - 0.02, 1.25}, {side * 0.9 + 0.18, h + 0.06, 1.5})});
    p.push_back({"glow_top", "lamp", box({-0.2, h - 0.95, 3.79}, {0.2, h - 0.8, 3.95})});
    // One marker triangle in each headlight: the renderer casts a beam ahead from its centre.
    for (double const side : {1.0, -1.0}) {
        double const x = side * 0.9;
        p.push_back({"id_light_front" + std::string(side > 0 ? "l" : "r"), "lamp",
                     mesh_t{.v = {{x - 0.1, h + 0.07, 1.3}, {x + 0.1, h + 0.07, 1.3}, {x, h + 0.07, 1.45}},
                            .faces = {{0, 1, 2}}}});
    }
    write_pieces(out, "train_locomotive0", rail_materials({0.85, 0.55, 0.10}, {0.15, 0.16, 0.18}), p);
}

// One sleeper piece: a unit block the renderer scales to a sleeper across the track.
void footbridge(std::filesystem::path const& out) {
    std::vector<piece_t> p{{"wood_sleeper", "wood", box({-0.5, -0.5, 0.0}, {0.5, 0.5, 1.0})}};
    write_pieces(out, "train_footbridge", {{"wood", {0.33, 0.24, 0.17}, 10.0}}, p);
}

std::vector<material_t> car_materials(vec3 paint) {
    return {{"paint", paint, 70.0},           {"trim", {0.10, 0.10, 0.11}, 30.0}, {"tyre", {0.08, 0.08, 0.09}},
            {"glass", {0.55, 0.65, 0.75}, 90.0}, {"lamp", {1.0, 0.95, 0.8}},     {"rear", {0.9, 0.1, 0.08}}};
}

void car(std::filesystem::path const& out, std::string const& stem, vec3 paint, double roof_back) {
    std::vector<piece_t> p;
    p.push_back({"paint_body", "paint", box({-0.88, -2.15, 0.3}, {0.88, 2.15, 0.95})});
    // The cabin: windscreen sloping back from the bonnet, roof, rear window down to the boot.
    p.push_back({"paint_cabin", "paint",
                 hexa({vec3{-0.8, -1.6, 0.95}, {-0.76, roof_back, 1.45}, {-0.8, 0.9, 0.95}, {-0.76, 0.2, 1.45},
                       {0.8, -1.6, 0.95}, {0.76, roof_back, 1.45}, {0.8, 0.9, 0.95}, {0.76, 0.2, 1.45}})});
    auto const slab = [](vec3 a, vec3 b, vec3 c, vec3 d, vec3 outward) {
        vec3 const o = outward * 0.025, i = outward * -0.01;
        return hexa({a + i, b + i, a + o, b + o, c + i, d + i, c + o, d + o});
    };
    auto const lerp = [](vec3 a, vec3 b, double t) { return a * (1 - t) + b * t; };
    vec3 const fl{-0.8, 0.9, 0.95}, fu{-0.76, 0.2, 1.45}, fr{0.8, 0.9, 0.95}, fur{0.76, 0.2, 1.45};
    p.push_back({"window_front", "glass",
                 slab(lerp(fl, fu, 0.15) + vec3{0.1, 0, 0}, lerp(fl, fu, 0.85) + vec3{0.1, 0, 0},
                      lerp(fr, fur, 0.15) - vec3{0.1, 0, 0}, lerp(fr, fur, 0.85) - vec3{0.1, 0, 0},
                      vec3{0, 0.58, 0.81})});
    for (double const side : {1.0, -1.0}) {
        double const xa = side * 0.8, xb = side * 0.83;
        p.push_back({"window_side" + std::string(side > 0 ? "l" : "r"), "glass",
                     box({std::min(xa, xb), roof_back + 0.25, 1.02}, {std::max(xa, xb), 0.45, 1.38})});
    }
    add_wheels(p, {-1.35, 1.35}, 0.9, 0.32, 0.22);
    for (double const side : {1.0, -1.0}) {
        std::string const s = side > 0 ? "l" : "r";
        p.push_back({"glow_front" + s, "lamp", box({side * 0.6 - 0.15, 2.14, 0.7}, {side * 0.6 + 0.15, 2.19, 0.85})});
        p.push_back({"glow_rear" + s, "rear",
                     box({side * 0.65 - 0.12, -2.19, 0.72}, {side * 0.65 + 0.12, -2.14, 0.86})});
    }
    p.push_back({"trim_bumperf", "trim", box({-0.9, 2.15, 0.3}, {0.9, 2.25, 0.5})});
    p.push_back({"trim_bumperb", "trim", box({-0.9, -2.25, 0.3}, {0.9, -2.15, 0.5})});
    write_pieces(out, stem, car_materials(paint), p);
}

void bus(std::filesystem::path const& out, std::string const& stem, vec3 paint) {
    std::vector<piece_t> p;
    double const h = 5.9;
    p.push_back({"paint_body", "paint", box({-1.25, -h, 0.35}, {1.25, h, 3.0})});
    p.push_back({"trim_skirt", "trim", box({-1.28, -h + 0.1, 0.35}, {1.28, h - 0.1, 0.7})});
    p.push_back({"trim_roof", "trim", box({-1.0, -h + 1.0, 2.99}, {1.0, -h + 3.5, 3.25})});
    add_side_windows(p, 1.25, -h + 0.6, h - 1.6, 6, 1.55, 2.65);
    double const ya = h - 0.01, yb = h + 0.03;
    p.push_back({"window_front", "glass", box({-1.1, ya, 1.2}, {1.1, yb, 2.75})});
    p.push_back({"window_back", "glass", box({-1.0, -yb, 1.7}, {1.0, -ya, 2.6})});
    add_wheels(p, {-h + 2.2, h - 2.6}, 1.2, 0.5, 0.3);
    for (double const side : {1.0, -1.0}) {
        std::string const s = side > 0 ? "l" : "r";
        p.push_back({"glow_front" + s, "lamp",
                     box({side * 0.9 - 0.15, h + 0.01, 0.75}, {side * 0.9 + 0.15, h + 0.06, 0.95})});
        p.push_back({"glow_rear" + s, "rear",
                     box({side * 0.95 - 0.12, -h - 0.06, 0.8}, {side * 0.95 + 0.12, -h - 0.01, 1.0})});
    }
    write_pieces(out, stem, car_materials(paint), p);
}

}  // namespace

void write_train_models(std::filesystem::path const& out) {
    wagon(out);
    locomotive(out);
    footbridge(out);
    car(out, "standing_car0", {0.75, 0.08, 0.08}, -1.45);
    car(out, "standing_car1", {0.12, 0.25, 0.60}, -1.45);
    car(out, "standing_car2", {0.88, 0.88, 0.86}, -1.9);
    car(out, "standing_car3", {0.15, 0.45, 0.25}, -1.9);
    bus(out, "standing_carbuss0", {0.90, 0.70, 0.10});
    bus(out, "standing_carbuss1", {0.10, 0.45, 0.70});
    bus(out, "standing_carbuss2", {0.80, 0.15, 0.15});
}

}  // namespace models
