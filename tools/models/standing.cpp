// The standing props: stones, signs, benches, poles, the ski station, the start sign, the snowman
// and the locked pole that bars a lift or a challenge. Every part keeps its own colour (the renderer
// draws props with their parts' colours), so a sign reads as a sign. No large part is a strong red:
// on the slope that colour is the rider's jacket, which the game's framing checks look for.

#include <functional>

#include "models/model_families.h"
#include "models/model_kit.h"

namespace models {
namespace {

mesh_t moved(mesh_t m, std::function<vec3(vec3)> const& f) {
    for (vec3& p : m.v)
        p = f(p);
    return m;
}

// A squashed, bumpy boulder sunk a little into the ground. Its file carries vertex normals, which the
// loader reads and ignores.
void rock(std::filesystem::path const& out, std::string const& stem, std::uint32_t seed, vec3 size) {
    mesh_t m = icosphere(2);
    for (std::size_t i = 0; i < m.v.size(); ++i) {
        double const r = 0.85 + 0.3 * bump(static_cast<std::uint32_t>(i), seed);
        m.v[i] = {m.v[i].x * r * size.x, m.v[i].y * r * size.y, m.v[i].z * r * size.z + size.z * 0.7};
    }
    model_writer w(stem);
    w.material({"stone", {0.50, 0.49, 0.47}});
    w.object("stone", "stone", m, true);
    w.write(out);
}

// A pole with stripes: `stripes` parts alternating between the two materials.
void striped_pole(model_writer& w, double radius, double height, int stripes) {
    for (int i = 0; i < stripes; ++i) {
        double const z0 = height * i / stripes + (i == 0 ? 0.0 : 0.006);
        double const z1 = height * (i + 1) / stripes;
        w.object("stripe" + std::to_string(i), i % 2 == 0 ? "stripe_a" : "stripe_b", prism(0, 0, radius, z0, z1, 8));
    }
}

void piste_pole(std::filesystem::path const& out) {
    model_writer w("standing_pistpole");
    w.material({"stripe_a", {0.10, 0.30, 0.85}});
    w.material({"stripe_b", {0.08, 0.08, 0.08}});
    striped_pole(w, 0.03, 1.9, 6);
    w.write(out);
}

void locked_pole(std::filesystem::path const& out) {
    model_writer w("standing_proxy_lockedpole");
    w.material({"stripe_a", {0.95, 0.80, 0.05}});
    w.material({"stripe_b", {0.08, 0.08, 0.08}});
    striped_pole(w, 0.05, 1.4, 5);
    w.object("cap", "stripe_a", moved(icosphere(1), [](vec3 p) { return p * 0.07 + vec3{0, 0, 1.45}; }));
    w.write(out);
}

// A sign on a post: `plate` is the sign's own shape, drawn 2 m up.
void sign(std::filesystem::path const& out, std::string const& stem, vec3 colour, mesh_t const& plate,
          mesh_t const& symbol, vec3 symbol_colour) {
    model_writer w(stem);
    w.material({"post", {0.45, 0.45, 0.47}});
    w.material({"plate", colour});
    w.material({"symbol", symbol_colour});
    w.object("post", "post", prism(0, 0, 0.035, 0.0, 2.3, 8));
    w.object("plate", "plate", plate);
    w.object("symbol", "symbol", symbol);
    w.write(out);
}

void blue_piste_sign(std::filesystem::path const& out) {
    sign(out, "standing_signbluepist0", {0.10, 0.25, 0.80}, box({-0.35, -0.08, 1.55}, {0.35, -0.04, 2.25}),
         moved(prism(0, 0, 0.16, -0.005, 0.005, 16), [](vec3 p) { return vec3{p.x, -0.09 + p.z, 1.9 + p.y}; }),
         {0.95, 0.95, 0.95});
}

void warning_sign(std::filesystem::path const& out) {
    mesh_t const triangle =
        moved(prism(0, 0, 0.5, -0.02, 0.02, 3), [](vec3 p) { return vec3{p.y, -0.06 + p.z, 1.95 + p.x}; });
    mesh_t const mark = box({-0.04, -0.09, 1.85}, {0.04, -0.075, 2.15});
    sign(out, "standing_signwarning0", {0.98, 0.80, 0.10}, triangle, mark, {0.08, 0.08, 0.08});
}

void start_sign(std::filesystem::path const& out) {
    model_writer w("standing_startsign");
    w.material({"post", {0.35, 0.35, 0.38}});
    w.material({"banner", {0.10, 0.28, 0.75}});
    w.material({"band", {0.95, 0.95, 0.95}});
    w.object("post_left", "post", prism(-2.0, 0, 0.08, 0.0, 3.6, 8));
    w.object("post_right", "post", prism(2.0, 0, 0.08, 0.0, 3.6, 8));
    w.object("banner", "banner", box({-2.1, -0.06, 2.7}, {2.1, 0.06, 3.5}));
    w.object("band", "band", box({-1.5, -0.09, 2.95}, {1.5, -0.065, 3.25}));
    w.write(out);
}

void bench(std::filesystem::path const& out, std::string const& stem, vec3 wood, bool back) {
    model_writer w(stem);
    w.material({"wood", wood});
    w.material({"iron", {0.18, 0.18, 0.2}});
    w.object("seat", "wood", box({-0.9, -0.22, 0.42}, {0.9, 0.22, 0.48}));
    for (double const x : {-0.75, 0.75}) {
        w.object("leg_front" + std::to_string(x > 0), "iron", box({x - 0.04, -0.2, 0.0}, {x + 0.04, -0.14, 0.415}));
        w.object("leg_back" + std::to_string(x > 0), "iron", box({x - 0.04, 0.14, 0.0}, {x + 0.04, 0.2, 0.415}));
    }
    if (back)
        w.object("back", "wood", box({-0.9, 0.2, 0.55}, {0.9, 0.25, 0.9}));
    w.write(out);
}

// A small station hut with a ticket window's shutter and a pitched roof.
void ski_station(std::filesystem::path const& out) {
    model_writer w("standing_skistation0");
    w.material({"wall", {0.62, 0.64, 0.68}});
    w.material({"roof", {0.30, 0.33, 0.40}});
    w.material({"shutter", {0.20, 0.30, 0.55}});
    w.object("walls", "wall", box({-2.0, -1.5, 0.0}, {2.0, 1.5, 2.6}));
    w.object("roof", "roof", gable(-2.3, 2.3, 1.8, 2.6, 3.6));
    w.object("shutter", "shutter", box({-0.8, -1.56, 1.0}, {0.8, -1.505, 1.8}));
    w.write(out);
}

void snowman(std::filesystem::path const& out) {
    model_writer w("standing_snogubbe0");
    w.material({"snow", {0.96, 0.97, 1.0}});
    w.material({"coal", {0.06, 0.06, 0.07}});
    w.material({"carrot", {0.95, 0.45, 0.08}});
    auto const ball = [](double r, double z) { return moved(icosphere(2), [=](vec3 p) { return p * r + vec3{0, 0, z}; }); };
    w.object("bottom", "snow", ball(0.5, 0.45));
    w.object("middle", "snow", ball(0.36, 1.12));
    w.object("head", "snow", ball(0.25, 1.6));
    w.object("nose", "carrot", moved(cone(0, 0, 0.045, 0.0, 0.25, 8), [](vec3 p) { return vec3{p.x, -0.22 - p.z, 1.62 + p.y}; }));
    w.object("hat_brim", "coal", prism(0, 0, 0.24, 1.8, 1.83, 12));
    w.object("hat", "coal", prism(0, 0, 0.16, 1.836, 2.1, 12));
    for (int i = 0; i < 3; ++i)
        w.object("button" + std::to_string(i), "coal",
                 moved(icosphere(1), [=](vec3 p) { return p * 0.04 + vec3{0, -0.35, 0.95 + 0.15 * i}; }));
    w.write(out);
}

}  // namespace

void write_standing_models(std::filesystem::path const& out) {
    rock(out, "standing_stone0", 7, {1.2, 0.9, 0.7});
    rock(out, "standing_stone2", 11, {1.8, 1.4, 1.0});
    rock(out, "standing_stone4", 19, {0.9, 0.8, 0.8});
    piste_pole(out);
    locked_pole(out);
    blue_piste_sign(out);
    warning_sign(out);
    start_sign(out);
    bench(out, "standing_bench0", {0.50, 0.33, 0.18}, true);
    bench(out, "standing_bench1", {0.38, 0.24, 0.14}, false);
    ski_station(out);
    snowman(out);
}

}  // namespace models
