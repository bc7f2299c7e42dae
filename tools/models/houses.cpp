// The houses: a model for any House_ sub-type, built from a few families (alpine houses, barns, huts,
// chapels, windmills, bridges and the small snow props), each sub-type getting its own size, storeys
// and details from a hash of its name, so repeated bakes give the same bytes.
//
// The house renderer paints parts by the start of their names, so every object is named after its
// colour role: "wall" (walls and gable ends), "border" (trims, window sills and the snow on the
// roof, which reads white in most colour combinations), "roof" (the ridge cap; kept, not painted),
// "window" (glass), "lucka" (shutters, shown on about half of the houses), "base" (stone plinth and
// chimney), "wood" (roof planks, balconies, doors), "snow" (drifts; not painted). Anchors: every
// "id_light..." object is one triangle in front of a window, facing out of the wall (a window that
// may glow at dusk); every "id_chimney..." object one triangle on a chimney top (where smoke rises).
// The collision of a house is made from its "wall" parts, so props without walls are ridden over.
//
// House space: metres, z up, the ground at z = 0 (the plinth goes 1.5 m below, for slopes), the
// front (door, balcony) facing -y.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "models/body_kit.h"
#include "models/model_families.h"

namespace models {
namespace {

// The sub-types, as the game names them (the file of each is its lower-case name).
constexpr std::string_view kHouseNames[] = {"House_Barnyard0",
                                            "House_Barnyard1",
                                            "House_Barnyard2",
                                            "House_Bridge2",
                                            "House_Bridge_Stone0",
                                            "House_Bridge_Stone1",
                                            "House_Bridge_Wooden0",
                                            "House_Bridge_Wooden1",
                                            "House_Bridge_Wooden2",
                                            "House_Bridge_Wooden3",
                                            "House_Bridge_Wooden4",
                                            "House_Bridge_Wooden5",
                                            "House_Bridge_Wooden6",
                                            "House_Bridge_Wooden7",
                                            "House_Chamrousse0",
                                            "House_Chamrousse1",
                                            "House_Chamrousse2",
                                            "House_Chamrousse3",
                                            "House_Chamrousse4",
                                            "House_Chamrousse5",
                                            "House_Chamrousse6",
                                            "House_Chamrousse7",
                                            "House_Chamrousse8",
                                            "House_Chamrousse9",
                                            "House_Chamrousse10",
                                            "House_Chamrousse11",
                                            "House_Chamrousse12",
                                            "House_Chamrousse13",
                                            "House_Church0",
                                            "House_Church1",
                                            "House_Cottage0",
                                            "House_Cottage1",
                                            "House_Cottage2",
                                            "House_Dala0",
                                            "House_Dala1",
                                            "House_Dala2",
                                            "House_Dala3",
                                            "House_Dala4",
                                            "House_Eldstad0",
                                            "House_Fancyhouse0",
                                            "House_Fancyhouse1",
                                            "House_Garage0",
                                            "House_Garage1",
                                            "House_greenland0",
                                            "House_greenland1",
                                            "House_greenland2",
                                            "House_greenland3",
                                            "House_greenland4",
                                            "House_greenland5",
                                            "House_Hotel0",
                                            "House_House0",
                                            "House_House1",
                                            "House_House2",
                                            "House_House3",
                                            "House_House3NoLight",
                                            "House_House4",
                                            "House_House6",
                                            "House_House7",
                                            "House_House8",
                                            "House_House9",
                                            "House_House10",
                                            "House_Korsvirke0",
                                            "House_Korsvirke1",
                                            "House_Korsvirke2",
                                            "House_Korsvirke3",
                                            "House_Korsvirke4",
                                            "House_Korsvirke5",
                                            "House_Korsvirke6",
                                            "House_Korsvirke7",
                                            "House_Korsvirke8",
                                            "House_Korsvirke9",
                                            "House_Korsvirke10",
                                            "House_Jakttorn0",
                                            "House_Jump0",
                                            "House_Jump1",
                                            "House_Jump_quarterpipe0",
                                            "House_Koja0",
                                            "House_Koja2",
                                            "House_Koja3",
                                            "House_Koja4",
                                            "House_Lappkata0",
                                            "House_Liftstuga0",
                                            "House_Mini0",
                                            "House_Misc_Snowball0",
                                            "House_Misc_Snowy_car0",
                                            "House_Misc_Snowy_tree0",
                                            "House_Misc_Stone_with_snow0",
                                            "House_Perrong0",
                                            "House_Restaurant0",
                                            "House_Restaurant1",
                                            "House_Restaurant2",
                                            "House_Restaurant4",
                                            "House_Restaurant5",
                                            "House_Round0",
                                            "House_Ruins1",
                                            "House_Ruins2",
                                            "House_Ruins3",
                                            "House_Ruins4",
                                            "House_Ruins5",
                                            "House_Ruins6",
                                            "House_Ruins7",
                                            "House_Ruins8",
                                            "House_Shop0",
                                            "House_Skijump",
                                            "House_Skijump0",
                                            "House_Skijump1",
                                            "House_Snowpark0",
                                            "House_Snowpark1",
                                            "House_Snowpark2",
                                            "House_Snowpark3",
                                            "House_Snowpark4",
                                            "House_Snowpark5",
                                            "House_Snowpark6",
                                            "House_Snowpark7",
                                            "House_Snowpark8",
                                            "House_Snowpark9",
                                            "House_Stairs0",
                                            "House_Stairs1",
                                            "House_stenhus0",
                                            "House_stenhus1",
                                            "House_stenhus2",
                                            "House_stenhus3",
                                            "House_stenhus4",
                                            "House_stenhus5",
                                            "House_stenhus6",
                                            "House_Supernatural0",
                                            "House_Supernatural1",
                                            "House_Supernatural2",
                                            "House_Supernatural3",
                                            "House_Trainstation0",
                                            "House_Treehouse0",
                                            "House_Treehouse1",
                                            "House_Treehouse2",
                                            "House_Treehouse3",
                                            "House_Treehouse4",
                                            "House_Treehouse5",
                                            "House_Treehouse6",
                                            "House_Treehouse7",
                                            "House_Treehouse8",
                                            "House_Treehouse9",
                                            "House_Treehouse10",
                                            "House_Treehouse11",
                                            "House_Triangle0",
                                            "House_Windmill0",
                                            "House_Windmill1",
                                            "House_Windmill_Dala0"};
static_assert(std::size(kHouseNames) == 146);

// The sub-types baked into the game's assets: those the demo mountains place, and a chapel and a
// windmill for their villages. Every model the game finds it loads at start-up (a third of a second
// each in the sanitized test build), so the rest of the table is left out until a mountain places
// one; make_house builds any of them. The small cabin, house_lappkata0, is model_gen.cpp's.
constexpr std::string_view kBakedHouses[] = {"House_Barnyard0",   "House_Church0",  "House_Cottage0",
                                             "House_Cottage1",    "House_Cottage2", "House_Liftstuga0",
                                             "House_Restaurant0", "House_Windmill0"};

// The material colours only matter where a house is drawn with its own material colours; the house
// renderer paints the parts with its colour combinations.
std::vector<material_t> const kMaterials = {
    {"wall", {0.62, 0.38, 0.22}},         {"border", {0.93, 0.94, 0.96}}, {"roof", {0.30, 0.20, 0.14}},
    {"window", {0.95, 0.80, 0.40}, 80.0}, {"lucka", {0.20, 0.35, 0.20}},  {"base", {0.48, 0.47, 0.45}},
    {"wood", {0.45, 0.28, 0.15}},         {"snow", {0.95, 0.97, 1.00}}};

std::string lower(std::string_view name) {
    std::string s(name);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool has(std::string_view name, std::string_view word) {
    return name.find(word) != std::string_view::npos;
}

// A number in [0, 1) drawn from the name and a salt: the sub-type's own variation.
double pick(std::string_view name, std::uint32_t salt) {
    std::uint32_t h = 2166136261u ^ salt * 0x9E3779B1u;
    for (char const c : name)
        h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return bump(h, salt);
}

// The pieces of one house and the running numbers of its anchors.
struct house_t {
    std::vector<piece_t> pieces;
    int lights = 0;
    int chimneys = 0;

    void add(std::string const& name, std::string const& material, mesh_t m) {
        pieces.push_back({name, material, std::move(m)});
    }
    // A single triangle centred at p, facing along `out` (unit, horizontal or vertical).
    void anchor(std::string const& name, vec3 p, vec3 out) {
        vec3 const side = std::abs(out.z) > 0.5 ? vec3{1, 0, 0} : math::cross(vec3{0, 0, 1}, out);
        vec3 const up = math::cross(out, side);
        mesh_t m;
        m.add(p - side * 0.15 - up * 0.1);
        m.add(p + side * 0.15 - up * 0.1);
        m.add(p + up * 0.15);
        add_face(m, {0, 1, 2}, p - out);
        add(name, "window", std::move(m));
    }
    void light(vec3 p, vec3 out) { anchor("id_light" + std::to_string(lights++), p, out); }
    void chimney(vec3 top) { anchor("id_chimney" + std::to_string(chimneys++), top, {0, 0, 1}); }
};

struct building_t {
    double w = 8.0;       // along x, metres
    double d = 6.0;       // along y
    int storeys = 2;      // of 2.8 m each
    double pitch = 0.7;   // roof rise per metre of run
    bool balcony = true;  // a wooden balcony along the front's upper storey
    bool chimney = true;
    bool lit = true;    // windows carry light anchors
    double lift = 0.0;  // the whole building raised on posts (tree houses)
};

// A pitched roof along x over walls of half depth hd at z = top, ridge at top + rise: per side a
// wooden slab (seen at its edges and from below) under a snow slab (the roof's colour from above).
void add_roof(house_t& h, std::string const& tag, double w, double hd, double top, double pitch,
              double overhang) {
    double const rise = hd * pitch;
    double const len = std::sqrt(1.0 + pitch * pitch);
    for (double const s : {-1.0, 1.0}) {
        vec3 const along_slope{0.0, s / len, -pitch / len};  // from the ridge down to the eaves
        vec3 const normal{0.0, s * pitch / len, 1.0 / len};
        // The back slab reaches 5 cm over the ridge, so the two slabs share no ridge edge.
        double const past_ridge = s < 0 ? 0.0 : 0.05;
        double const run = (hd + overhang) * len;
        vec3 const ridge{0.0, 0.0, top + rise};
        vec3 const mid = ridge + along_slope * (run * 0.5);
        std::string const side = s < 0 ? "f" : "b";
        h.add("wood_roof" + tag + side, "wood",
              oriented_box(mid + normal * 0.1 - along_slope * (past_ridge * 0.5), {1, 0, 0}, along_slope, normal,
                           {w * 0.5 + overhang, (run + past_ridge) * 0.5, 0.1}));
        h.add("border_roofsnow" + tag + side, "border",
              oriented_box(mid + normal * 0.33 + along_slope * 0.03, {1, 0, 0}, along_slope, normal,
                           {w * 0.5 + overhang - 0.05, run * 0.5 - 0.02, 0.13}));
    }
    h.add("roof_ridge" + tag, "roof",
          box({-w * 0.5 - overhang + 0.1, -0.12, top + rise + 0.3},
              {w * 0.5 + overhang - 0.1, 0.12, top + rise + 0.55}));
}

// A window on the wall at y = face (sign `s` of the outward y), centred at (x, z): glass, a sill, a
// shutter panel behind the glass (showing as open shutters on both sides) and a light anchor.
void add_window(house_t& h, std::string const& tag, double x, double z, double face, double s, bool lit) {
    double const y = face + s * 0.06;
    h.add("window_" + tag, "window",
          quad({{{x - 0.45, y, z - 0.55},
                 {x + 0.45, y, z - 0.55},
                 {x + 0.45, y, z + 0.55},
                 {x - 0.45, y, z + 0.55}}},
               {0, s, 0}));
    h.add("border_sill" + tag, "border",
          box({x - 0.6, std::min(face, face + s * 0.18), z - 0.72},
              {x + 0.6, std::max(face, face + s * 0.18), z - 0.6}));
    h.add("lucka_" + tag, "lucka",
          box({x - 0.95, std::min(face, face + s * 0.04), z - 0.55},
              {x + 0.95, std::max(face, face + s * 0.04), z + 0.55}));
    if (lit)
        h.light({x, face + s * 0.25, z}, {0, s, 0});
}

// An alpine house: stone plinth, walls, gable ends, a snowy pitched roof with wooden eaves, rows of
// windows with shutters, a door, maybe a balcony and a chimney.
void add_building(house_t& h, building_t const& b) {
    std::string const t;
    double const hw = b.w * 0.5, hd = b.d * 0.5, z0 = b.lift + 0.5;
    double const top = z0 + 2.8 * b.storeys;
    if (b.lift > 0.0) {
        for (int i = 0; i < 4; ++i) {
            double const x = (i & 1) ? hw - 0.4 : -hw + 0.4, y = (i & 2) ? hd - 0.4 : -hd + 0.4;
            h.add("wood_post" + t + std::to_string(i), "wood",
                  box({x - 0.2, y - 0.2, -1.0}, {x + 0.2, y + 0.2, z0}));
        }
        h.add("wood_floor" + t, "wood", box({-hw - 0.3, -hd - 0.3, z0 - 0.3}, {hw + 0.3, hd + 0.3, z0}));
    } else {
        h.add("base_plinth" + t, "base", box({-hw - 0.12, -hd - 0.12, -1.5}, {hw + 0.12, hd + 0.12, z0}));
    }
    h.add("wall_body" + t, "wall", box({-hw, -hd, z0}, {hw, hd, top}));
    // The gable ends sink 2 cm into the walls, so no face of the two lies on the other.
    h.add("wall_gable" + t, "wall", gable(-hw, hw, hd, top - 0.02, top + hd * b.pitch));
    add_roof(h, t, b.w, hd, top, b.pitch, 0.7);
    for (double const sx : {-1.0, 1.0})
        for (double const sy : {-1.0, 1.0})
            h.add("border_corner" + t + (sx < 0 ? "l" : "r") + (sy < 0 ? "f" : "b"), "border",
                  box({sx * hw - 0.12, sy * hd - 0.12, z0 + 0.02},
                      {sx * hw + 0.12, sy * hd + 0.12, top - 0.02}));

    int const columns = std::max(1, static_cast<int>((b.w - 1.0) / 3.0));
    for (int storey = 0; storey < b.storeys; ++storey) {
        double const z = z0 + 2.8 * storey + 1.5;
        for (int c = 0; c < columns; ++c) {
            double const x = -hw + b.w * (c + 0.5) / columns;
            bool const door_here = storey == 0 && c == 0;
            if (!door_here)
                add_window(h, t + "f" + std::to_string(storey) + std::to_string(c), x, z, -hd, -1.0, b.lit);
            add_window(h, t + "b" + std::to_string(storey) + std::to_string(c), x, z, hd, 1.0,
                       b.lit && c % 2 == 0);
        }
    }
    double const door_x = -hw + b.w * 0.5 / columns;
    h.add("wood_door" + t, "wood", box({door_x - 0.55, -hd - 0.08, z0}, {door_x + 0.55, -hd, z0 + 2.1}));
    h.add("snow_drift" + t, "snow", box({-hw + 0.3, hd + 0.05, -0.3}, {hw - 0.3, hd + 0.9, 0.35}));

    if (b.balcony && b.storeys >= 2) {
        double const z = z0 + 2.8;
        h.add("wood_balcony" + t, "wood", box({-hw + 0.3, -hd - 1.3, z - 0.25}, {hw - 0.3, -hd - 0.02, z}));
        h.add("wood_rail" + t, "wood",
              box({-hw + 0.3, -hd - 1.3, z + 0.02}, {hw - 0.3, -hd - 1.15, z + 1.0}));
        h.add("border_railsnow" + t, "border",
              box({-hw + 0.3, -hd - 1.32, z + 1.02}, {hw - 0.3, -hd - 1.13, z + 1.12}));
    }
    if (b.chimney) {
        double const cx = hw * 0.45, cy = hd * 0.35;
        double const ridge = top + hd * b.pitch;
        h.add("base_chimney" + t, "base",
              box({cx - 0.35, cy - 0.35, top - 0.5}, {cx + 0.35, cy + 0.35, ridge + 1.1}));
        h.chimney({cx, cy, ridge + 1.25});
    }
}

// A barn: one tall storey of dark boards, a wide wooden gate, a hay-loft hatch and two small windows.
void add_barn(house_t& h, double w, double d) {
    double const hw = w * 0.5, hd = d * 0.5, z0 = 0.3, top = 4.6;
    h.add("base_plinth", "base", box({-hw - 0.1, -hd - 0.1, -1.5}, {hw + 0.1, hd + 0.1, z0}));
    h.add("wall_body", "wall", box({-hw, -hd, z0}, {hw, hd, top}));
    h.add("wall_gable", "wall", gable(-hw, hw, hd, top - 0.02, top + hd * 0.8));
    add_roof(h, "", w, hd, top, 0.8, 0.8);
    h.add("wood_gate", "wood", box({-1.6, -hd - 0.1, z0}, {1.6, -hd, 3.4}));
    h.add("border_gatecross", "border", box({-1.5, -hd - 0.16, 1.6}, {1.5, -hd - 0.11, 1.8}));
    h.add("lucka_hatch", "lucka", box({-hw - 0.1, -0.7, top - 0.2}, {-hw, 0.7, top + 1.3}));
    add_window(h, "w0", hw - 1.5, 2.2, -hd, -1.0, true);
    add_window(h, "w1", -hw + 1.5, 2.2, hd, 1.0, false);
    h.add("snow_drift", "snow", box({-hw + 0.3, hd + 0.05, -0.3}, {hw - 0.3, hd + 0.9, 0.4}));
}

// A chapel: a narrow nave with a steep roof and tall windows, a square tower with a spire at the
// west end, a lamp over the door.
void add_chapel(house_t& h, double scale) {
    double const w = 10.0 * scale, hd = 3.2 * scale, top = 5.0 * scale;
    h.add("base_plinth", "base", box({-w * 0.5 - 0.1, -hd - 0.1, -1.5}, {w * 0.5 + 0.1, hd + 0.1, 0.4}));
    h.add("wall_nave", "wall", box({-w * 0.5, -hd, 0.4}, {w * 0.5, hd, top}));
    h.add("wall_gable", "wall", gable(-w * 0.5, w * 0.5, hd, top - 0.02, top + hd * 1.2));
    add_roof(h, "", w, hd, top, 1.2, 0.5);
    for (int i = 0; i < 3; ++i) {
        double const x = -w * 0.5 + w * (i + 0.9) / 3.6;
        for (double const s : {-1.0, 1.0}) {
            std::string const tag = (s < 0 ? "f" : "b") + std::to_string(i);
            double const y = s * hd + s * 0.03;
            h.add("window_" + tag, "window",
                  quad({{{x - 0.4, y, 1.8}, {x + 0.4, y, 1.8}, {x + 0.4, y, 3.8}, {x - 0.4, y, 3.8}}},
                       {0, s, 0}));
            h.add("border_arch" + tag, "border",
                  box({x - 0.55, std::min(s * hd, s * hd + s * 0.12), 3.85},
                      {x + 0.55, std::max(s * hd, s * hd + s * 0.12), 4.1}));
            h.light({x, s * hd + s * 0.25, 2.8}, {0, s, 0});
        }
    }
    double const tx = -w * 0.5 - 1.4 * scale, t = 1.4 * scale, tower_top = 11.0 * scale;
    h.add("base_tower", "base", box({tx - t - 0.1, -t - 0.1, -1.5}, {tx + t + 0.1, t + 0.1, 0.41}));
    h.add("wall_tower", "wall", box({tx - t, -t, 0.41}, {tx + t, t, tower_top}));
    h.add("border_belfry", "border",
          box({tx - t - 0.15, -t - 0.15, tower_top}, {tx + t + 0.15, t + 0.15, tower_top + 0.4}));
    h.add("border_spire", "border", transformed(cone(0, 0, t * 1.35, 0, 6.0 * scale, 4), [&](vec3 p) {
              return vec3{tx + (p.x - p.y) * 0.7071, (p.x + p.y) * 0.7071, p.z + tower_top + 0.4};
          }));
    h.add("wood_cross", "wood",
          box({tx - 0.06, -0.06, tower_top + 6.2 * scale}, {tx + 0.06, 0.06, tower_top + 7.4 * scale}));
    h.add("wood_door", "wood", box({tx - 0.7, -t - 0.1, 0.41}, {tx + 0.7, -t, 2.6}));
    h.light({tx, -t - 0.3, 2.9}, {0, -1, 0});
    h.add("snow_drift", "snow", box({-w * 0.5 + 0.3, hd + 0.05, -0.3}, {w * 0.5 - 0.3, hd + 0.9, 0.35}));
}

// A windmill: an eight-sided tower, a conical cap, four sails on the front.
void add_windmill(house_t& h, double radius, double height) {
    h.add("base_plinth", "base", prism(0, 0, radius + 0.2, -1.5, 0.5, 8));
    h.add("wall_tower", "wall", transformed(prism(0, 0, 1.0, 0.5, height, 8), [&](vec3 p) {
              double const r = radius * (1.0 - 0.25 * (p.z - 0.5) / (height - 0.5));
              return vec3{p.x * r, p.y * r, p.z};
          }));
    h.add("border_cap", "border", cone(0, 0, radius * 0.85, height, height + radius * 1.1, 8));
    vec3 const hub{0.0, -radius * 0.95, height - 0.6};
    h.add("wood_hub", "wood", box(hub - vec3{0.3, 0.6, 0.3}, hub + vec3{0.3, 0.2, 0.3}));
    for (int i = 0; i < 4; ++i) {
        double const a = kPi * 0.25 + i * kPi * 0.5;
        vec3 const dir{std::cos(a), 0.0, std::sin(a)};
        vec3 const mid = hub + dir * (height * 0.42) + vec3{0, -0.55, 0};
        h.add(
            "wood_sail" + std::to_string(i), "wood",
            oriented_box(mid, dir, {0, 1, 0}, math::cross(dir, vec3{0, 1, 0}), {height * 0.38, 0.06, 0.55}));
    }
    h.add("wood_door", "wood", box({-0.6, -radius - 0.05, 0.5}, {0.6, -radius + 0.3, 2.6}));
    for (int i = 0; i < 2; ++i) {
        double const z = 3.2 + i * 2.6;
        double const y = -radius * (1.0 - 0.25 * (z - 0.5) / (height - 0.5));
        add_window(h, std::to_string(i), 0.0, z, y, -1.0, true);
    }
}

// A footbridge: a deck on stone piers or wooden trestles, with railings.
void add_bridge(house_t& h, double length, bool stone) {
    double const hl = length * 0.5;
    h.add("wood_deck", "wood", box({-1.3, -hl, 1.0}, {1.3, hl, 1.3}));
    h.add("border_decksnow", "border", box({-1.2, -hl + 0.05, 1.31}, {1.2, hl - 0.05, 1.45}));
    for (double const s : {-1.0, 1.0})
        h.add(std::string("wood_rail") + (s < 0 ? "l" : "r"), "wood",
              box({s * 1.25 - 0.08, -hl, 1.46}, {s * 1.25 + 0.08, hl, 2.4}));
    for (double const y : {-hl + 0.6, hl - 0.6})
        h.add(std::string("base_pier") + (y < 0 ? "a" : "b"), stone ? "base" : "wood",
              box({-1.1, y - 0.5, -1.5}, {1.1, y + 0.5, 0.99}));
}

// The small things placed as houses: jumps, snow-park boxes, stairs, snowballs, snowy cars and
// trees, stones; none has walls.
void add_prop(house_t& h, std::string const& name) {
    if (has(name, "jump")) {
        h.add("base_ramp", "base",
              hexa({vec3{-2, -4, -0.5},
                    {-2, -4, 0.05},
                    {-2, 2, -0.5},
                    {-2, 2, 1.6},
                    {2, -4, -0.5},
                    {2, -4, 0.06},
                    {2, 2, -0.5},
                    {2, 2, 1.6}}));
    } else if (has(name, "snowpark")) {
        h.add("wood_box", "wood", box({-0.8, -3, 0.0}, {0.8, 3, 0.7}));
        h.add("border_rail", "border", box({-0.05, -3.2, 0.71}, {0.05, 3.2, 0.8}));
    } else if (has(name, "stairs")) {
        for (int i = 0; i < 6; ++i)
            h.add("base_step" + std::to_string(i), "base",
                  box({-1.0, -3.0 + i * 0.5, -0.5}, {1.0, -2.5 + i * 0.5, 0.25 + i * 0.25}));
    } else if (has(name, "snowball")) {
        h.add("border_ball", "border", ellipsoid({0, 0, 0.8}, {0.9, 0.9, 0.9}, 2));
    } else if (has(name, "car")) {
        h.add("base_body", "base", box({-0.9, -2.1, 0.3}, {0.9, 2.1, 1.1}));
        h.add("border_snow", "border", box({-0.85, -1.2, 1.1}, {0.85, 1.0, 1.6}));
    } else if (has(name, "tree")) {
        h.add("wood_trunk", "wood", prism(0, 0, 0.25, -0.5, 1.2, 6));
        h.add("border_crown", "border", cone(0, 0, 1.6, 1.2, 6.0, 8));
    } else {
        h.add("base_stone", "base", ellipsoid({0, 0, 0.4}, {1.4, 1.1, 0.9}, 2));
        h.add("border_cap", "border", ellipsoid({0, 0, 1.05}, {1.0, 0.8, 0.35}, 1));
    }
}

house_t make_house(std::string const& name) {
    house_t h;
    double const r0 = pick(name, 1), r1 = pick(name, 2), r2 = pick(name, 3);
    if (has(name, "bridge")) {
        add_bridge(h, 10.0 + 8.0 * r0, has(name, "stone"));
    } else if (has(name, "jump") || has(name, "snowpark") || has(name, "stairs") || has(name, "misc")) {
        add_prop(h, name);
    } else if (has(name, "church")) {
        add_chapel(h, name.back() == '0' ? 1.0 : 1.25);
    } else if (has(name, "windmill")) {
        add_windmill(h, 2.6 + 0.6 * r0, 9.0 + 2.0 * r1);
    } else if (has(name, "barnyard")) {
        add_barn(h, 11.0 + 4.0 * r0, 7.0 + 2.0 * r1);
    } else if (has(name, "skijump") || has(name, "jakttorn")) {
        // A timber tower with a small cabin on top.
        add_building(h, {.w = 3.4,
                         .d = 3.0,
                         .storeys = 1,
                         .pitch = 0.6,
                         .balcony = false,
                         .chimney = false,
                         .lift = 6.0 + 3.0 * r0});
    } else if (has(name, "treehouse")) {
        add_building(h, {.w = 3.6 + r0,
                         .d = 3.0 + r1,
                         .storeys = 1,
                         .pitch = 0.8,
                         .balcony = false,
                         .chimney = r2 < 0.5,
                         .lift = 2.5 + 1.5 * r2});
    } else if (has(name, "ruins")) {
        h.add("base_plinth", "base", box({-4.1, -3.1, -1.5}, {4.1, 3.1, 0.3}));
        h.add("wall_front", "wall", box({-4.0, -3.0, 0.3}, {4.0, -2.6, 1.5 + 2.0 * r0}));
        h.add("wall_side", "wall", box({-4.0, -2.59, 0.3}, {-3.6, 3.0, 1.0 + 3.0 * r1}));
        h.add("snow_drift", "snow", box({-3.5, -2.5, 0.0}, {3.5, 2.5, 0.3}));
    } else if (has(name, "koja") || has(name, "mini") || has(name, "liftstuga") || has(name, "garage") ||
               has(name, "eldstad") || has(name, "perrong") || has(name, "round") || has(name, "triangle") ||
               has(name, "supernatural") || has(name, "lappkata")) {
        add_building(h, {.w = 4.5 + 2.5 * r0,
                         .d = 3.8 + 1.5 * r1,
                         .storeys = 1,
                         .pitch = 0.9 + 0.3 * r2,
                         .balcony = false,
                         .chimney = !has(name, "garage") && !has(name, "perrong"),
                         .lit = !has(name, "garage")});
    } else if (has(name, "hotel") || has(name, "restaurant") || has(name, "trainstation")) {
        add_building(
            h, {.w = 14.0 + 6.0 * r0, .d = 9.0 + 2.0 * r1, .storeys = 2 + (r2 < 0.5 ? 1 : 0), .pitch = 0.55});
    } else {
        // Alpine houses: cottages, chalets, half-timbered and stone houses.
        bool const cottage = has(name, "cottage") || has(name, "greenland") || has(name, "dala");
        add_building(h, {.w = (cottage ? 7.0 : 8.5) + 3.0 * r0,
                         .d = (cottage ? 5.5 : 7.0) + 2.0 * r1,
                         .storeys = cottage ? 1 + (r2 < 0.6 ? 1 : 0) : 2 + (r2 < 0.3 ? 1 : 0),
                         .pitch = 0.55 + 0.3 * r0,
                         .balcony = r1 < 0.7,
                         .lit = !has(name, "nolight")});
    }
    return h;
}

}  // namespace

void write_house_models(std::filesystem::path const& out) {
    for (std::string_view const name : kBakedHouses) {
        if (std::find(std::begin(kHouseNames), std::end(kHouseNames), name) == std::end(kHouseNames))
            fail(std::string(name) + ": not a house sub-type");
        std::string const stem = lower(name);
        house_t const h = make_house(stem);
        model_writer w(stem);
        for (material_t const& m : kMaterials)
            w.material(m);
        for (piece_t const& p : h.pieces)
            w.object(p.name, p.material, p.mesh);
        w.write(out);
    }
}

}  // namespace models
