// Bakes the game's procedural stand-in models into <out>/ (created when missing): Wavefront OBJ files
// with their MTL files, built from boxes, prisms, cones and a displaced sphere, under the file, object
// and part names the renderers look up. Three-frame animated models go to <out>/animated/.
//
//   zuv_model_gen <out folder>
//
// The kit the models are built from and the conventions they keep: models/model_kit.h.

#include "models/model_families.h"
#include "models/model_kit.h"

namespace {

using namespace models;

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

// A small bird, one key frame of its triangle soup (wings up, level or down): every frame adds the
// same corners in the same order, so the loader pairs them across the three frames.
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
    // Built beak along +x; the moving renderer's yaw (heading + pi/2) wants the beak along -y, so
    // turn the whole bird a quarter turn clockwise about z.
    for (vec3& p : m.v) {
        double const x = p.x;
        p.x = p.y;
        p.y = -x;
        p.z += 0.3;  // perched above its origin, so every frame stays above ground
    }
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

    write_tree_models(out);
    write_net_models(out);
    write_slalom_pole_models(out);
    write_standing_models(out);
    write_npc_models(out);
    write_moving_models(out);
    write_train_models(out);
    write_lift_models(out);
    write_various_models(out);
    write_light_models(out);
    small_house(out);
    write_house_models(out);
    bird(out / "animated");
    for (outfit_t const& outfit : outfits())
        character_model(out, outfit);
    direction_arrow(out);
    return 0;
}
