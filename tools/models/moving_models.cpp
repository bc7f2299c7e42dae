// The moving objects: things that slide down the slope (a piste pole, a snowboard, a ski pole, skis,
// a sledge, snowballs) and things that roll (a car wheel, snowballs, ice balls, a rock, tree logs),
// under their sub-type names; and the weapons' snowball and ramp beam.
//
// Sliders lie on the snow facing +y as the renderer poses them, except the ski pole and the scattered
// ski, which are built upright (along +z) and laid down by the renderer's pitch. Rollers turn about
// their x axis, so they are centred on the origin with that axis through it.

#include "models/body_kit.h"
#include "models/model_families.h"

namespace models {
namespace {

void one(std::filesystem::path const& out, std::string const& stem, std::vector<material_t> const& materials,
         std::vector<piece_t> const& pieces) {
    write_pieces(out, stem, materials, pieces);
}

// A ski 1.7 m long lying along y, its tip bent up at +y.
std::vector<piece_t> ski() {
    std::vector<piece_t> p;
    p.push_back({"ski_body", "ski", box({-0.043, -0.85, 0.0}, {0.043, 0.7, 0.028})});
    p.push_back({"ski_tip", "ski", hexa({vec3{-0.036, 0.67, 0.004}, {-0.036, 0.67, 0.026}, {-0.036, 0.85, 0.09},
                                         {-0.036, 0.85, 0.112}, {0.036, 0.67, 0.004}, {0.036, 0.67, 0.026},
                                         {0.036, 0.85, 0.09}, {0.036, 0.85, 0.112}})});
    p.push_back({"binding_", "binding", box({-0.035, -0.2, 0.035}, {0.035, 0.15, 0.075})});
    return p;
}

std::vector<material_t> ski_materials() {
    return {{"ski", {0.95, 0.85, 0.15}, 60.0}, {"binding", {0.12, 0.12, 0.14}, 40.0}};
}

// Stood on its tail: +y turns to +z, the tail down on the snow.
std::vector<piece_t> upright(std::vector<piece_t> pieces) {
    double lowest = 1e9;
    for (piece_t const& p : pieces)
        for (vec3 const& v : p.mesh.v)
            lowest = std::min(lowest, v.y);
    for (piece_t& p : pieces)
        p.mesh = transformed(std::move(p.mesh), [&](vec3 v) { return vec3{v.x, -v.z, v.y - lowest}; });
    return pieces;
}

// A ball of radius r: snow (smooth, a little lumpy) or ice (faceted), centred at height `z`.
mesh_t ball(double r, double z, bool ice, std::uint32_t seed) {
    mesh_t m = icosphere(ice ? 1 : 2);
    for (std::size_t i = 0; i < m.v.size(); ++i) {
        double const k = ice ? 0.9 + 0.2 * bump(static_cast<std::uint32_t>(i), seed)
                             : 0.96 + 0.08 * bump(static_cast<std::uint32_t>(i), seed);
        m.v[i] = m.v[i] * (r * k);
    }
    if (z > 0.0) {  // resting on its lowest point
        double lowest = 0.0;
        for (vec3 const& v : m.v)
            lowest = std::min(lowest, v.z);
        for (vec3& v : m.v)
            v.z -= lowest;
    }
    return m;
}

}  // namespace

void write_moving_models(std::filesystem::path const& out) {
    // Sliders.
    {
        std::vector<piece_t> p;
        for (int i = 0; i < 6; ++i)
            p.push_back({"stripe_" + std::to_string(i), i % 2 ? "stripe_b" : "stripe_a",
                         tube({0, -0.95 + 0.32 * i + (i ? 0.008 : 0.0), 0.03}, {0, -0.95 + 0.32 * (i + 1), 0.03}, 0.03,
                              0.03, 8)});
        one(out, "Moving_Slider_PistPole0", {{"stripe_a", {0.10, 0.30, 0.85}}, {"stripe_b", {0.08, 0.08, 0.08}}}, p);
    }
    {
        std::vector<piece_t> p;
        p.push_back({"board_body", "board", box({-0.13, -0.6, 0.0}, {0.13, 0.6, 0.025})});
        for (double const end : {1.0, -1.0}) {
            std::array<vec3, 8> c;
            for (int i = 0; i < 8; ++i) {
                bool const far = i & 2;
                double const x = (i & 4) ? 0.12 : -0.12;
                c[i] = {far ? x * 0.7 : x, end * (far ? 0.8 : 0.57), (far ? 0.08 : 0.004) + ((i & 1) ? 0.022 : 0.0)};
            }
            p.push_back({"board_end" + std::string(end > 0 ? "n" : "t"), "board", hexa(c)});
        }
        for (double const y : {-0.25, 0.25})
            p.push_back({"binding_" + std::string(y > 0 ? "f" : "b"), "binding",
                         box({-0.1, y - 0.07, 0.03}, {0.1, y + 0.07, 0.1})});
        one(out, "Moving_Slider_Snowboard0",
            {{"board", {0.15, 0.45, 0.80}, 60.0}, {"binding", {0.10, 0.10, 0.12}, 40.0}}, p);
    }
    {
        // Upright: basket near the tip at the bottom, grip at the top.
        std::vector<piece_t> p = {{"pole_shaft", "pole", tube({0, 0, 0.0}, {0, 0, 1.2}, 0.009, 0.012, 6)},
                                  {"grip_", "grip", tube({0, 0, 1.05}, {0, 0, 1.23}, 0.02, 0.018, 6)},
                                  {"grip_basket", "grip", tube({0, 0, 0.1}, {0, 0, 0.115}, 0.05, 0.05, 8)}};
        one(out, "Moving_Slider_SkiPole0", {{"pole", {0.62, 0.63, 0.66}, 80.0}, {"grip", {0.10, 0.10, 0.12}}}, p);
    }
    one(out, "Moving_Slider_Skis0", ski_materials(), ski());
    one(out, "Moving_Slider_Skis1", ski_materials(), upright(ski()));
    {
        std::vector<piece_t> p;
        p.push_back({"deck_", "deck", hexa({vec3{-0.27, -0.6, 0.12}, {-0.27, -0.6, 0.17}, {-0.27, 0.5, 0.12},
                                            {-0.27, 0.5, 0.17}, {0.27, -0.6, 0.12}, {0.27, -0.6, 0.17},
                                            {0.27, 0.5, 0.12}, {0.27, 0.5, 0.17}})});
        p.push_back({"deck_front", "deck", hexa({vec3{-0.25, 0.45, 0.125}, {-0.25, 0.42, 0.175}, {-0.22, 0.72, 0.22},
                                                 {-0.22, 0.66, 0.27}, {0.25, 0.45, 0.125}, {0.25, 0.42, 0.175},
                                                 {0.22, 0.72, 0.22}, {0.22, 0.66, 0.27}})});
        for (double const side : {1.0, -1.0}) {
            std::string const s = side > 0 ? "l" : "r";
            p.push_back({"runner_" + s, "metal", bar({side * 0.24, -0.62, 0.02}, {side * 0.24, 0.56, 0.02}, 0.015, 0.02)});
            p.push_back({"runner_curl" + s, "metal", bar({side * 0.24, 0.53, 0.015}, {side * 0.24, 0.7, 0.19}, 0.015, 0.02)});
            for (double const y : {-0.45, 0.25})
                p.push_back({"runner_strut" + s + std::to_string(y > 0), "metal",
                             bar({side * 0.24, y, 0.03}, {side * 0.24, y, 0.135}, 0.012, 0.012)});
        }
        one(out, "Moving_Slider_Sledge0", {{"deck", {0.15, 0.60, 0.55}, 60.0}, {"metal", {0.62, 0.63, 0.66}, 80.0}}, p);
    }
    std::vector<material_t> const snow = {{"snow", {0.95, 0.97, 1.0}}};
    one(out, "Moving_Slider_SnowBall0", snow, {{"ball_", "snow", ball(0.3, 0.3, false, 3)}});
    one(out, "Moving_Slider_SnowBall1", snow, {{"ball_", "snow", ball(0.5, 0.5, false, 5)}});
    one(out, "Moving_Slider_Test", {{"test", {0.6, 0.6, 0.62}}}, {{"test_box", "test", box({-0.25, -0.4, 0}, {0.25, 0.4, 0.3})}});
    one(out, "Moving_SnowPebble", snow, {{"pebble_", "snow", ball(0.08, 0.0, true, 9)}});

    // Rollers, centred on their axis of roll (x).
    {
        std::vector<piece_t> p = {{"tyre_", "tyre", cylinder_x(-0.11, 0.11, 0, 0, 0.34, 16)},
                                  {"rim_", "rim", cylinder_x(-0.125, 0.125, 0, 0, 0.19, 10)},
                                  {"rim_hub", "rim", cylinder_x(-0.14, 0.14, 0, 0, 0.06, 6)}};
        one(out, "Moving_Rolling_CarWheel0", {{"tyre", {0.08, 0.08, 0.09}}, {"rim", {0.70, 0.71, 0.74}, 80.0}}, p);
    }
    double const radii[] = {0.35, 0.6, 0.9, 1.3};
    for (int i = 0; i < 4; ++i) {
        one(out, "Moving_Rolling_SnowBall" + std::to_string(i), snow,
            {{"ball_", "snow", ball(radii[i], 0.0, false, 20 + i)}});
        one(out, "Moving_Rolling_IceBall" + std::to_string(i), {{"ice", {0.70, 0.85, 0.95}, 120.0}},
            {{"ice_ball", "ice", ball(radii[i], 0.0, true, 30 + i)}});
    }
    {
        mesh_t m = icosphere(2);
        for (std::size_t i = 0; i < m.v.size(); ++i) {
            double const r = 0.85 + 0.3 * bump(static_cast<std::uint32_t>(i), 41);
            m.v[i] = {m.v[i].x * r * 0.7, m.v[i].y * r * 0.75, m.v[i].z * r * 0.6};
        }
        one(out, "Moving_RollingTriggered_Rock0", {{"stone", {0.50, 0.49, 0.47}}}, {{"stone_", "stone", m}});
    }
    {
        std::vector<material_t> const wood = {{"bark", {0.33, 0.26, 0.20}}, {"wood", {0.78, 0.66, 0.48}}};
        one(out, "Moving_RollingTriggered_TreeLog0", wood,
            {{"bark_", "bark", cylinder_x(-1.6, 1.6, 0, 0, 0.28, 10)},
             {"wood_end0", "wood", cylinder_x(-1.62, -1.55, 0, 0, 0.25, 10)},
             {"wood_end1", "wood", cylinder_x(1.55, 1.62, 0, 0, 0.25, 10)}});
        one(out, "Moving_RollingTriggered_TreeLogWheel0", wood,
            {{"bark_", "bark", cylinder_x(-0.18, 0.18, 0, 0, 0.6, 14)},
             {"wood_face0", "wood", cylinder_x(-0.2, -0.15, 0, 0, 0.56, 14)},
             {"wood_face1", "wood", cylinder_x(0.15, 0.2, 0, 0, 0.56, 14)}});
    }

    // The weapons: a thrown snowball of radius 1 (drawn at its own radius) and a ramp beam 1 m long
    // along y and 1 m across, stretched along each beam and post of a ramp.
    one(out, "Weapon_Proxy_WeaponBullet0", snow, {{"ball_", "snow", ball(1.0, 0.0, false, 13)}});
    one(out, "Weapon_Proxy_WeaponObstacle0", {{"ramp", {0.85, 0.9, 1.0}}},
        {{"ramp_beam", "ramp", tube({0.0, -0.5, 0.0}, {0.0, 0.5, 0.0}, 0.5, 0.5, 10)}});
}

}  // namespace models
