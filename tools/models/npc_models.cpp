// The people and vehicles of the mountain: skiers (moving and standing), a kid, a snowboarder, a
// sledge with its rider, a snow scooter and the snow groomers. Figures are built from joints (hips,
// knees, ankles, shoulders, elbows, hands, head) joined by tubes; the pose decides the joints.
//
// The renderer draws these models 1.33 times their size, so they are built at true size and written
// at 1 / 1.33 of it. They face +y. Vehicles carry their glass as "window..." parts and their lamps as
// "glow..." parts, which the renderer draws apart from the body. No large part is a strong red: on the
// slope that colour is the player's jacket.

#include "models/animals.h"
#include "models/body_kit.h"
#include "models/model_families.h"

namespace models {
namespace {

// Builds low-poly meshes of skiers, riders and snow vehicles and writes each one out as a named
// model. A pose function or a table of coordinates fills a joints_t, figure_pieces turns the
// joints into body parts, and further pieces such as skis, poles, a sledge or a scooter are
// appended to the same list. The finished list goes through write_figure, or straight to
// write_pieces for the groomers, and is shrunk there as the last step, so all coordinates before
// that point share one unshrunk space with the snow at z = 0. Pieces are tied to their colours by
// material name alone.
constexpr double kDrawScale = 1.33;

// standing_look casts i % 3 to this type, so the order and the count of the values matter: 0 is
// helmet, 1 is beanie, 2 is hair. A fourth value would never be picked there until the modulus
// grows with it.
enum class headwear_t { helmet, beanie, hair };

// The colours of one figure plus its headwear. `gear` paints whatever the figure rides, from skis
// and board to the sledge's deck and the scooter's body, and also the beanie's pompom. A look that
// leaves `headwear` out gets the helmet, as npc_skier0 and the scooter's rider do.
struct look_t {
    vec3 jacket, pants, boots, gloves, hat, gear;
    headwear_t headwear = headwear_t::helmet;
};

// A figure's joints, left (+x) then right. `face` is where the head looks, `foot` where the boots
// point.
struct joints_t {
    // Index 0 of each pair yields the pieces whose names end in "l", index 1 those ending in "r".
    // The torso takes its sideways direction from shoulder[0] - shoulder[1], so the two shoulders
    // must not coincide.
    std::array<vec3, 2> hip, knee, ankle, shoulder, elbow, hand;
    // pelvis to neck gives the direction of the spine, and the torso starts just above the pelvis;
    // the neck joint itself is not the end of any tube.
    vec3 pelvis, neck, head;
    vec3 face{0, 1, 0};
    vec3 foot{0, 1, 0};
    // The default sits 2 mm above the top of the skis, which is at 0.028. A pose that stands on
    // something else sets its own value, such as 0.45 for the scooter's footboards, whose top is
    // at 0.44.
    double sole = 0.03;  // height of the boot soles
};

// Needs a vector of nonzero length, since it divides by that length. Joints that are joined by a
// limb must therefore lie apart.
vec3 unit(vec3 v) { return v / math::length(v); }

std::vector<material_t> figure_materials(look_t const& k) {
    // The names here are the ones the piece lists refer to, so renaming one means changing each
    // piece that uses it. Skin, goggles, metal and hair have fixed colours, the others follow the
    // look. Vehicles written through write_figure have no materials of their own and borrow from
    // this list.
    return {{"jacket", k.jacket},         {"pants", k.pants},         {"boots", k.boots, 40.0},
            {"gloves", k.gloves},         {"skin", {0.85, 0.71, 0.60}}, {"hat", k.hat, 50.0},
            {"goggles", {0.10, 0.12, 0.16}, 90.0}, {"gear", k.gear, 60.0}, {"metal", {0.62, 0.63, 0.66}, 80.0},
            {"hair", {0.22, 0.17, 0.12}}};
}

// The body of a figure of size `s` (1 for a grown-up): tubes between the joints, head and hat.
void figure_pieces(std::vector<piece_t>& out, joints_t const& j, look_t const& k, double s) {
    // `s` sets only thicknesses and small offsets; the lengths come from the joints, which must
    // already be scaled. That separation lets a caller pass a larger `s` than the joints were
    // scaled by to get a stockier figure, as kid does.
    for (int i = 0; i < 2; ++i) {
        std::string const side = i == 0 ? "l" : "r";
        out.push_back({"pants_thigh" + side, "pants", tube(j.hip[i], j.knee[i], 0.08 * s, 0.066 * s, 8)});
        // The shin starts 0.03 beyond the knee, on the line from the ankle, so that it runs into
        // the thigh and a bent knee shows no gap.
        out.push_back({"pants_shin" + side, "pants", tube(j.knee[i] + unit(j.knee[i] - j.ankle[i]) * (0.03 * s), j.ankle[i], 0.06 * s, 0.052 * s, 8)});
        // The boot: a box from the sole to above the ankle, pointing along `foot`.
        vec3 const f = unit(j.foot);
        // For a foot along +y this gives +x, so across, forward and up form a right-handed frame.
        // The foot may tilt but must not point straight up or down, where the cross product
        // vanishes.
        vec3 const across = math::cross(f, {0, 0, 1});
        // Centre and half height are chosen so that the box runs from the sole to 0.05 * s above
        // the ankle. With s = 1, an ankle at 0.14 and a sole at 0.03, the top is 0.19, the centre
        // 0.11 and the half height 0.08. The ankle must stay high enough above the sole for the
        // half height to be positive.
        vec3 const c{j.ankle[i].x + f.x * 0.03 * s, j.ankle[i].y + f.y * 0.03 * s, (j.sole + j.ankle[i].z + 0.05 * s) * 0.5};
        out.push_back({"boots_" + side, "boots",
                       oriented_box(c, across, f, {0, 0, 1}, {0.06 * s, 0.14 * s, (j.ankle[i].z + 0.05 * s - j.sole) * 0.5})});
        out.push_back({"jacket_upperarm" + side, "jacket", tube(j.shoulder[i], j.elbow[i], 0.058 * s, 0.054 * s, 8)});
        // The sleeve overshoots the elbow by 0.025 to close the joint and stops 0.045 short of the
        // hand's centre. The glove has a radius of 0.05, so the end of the sleeve is still hidden
        // inside it.
        out.push_back({"jacket_forearm" + side, "jacket", tube(j.elbow[i] + unit(j.elbow[i] - j.hand[i]) * (0.025 * s), j.hand[i] - unit(j.hand[i] - j.elbow[i]) * (0.045 * s), 0.05 * s, 0.043 * s, 8)});
        out.push_back({"gloves_" + side, "gloves", ellipsoid(j.hand[i], vec3{1, 1, 1} * (0.05 * s), 0)});
    }
    vec3 const hips = (j.hip[0] + j.hip[1]) * 0.5;
    vec3 const shoulders = (j.shoulder[0] + j.shoulder[1]) * 0.5;
    vec3 const spine = unit(j.neck - j.pelvis);
    vec3 const sideways = unit(j.shoulder[0] - j.shoulder[1]);
    vec3 const front = math::cross(sideways, spine);
    // Hips and torso: ellipsoids along the spine, wide across the shoulders.
    auto const along = [&](vec3 a, vec3 b, double wide, double deep, bool twist) {
        // Maps a unit sphere to an ellipsoid whose long axis runs exactly from a to b. Removing
        // from `sideways` its part along d makes u perpendicular to the axis even when the
        // shoulders are tilted against the spine, and u, w, d stay right-handed, so the mesh is
        // not turned inside out. It needs a and b apart and an axis that is not parallel to the
        // shoulder line.
        vec3 const c = (a + b) * 0.5;
        double const half = math::length(b - a) * 0.5;
        vec3 const d = (b - a) / (2.0 * half);
        vec3 const u = unit(sideways - d * math::dot(sideways, d));
        vec3 const w = math::cross(d, u);
        return transformed(icosphere(1), [=](vec3 p) {
            // `twist` turns the sphere a quarter about its axis, so two of these never share a vertex
            if (twist)
                p = {-p.y, p.x, p.z};
            return c + u * (p.x * wide) + w * (p.y * deep) + d * (p.z * half);
        });
    };
    // Hips and torso overlap on purpose. In the standing pose at s = 1 the hips reach from 0.80 to
    // 1.04 in height and the torso begins at 0.99, so the waist stays closed; moving the pelvis
    // without the hip joints changes that overlap.
    out.push_back({"pants_hips", "pants", along(hips - spine * (0.1 * s), hips + spine * (0.14 * s), 0.18 * s, 0.13 * s, true)});
    out.push_back({"jacket_torso", "jacket",
                   along(j.pelvis + spine * (0.06 * s), shoulders + spine * (0.06 * s), 0.22 * s, 0.15 * s, false)});
    out.push_back({"jacket_collar", "jacket", tube(shoulders, shoulders + spine * (0.08 * s), 0.09 * s, 0.075 * s, 8)});
    out.push_back({"skin_neck", "skin", tube(shoulders + spine * (0.04 * s), j.head - spine * (0.06 * s), 0.05 * s, 0.05 * s, 6)});
    (void)front;

    // Head: a face looking along `face`, goggles or eyes, and the headwear.
    vec3 const look = unit(j.face);
    // Crossing with the vertical keeps this direction level however far the gaze is tilted, but a
    // face looking straight up or down would leave it without a direction.
    vec3 const ear = unit(math::cross(look, {0, 0, 1}));  // the head's right
    double const r = 0.11 * s;
    out.push_back({"skin_head", "skin", ellipsoid(j.head, {r * 0.92, r * 0.92, r * 1.05})});
    // Places a point relative to the centre of the head. `up` is the world's vertical and not
    // perpendicular to the gaze, so headwear stays upright when the figure looks slightly down, as
    // the snowboarder does.
    auto const head_point = [&](double fwd, double right, double up) { return j.head + look * fwd + ear * right + vec3{0, 0, up}; };
    switch (k.headwear) {
    case headwear_t::helmet:
        // The ellipsoid is built at the origin and then turned with the head: its x goes to the
        // ear direction, its y to the gaze and its z up. It sits 0.1 r back and 0.38 r up, which
        // leaves the face free below it. The hair is placed in the same way.
        out.push_back({"hat_helmet", "hat", transformed(ellipsoid({0, 0, 0}, {r * 1.02, r * 1.02, r * 0.92}), [&](vec3 p) {
                           return head_point(p.y - r * 0.1, p.x, p.z + r * 0.38);
                       })});
        // The box is centred 0.86 r ahead with a half depth of 0.18 r, so it spans 0.68 r to 1.04
        // r. The face ends at 0.92 r, so the goggles are sunk into it at the back and stand out in
        // front.
        out.push_back({"goggles_", "goggles", oriented_box(head_point(r * 0.86, 0, r * 0.22), ear, look, {0, 0, 1},
                                                           {r * 0.72, r * 0.18, r * 0.22})});
        break;
    case headwear_t::beanie:
        // The tip lies 0.2 r further back than the base, which makes the hat lean backwards. The
        // pompom is placed at nearly the same point as the tip and hides it, so the two have to
        // move together.
        out.push_back({"hat_beanie", "hat", cone_between(head_point(-r * 0.05, 0, r * 0.3), head_point(-r * 0.25, 0, r * 1.75), r * 1.0, 8)});
        out.push_back({"gear_pompom", "gear", ellipsoid(head_point(-r * 0.27, 0, r * 1.8), vec3{1, 1, 1} * (r * 0.3), 0)});
        out.push_back({"goggles_", "goggles", oriented_box(head_point(r * 0.84, 0, r * 0.2), ear, look, {0, 0, 1},
                                                           {r * 0.7, r * 0.17, r * 0.2})});
        break;
    case headwear_t::hair:
        out.push_back({"hair_", "hair", transformed(ellipsoid({0, 0, 0}, {r * 0.98, r * 0.98, r * 0.8}), [&](vec3 p) {
                           return head_point(p.y - r * 0.2, p.x, p.z + r * 0.35);
                       })});
        // Eyes are made only for bare heads, because goggles cover them in the other two cases.
        // They reuse the dark goggles material.
        for (double const side : {1.0, -1.0})
            out.push_back({"goggles_eye" + std::string(side > 0 ? "r" : "l"), "goggles",
                           ellipsoid(head_point(r * 0.86, side * r * 0.35, r * 0.12), vec3{1, 1, 1} * (r * 0.12), 0)});
        break;
    }
}

// A ski under each boot: flat, its tip bending up at +y.
void ski_pieces(std::vector<piece_t>& out, joints_t const& j, double length) {
    // Skis lie along y on the snow whatever `foot` says, and their width and thickness do not
    // shrink with the figure. The straight part is 0.9 of `length` and the tip adds 0.08 more, so
    // a length of 1.7 spans about 1.67.
    for (int i = 0; i < 2; ++i) {
        std::string const side = i == 0 ? "l" : "r";
        double const x = j.ankle[i].x, y = j.ankle[i].y + 0.04;
        double const back = y - length * 0.45, front = y + length * 0.45;
        out.push_back({"gear_ski" + side, "gear", box({x - 0.042, back, 0.0}, {x + 0.042, front, 0.028})});
        std::array<vec3, 8> tip;
        for (int c = 0; c < 8; ++c) {
            // The bits of the corner number choose the place: 4 the +x side, 2 the far end, 1 the
            // upper face. This is the order the hand-written corner lists for hexa follow too. The
            // near end starts 0.03 inside the ski and between its faces, at 0.003 to 0.025 within
            // 0 to 0.028, so no surfaces coincide.
            double const cx = x + ((c & 4) ? 0.036 : -0.036);
            bool const far = c & 2;
            double const cy = far ? front + length * 0.08 : front - 0.03;
            double const cz = (far ? 0.09 : 0.003) + ((c & 1) ? 0.022 : 0.0);
            tip[c] = {cx, cy, cz};
        }
        out.push_back({"gear_tip" + side, "gear", hexa(tip)});
    }
}

// A pole in each hand reaching down to the snow at `tips`.
void pole_pieces(std::vector<piece_t>& out, joints_t const& j, std::array<vec3, 2> const& tips) {
    for (int i = 0; i < 2; ++i) {
        std::string const side = i == 0 ? "l" : "r";
        // The pole follows the line from hand to tip and is extended 0.09 beyond the hand, so its
        // end shows above the glove. The basket sits the same distance short of the tip, tilted
        // with the shaft. Hand and tip must not be the same point.
        vec3 const d = unit(tips[i] - j.hand[i]);
        out.push_back({"metal_pole" + side, "metal", tube(j.hand[i] - d * 0.09, tips[i], 0.012, 0.009, 5)});
        vec3 const basket = tips[i] - d * 0.09;
        out.push_back({"boots_basket" + side, "boots", tube(basket, basket + d * 0.015, 0.045, 0.045, 6)});
    }
}

// Joints of a grown-up 1.8 m tall, standing or skiing, scaled by s; x is the figure's left.
joints_t skier_joints(bool skiing, int arms, double s) {
    // The coordinates are metres for the full-sized figure with the origin on the snow. `arms`
    // matters only for a standing figure; a skiing one always gets the same arm pose.
    joints_t j;
    for (int i = 0; i < 2; ++i) {
        double const side = i == 0 ? 1.0 : -1.0;
        if (skiing) {
            j.ankle[i] = {side * 0.12, 0.0, 0.14};
            j.knee[i] = {side * 0.12, 0.17, 0.47};
            j.hip[i] = {side * 0.1, -0.08, 0.84};
            j.shoulder[i] = {side * 0.2, 0.14, 1.33};
            j.elbow[i] = {side * 0.29, 0.24, 1.08};
            j.hand[i] = {side * 0.3, 0.48, 0.98};
        } else {
            j.ankle[i] = {side * 0.12, 0.0, 0.14};
            j.knee[i] = {side * 0.12, 0.03, 0.5};
            j.hip[i] = {side * 0.1, 0.0, 0.9};
            j.shoulder[i] = {side * 0.21, 0.0, 1.42};
            if (arms == 0) {  // both hands on the poles
                j.elbow[i] = {side * 0.3, 0.06, 1.16};
                j.hand[i] = {side * 0.33, 0.22, 0.98};
            } else if (arms == 1) {  // arms hanging
                j.elbow[i] = {side * 0.27, 0.0, 1.14};
                j.hand[i] = {side * 0.29, 0.05, 0.87};
            } else {  // hands on the hips
                j.elbow[i] = {side * 0.38, -0.04, 1.16};
                j.hand[i] = {side * 0.2, 0.02, 0.95};
            }
        }
    }
    j.pelvis = skiing ? vec3{0, -0.06, 0.86} : vec3{0, 0, 0.93};
    j.neck = skiing ? vec3{0, 0.18, 1.42} : vec3{0, 0, 1.52};
    j.head = skiing ? vec3{0, 0.25, 1.56} : vec3{0, 0.01, 1.66};
    // Scaling about the origin keeps the figure on the ground. A joint array added to joints_t
    // must be listed here as well. `sole` is left alone because the ski under it has a fixed
    // thickness: at s = 0.68 the ankle drops to about 0.095 while the sole stays at 0.03, just
    // above the ski.
    for (auto* joints : {&j.hip, &j.knee, &j.ankle, &j.shoulder, &j.elbow, &j.hand})
        for (vec3& p : *joints)
            p = p * s;
    j.pelvis = j.pelvis * s;
    j.neck = j.neck * s;
    j.head = j.head * s;
    return j;
}

void write_figure(std::filesystem::path const& out, std::string const& stem, look_t const& look,
                  std::vector<piece_t> pieces) {
    // Shrinks the whole scene, vehicle included, by one factor, so pieces keep their fit. A height
    // of 1.8 is stored as about 1.353 and comes back to 1.8 when drawn. Pieces handed in must not
    // be shrunk already.
    write_pieces(out, stem, figure_materials(look), scaled(std::move(pieces), 1.0 / kDrawScale));
}

// Poses, dresses and writes one skier. `height` scales joints and thicknesses alike through s, and
// the pole tips must be chosen for the same `skiing` and `arms` values that chose the hands, or
// the poles would slant oddly.
void skier(std::filesystem::path const& out, std::string const& stem, look_t const& look, bool skiing, int arms,
           double height) {
    double const s = height / 1.8;
    joints_t const j = skier_joints(skiing, arms, s);
    std::vector<piece_t> p;
    figure_pieces(p, j, look, s);
    // The square root makes skis shrink less than their owner: at a height of 1.62, s is 0.9 and
    // the skis are about 1.61 long instead of 1.53.
    ski_pieces(p, j, 1.7 * std::sqrt(s));
    std::array<vec3, 2> tips;
    for (int i = 0; i < 2; ++i) {
        double const side = i == 0 ? 1.0 : -1.0;
        // While skiing the tips trail behind the boots and hang 0.08 above the snow; in the
        // standing poses they are ahead of them at 0.02. Heights are not scaled by s, so they mean
        // the same for each body size.
        if (skiing)
            tips[i] = {side * 0.36 * s, -0.3 * s, 0.08};
        else if (arms == 0)
            tips[i] = {side * 0.4 * s, 0.32 * s, 0.02};
        else if (arms == 1)
            tips[i] = {side * 0.31 * s, 0.12 * s, 0.02};
        else  // poles stuck in the snow beside the skis
            tips[i] = {side * 0.5 * s, 0.25 * s, 0.02};
    }
    // With the hands on the hips pole_pieces cannot be used, since it starts each pole at the
    // hand. These shafts run 0.02 below the tips, which brings their lower ends exactly to z = 0.
    if (!skiing && arms == 2) {
        // Poles standing upright in the snow, their grips at shoulder height.
        for (int i = 0; i < 2; ++i) {
            std::string const side = i == 0 ? "l" : "r";
            vec3 const top = tips[i] + vec3{0, 0, 1.2 * s};
            p.push_back({"metal_pole" + side, "metal", tube(top, tips[i] - vec3{0, 0, 0.02}, 0.012, 0.009, 5)});
            p.push_back({"boots_grip" + side, "boots", tube(top - vec3{0, 0, 0.12}, top + vec3{0, 0, 0.01}, 0.02, 0.02, 6)});
            vec3 const basket = tips[i] + vec3{0, 0, 0.1};
            p.push_back({"boots_basket" + side, "boots", tube(basket, basket + vec3{0, 0, 0.015}, 0.045, 0.045, 6)});
        }
    } else {
        pole_pieces(p, j, tips);
    }
    write_figure(out, stem, look, std::move(p));
}

// The joints are scaled by 0.68, which corresponds to a height of about 1.22 m, but the body is
// given 0.8. The head radius thus becomes 0.088 instead of 0.075, and the limbs are thicker for
// their length.
void kid(std::filesystem::path const& out) {
    double const s = 0.68;
    joints_t j = skier_joints(true, 0, s);
    // Arms held out wide for balance, no poles; a big head for the small body.
    for (int i = 0; i < 2; ++i) {
        double const side = i == 0 ? 1.0 : -1.0;
        // skier_joints returns joints that are already scaled, so the replacements are written at
        // grown-up size and multiplied by s here.
        j.elbow[i] = vec3{side * 0.36, 0.2, 1.15} * s;
        j.hand[i] = vec3{side * 0.5, 0.36, 1.08} * s;
    }
    look_t const look{.jacket = {0.95, 0.85, 0.15}, .pants = {0.15, 0.35, 0.75}, .boots = {0.12, 0.12, 0.14},
                      .gloves = {0.15, 0.35, 0.75}, .hat = {0.30, 0.75, 0.35}, .gear = {0.30, 0.75, 0.35},
                      .headwear = headwear_t::beanie};
    std::vector<piece_t> p;
    figure_pieces(p, j, look, 0.8);
    ski_pieces(p, j, 1.0);
    write_figure(out, "npc_kid", look, std::move(p));
}

void snowboarder(std::filesystem::path const& out) {
    // Riding sideways on a board along y, chest to +x, looking down the board towards +y.
    joints_t j;
    for (int i = 0; i < 2; ++i) {
        // Index 0 goes to -y, so the shoulder line runs along the board and the torso is wide in
        // that direction.
        double const side = i == 0 ? -1.0 : 1.0;  // the "left" foot is the back foot
        j.ankle[i] = {0.0, side * 0.26, 0.16};
        j.knee[i] = {0.15, side * 0.24, 0.5};
        j.hip[i] = {-0.04, side * 0.11, 0.84};
        j.shoulder[i] = {0.02, side * 0.2, 1.33};
        j.elbow[i] = {0.06, side * 0.44, 1.17};
        j.hand[i] = {0.12, side * 0.62, 1.06};
    }
    j.pelvis = {-0.04, 0, 0.87};
    j.neck = {0.03, 0.01, 1.43};
    j.head = {0.05, 0.04, 1.57};
    // Gaze and boots are set apart from each other: the head turns mostly towards +y and a little
    // down, while the boots point across the board.
    j.face = {0.6, 1, -0.1};
    j.foot = {1, 0.15, 0};
    j.sole = 0.05;
    look_t const look{.jacket = {0.20, 0.55, 0.35}, .pants = {0.55, 0.52, 0.40}, .boots = {0.15, 0.15, 0.16},
                      .gloves = {0.10, 0.10, 0.12}, .hat = {0.20, 0.22, 0.25}, .gear = {0.15, 0.45, 0.80},
                      .headwear = headwear_t::beanie};
    std::vector<piece_t> p;
    figure_pieces(p, j, look, 1.0);
    p.push_back({"gear_board", "gear", box({-0.13, -0.62, 0.0}, {0.13, 0.62, 0.025})});
    for (double const end : {1.0, -1.0}) {
        std::array<vec3, 8> c;
        for (int i = 0; i < 8; ++i) {
            bool const far = i & 2;
            double const x = (i & 4) ? 0.12 : -0.12;
            double const y = end * (far ? 0.82 : 0.59);
            double const z = (far ? 0.08 : 0.004) + ((i & 1) ? 0.022 : 0.0);
            c[i] = {far ? x * 0.7 : x, y, z};
        }
        p.push_back({"gear_end" + std::string(end > 0 ? "n" : "t"), "gear", hexa(c)});
    }
    write_figure(out, "npc_snowboarder0", look, std::move(p));
}

// A sledge (a plastic deck on two runners) with a rider sitting on it, feet on the front.
void sledge(std::filesystem::path const& out) {
    // The seated pose is written at its final size, so no scaling of joints follows. The 0.9 given
    // to figure_pieces only slims the limbs and head.
    joints_t j;
    for (int i = 0; i < 2; ++i) {
        double const side = i == 0 ? 1.0 : -1.0;
        j.hip[i] = {side * 0.1, -0.25, 0.36};
        j.knee[i] = {side * 0.14, 0.14, 0.52};
        j.ankle[i] = {side * 0.14, 0.42, 0.34};
        j.shoulder[i] = {side * 0.2, -0.36, 0.86};
        j.elbow[i] = {side * 0.3, -0.2, 0.62};
        j.hand[i] = {side * 0.26, 0.02, 0.5};
    }
    j.pelvis = {0, -0.28, 0.38};
    j.neck = {0, -0.36, 0.96};
    j.head = {0, -0.33, 1.1};
    // Tilts the toes up against the rising front of the deck. The sole at 0.2 clears the flat
    // deck, whose top is at 0.17.
    j.foot = {0, 1, 0.5};
    j.sole = 0.2;
    look_t const look{.jacket = {0.25, 0.30, 0.75}, .pants = {0.12, 0.13, 0.18}, .boots = {0.30, 0.22, 0.16},
                      .gloves = {0.95, 0.85, 0.20}, .hat = {0.95, 0.85, 0.20}, .gear = {0.15, 0.60, 0.55},
                      .headwear = headwear_t::beanie};
    std::vector<piece_t> p;
    figure_pieces(p, j, look, 0.9);
    p.push_back({"gear_deck", "gear", hexa({vec3{-0.27, -0.6, 0.12}, {-0.27, -0.6, 0.17}, {-0.27, 0.5, 0.12},
                                            {-0.27, 0.5, 0.17}, {0.27, -0.6, 0.12}, {0.27, -0.6, 0.17},
                                            {0.27, 0.5, 0.12}, {0.27, 0.5, 0.17}})});
    // Starts at 0.42 to 0.45, before the deck's end at 0.5, so the upturned front grows out of the
    // deck without a seam.
    p.push_back({"gear_front", "gear", hexa({vec3{-0.25, 0.45, 0.125}, {-0.25, 0.42, 0.175}, {-0.22, 0.72, 0.22},
                                             {-0.22, 0.66, 0.27}, {0.25, 0.45, 0.125}, {0.25, 0.42, 0.175},
                                             {0.22, 0.72, 0.22}, {0.22, 0.66, 0.27}})});
    for (double const side : {1.0, -1.0}) {
        std::string const s = side > 0 ? "l" : "r";
        p.push_back({"metal_runner" + s, "metal", bar({side * 0.24, -0.62, 0.02}, {side * 0.24, 0.56, 0.02}, 0.015, 0.02)});
        p.push_back({"metal_curl" + s, "metal", bar({side * 0.24, 0.53, 0.015}, {side * 0.24, 0.7, 0.19}, 0.015, 0.02)});
        // The struts run from inside the runner to 0.135, past the deck's underside at 0.12. The
        // comparison turns into a digit, so the rear strut's name ends in 0 and the front one's in
        // 1.
        for (double const y : {-0.45, 0.25})
            p.push_back({"metal_strut" + s + std::to_string(y > 0), "metal",
                         bar({side * 0.24, y, 0.03}, {side * 0.24, y, 0.135}, 0.012, 0.012)});
    }
    write_figure(out, "npc_sledge0", look, std::move(p));
}

// A snow scooter: track and body, a hood with its windscreen and headlight, two front skis, the seat,
// the handlebar and a rider.
void snow_scooter(std::filesystem::path const& out) {
    joints_t j;
    for (int i = 0; i < 2; ++i) {
        double const side = i == 0 ? 1.0 : -1.0;
        j.hip[i] = {side * 0.11, -0.5, 0.9};
        j.knee[i] = {side * 0.27, -0.08, 0.98};
        j.ankle[i] = {side * 0.33, -0.2, 0.62};
        j.shoulder[i] = {side * 0.21, -0.28, 1.4};
        j.elbow[i] = {side * 0.34, -0.02, 1.22};
        // The hands lie on the handlebar, which is at y = 0.37 and z = 1.115 and reaches 0.4 to
        // each side. Moving the bar or the column means moving these too.
        j.hand[i] = {side * 0.34, 0.36, 1.12};
    }
    j.pelvis = {0, -0.52, 0.92};
    j.neck = {0, -0.22, 1.52};
    j.head = {0, -0.17, 1.66};
    j.sole = 0.45;
    look_t const look{.jacket = {0.12, 0.14, 0.18}, .pants = {0.12, 0.14, 0.18}, .boots = {0.08, 0.08, 0.09},
                      .gloves = {0.08, 0.08, 0.09}, .hat = {0.92, 0.92, 0.90}, .gear = {0.95, 0.82, 0.10}};
    std::vector<piece_t> p;
    figure_pieces(p, j, look, 1.0);
    p.push_back({"boots_track", "boots", box({-0.3, -1.28, 0.06}, {0.3, 0.3, 0.38})});
    p.push_back({"gear_body", "gear", hexa({vec3{-0.42, -1.32, 0.3}, {-0.4, -1.32, 0.6}, {-0.42, 0.62, 0.3},
                                           {-0.4, 0.5, 0.66}, {0.42, -1.32, 0.3}, {0.4, -1.32, 0.6},
                                           {0.42, 0.62, 0.3}, {0.4, 0.5, 0.66}})});
    p.push_back({"gear_hood", "gear", hexa({vec3{-0.38, 0.45, 0.32}, {-0.36, 0.4, 0.85}, {-0.26, 1.35, 0.3},
                                           {-0.2, 1.25, 0.5}, {0.38, 0.45, 0.32}, {0.36, 0.4, 0.85},
                                           {0.26, 1.35, 0.3}, {0.2, 1.25, 0.5}})});
    p.push_back({"pants_seat", "pants", box({-0.24, -1.2, 0.58}, {0.24, 0.05, 0.8})});
    // The name prefix marks this as glass, while the colour is borrowed from the goggles. In the
    // same way the headlight takes the hat's colour, the track the boots' and the seat the
    // trousers', so recolouring the rider recolours these parts.
    p.push_back({"window_screen", "goggles", hexa({vec3{-0.3, 0.44, 0.84}, {-0.26, 0.3, 1.2}, {-0.3, 0.47, 0.83},
                                                  {-0.26, 0.33, 1.19}, {0.3, 0.44, 0.84}, {0.26, 0.3, 1.2},
                                                  {0.3, 0.47, 0.83}, {0.26, 0.33, 1.19}})});
    p.push_back({"glow_headlight", "hat", box({-0.12, 1.2, 0.5}, {0.12, 1.3, 0.6})});
    p.push_back({"metal_column", "metal", bar({0, 0.5, 0.8}, {0, 0.38, 1.1}, 0.025, 0.025)});
    p.push_back({"metal_handlebar", "metal", bar({-0.4, 0.37, 1.115}, {0.4, 0.37, 1.115}, 0.018, 0.018)});
    for (double const side : {1.0, -1.0}) {
        std::string const s = side > 0 ? "l" : "r";
        p.push_back({"boots_ski" + s, "boots", box({side * 0.5 - 0.06, 0.5, 0.0}, {side * 0.5 + 0.06, 1.45, 0.04})});
        p.push_back({"boots_skitip" + s, "boots", bar({side * 0.5, 1.4, 0.015}, {side * 0.5, 1.62, 0.16}, 0.055, 0.018)});
        p.push_back({"metal_leg" + s, "metal", bar({side * 0.5, 0.9, 0.05}, {side * 0.36, 0.9, 0.42}, 0.03, 0.03)});
        p.push_back({"boots_footboard" + s, "boots", box({side * 0.44 - 0.08, -0.6, 0.4}, {side * 0.44 + 0.08, 0.2, 0.44})});
    }
    write_figure(out, "npc_snowscooter0", look, std::move(p));
}

// A snow groomer about 4.3 m long: two tracks, the body, a cab with glass all round and lamps on its
// roof, the blade in front and the tiller behind.
void snow_groomer(std::filesystem::path const& out, std::string const& stem, vec3 paint, vec3 trim) {
    std::vector<material_t> const materials = {
        {"paint", paint, 50.0}, {"trim", trim, 40.0},        {"track", {0.13, 0.13, 0.14}},
        {"steel", {0.55, 0.56, 0.58}, 80.0}, {"glass", {0.25, 0.35, 0.45}, 90.0}, {"lamp", {1.0, 0.95, 0.8}}};
    std::vector<piece_t> p;
    for (double const side : {1.0, -1.0}) {
        std::string const s = side > 0 ? "l" : "r";
        // For the second side x0 and x1 are negative and change order, hence the min and max
        // below: corner numbers without bit 4 always get the smaller x. The track is longer on
        // top, -1.9 to 1.55, than on the snow, -1.6 to 1.2.
        double const x0 = side * 0.78, x1 = side * 1.42;
        auto const corner = [&](int i) {
            double const x = (i & 4) ? std::max(x0, x1) : std::min(x0, x1);
            bool const top = i & 1;
            double const y = (i & 2) ? (top ? 1.55 : 1.2) : (top ? -1.9 : -1.6);
            return vec3{x, y, top ? 0.9 : 0.0};
        };
        p.push_back({"track_" + s, "track", hexa({corner(0), corner(1), corner(2), corner(3), corner(4), corner(5),
                                                  corner(6), corner(7)})});
        p.push_back({"steel_blade_arm" + s, "steel", bar({side * 0.7, 1.3, 0.62}, {side * 0.7, 2.05, 0.5}, 0.06, 0.06)});
        p.push_back({"steel_tiller_arm" + s, "steel", bar({side * 0.6, -1.7, 0.62}, {side * 0.6, -2.2, 0.42}, 0.05, 0.05)});
    }
    p.push_back({"paint_body", "paint", box({-0.86, -1.95, 0.45}, {0.86, 1.62, 1.25})});
    p.push_back({"paint_engine", "paint", box({-0.7, -1.85, 1.24}, {0.7, -0.05, 1.6})});
    // The cab: its front leaning back, glass on every side just proud of its walls.
    auto const cab = [](double inset) {
        double const x = 0.74 + inset;
        // The corner order is relied on by the windscreen, which takes 2 and 6 as the lower front
        // edge and 3 and 7 as the upper one. The floor at 1.24 dips 0.01 into the body.
        return std::array<vec3, 8>{vec3{-x, -0.1 - inset, 1.24}, {-x, -0.1 - inset, 2.45},
                                   {-x, 1.45 + inset, 1.24},     {-x, 1.2 + inset, 2.45},
                                   {x, -0.1 - inset, 1.24},      {x, -0.1 - inset, 2.45},
                                   {x, 1.45 + inset, 1.24},      {x, 1.2 + inset, 2.45}};
    };
    p.push_back({"trim_cab", "trim", hexa(cab(0.0))});
    p.push_back({"paint_roof", "paint", box({-0.82, -0.18, 2.44}, {0.82, 1.32, 2.56})});
    {
        std::array<vec3, 8> const c = cab(0.0);
        // The windscreen: a slab on the sloping front from a little above the floor to below the roof.
        auto const on_front = [&](double u, double v, double out_by) {
            // u runs across the front from -x to +x and v from floor to roof, so v = 0.35 lies at
            // a height of about 1.66. The small upward share of out_by follows the slope: the wall
            // recedes 0.25 over a rise of 1.21, about 0.2, so the push is square to the glass.
            vec3 const lo = c[2] * (1 - u) + c[6] * u, hi = c[3] * (1 - u) + c[7] * u;
            return lo * (1 - v) + hi * v + vec3{0, out_by, out_by * 0.2};
        };
        p.push_back({"window_front", "glass", hexa({on_front(0.08, 0.35, -0.01), on_front(0.08, 0.92, -0.01),
                                                    on_front(0.08, 0.35, 0.025), on_front(0.08, 0.92, 0.025),
                                                    on_front(0.92, 0.35, -0.01), on_front(0.92, 0.92, -0.01),
                                                    on_front(0.92, 0.35, 0.025), on_front(0.92, 0.92, 0.025)})});
    }
    for (double const side : {1.0, -1.0}) {
        std::string const s = side > 0 ? "l" : "r";
        // The pane reaches from 0.01 inside the wall at 0.74 to 0.025 outside it, so the two never
        // share a plane. min and max keep the box's lower corner first on both sides.
        double const xa = side * 0.73, xb = side * 0.765;
        p.push_back({"window_side" + s, "glass", box({std::min(xa, xb), 0.05, 1.75}, {std::max(xa, xb), 1.15, 2.35})});
    }
    p.push_back({"window_back", "glass", box({-0.6, -0.125, 1.75}, {0.6, -0.09, 2.3})});
    // Lamps: a bar of four on the roof's front edge, two in the grille, the beacon on top.
    for (int i = 0; i < 4; ++i) {
        double const x = -0.6 + 0.4 * i;
        p.push_back({"glow_roof" + std::to_string(i), "lamp", box({x - 0.1, 1.3, 2.5}, {x + 0.1, 1.4, 2.64})});
    }
    for (double const side : {1.0, -1.0})
        p.push_back({"glow_front" + std::string(side > 0 ? "l" : "r"), "lamp",
                     box({side * 0.55 - 0.13, 1.6, 0.9}, {side * 0.55 + 0.13, 1.67, 1.05})});
    p.push_back({"glow_beacon", "lamp", prism(0, 0.4, 0.09, 2.55, 2.75, 8)});
    p.push_back({"steel_exhaust", "steel", prism(0.5, -1.0, 0.05, 1.59, 2.6, 6)});
    // The blade: wide, slightly hollow (a plate leaning back) with wings.
    p.push_back({"paint_blade", "paint", hexa({vec3{-1.55, 2.0, 0.05}, {-1.55, 1.95, 1.0}, {-1.55, 2.12, 0.05},
                                              {-1.55, 2.07, 1.0}, {1.55, 2.0, 0.05}, {1.55, 1.95, 1.0},
                                              {1.55, 2.12, 0.05}, {1.55, 2.07, 1.0}})});
    for (double const side : {1.0, -1.0})
        p.push_back({"trim_wing" + std::string(side > 0 ? "l" : "r"), "trim",
                     bar({side * 1.5, 2.06, 0.55}, {side * 1.75, 2.45, 0.55}, 0.45, 0.04)});
    // The tiller: a drum housing and the comb flap trailing on the snow.
    p.push_back({"paint_tiller", "paint", box({-1.4, -2.55, 0.12}, {1.4, -2.05, 0.6})});
    p.push_back({"track_flap", "track", hexa({vec3{-1.35, -2.6, 0.02}, {-1.35, -2.5, 0.2}, {-1.35, -2.95, 0.02},
                                             {-1.35, -2.9, 0.08}, {1.35, -2.6, 0.02}, {1.35, -2.5, 0.2},
                                             {1.35, -2.95, 0.02}, {1.35, -2.9, 0.08}})});
    // These coordinates are larger than the finished vehicle: 0.86 brings the 5.07 from blade to
    // tiller flap to about 4.36 when drawn. The division by the draw scale is done here because
    // write_figure is bypassed.
    write_pieces(out, stem, materials, scaled(std::move(p), 0.86 / kDrawScale));
}

// The standing skiers' looks: jackets, trousers and hats from small palettes, never two alike in a row.
look_t standing_look(int i) {
    static vec3 const jackets[] = {{0.15, 0.35, 0.80}, {0.95, 0.85, 0.15}, {0.20, 0.60, 0.35}, {0.92, 0.92, 0.90},
                                   {0.10, 0.11, 0.13}, {0.45, 0.25, 0.60}, {0.10, 0.60, 0.70}, {0.55, 0.65, 0.20},
                                   {0.30, 0.32, 0.38}, {0.70, 0.55, 0.85}, {0.10, 0.20, 0.45}};
    static vec3 const pants[] = {{0.10, 0.10, 0.12}, {0.25, 0.28, 0.35}, {0.55, 0.52, 0.40}, {0.12, 0.20, 0.40},
                                 {0.85, 0.85, 0.82}};
    static vec3 const hats[] = {{0.92, 0.92, 0.90}, {0.10, 0.10, 0.12}, {0.95, 0.85, 0.15}, {0.15, 0.35, 0.80},
                                {0.20, 0.60, 0.35}, {0.60, 0.60, 0.62}};
    look_t k;
    // Each stride shares no factor with its palette's size (7 with 11, 3 with 5, 5 with 6), so the
    // index visits every entry before repeating. Changing a palette's size needs this checked
    // again. For i = 1 the picks are jacket 7, trousers 4 and hat 1.
    k.jacket = jackets[(i * 7) % std::size(jackets)];
    k.pants = pants[(i * 3 + 1) % std::size(pants)];
    k.boots = i % 2 == 0 ? vec3{0.12, 0.12, 0.14} : vec3{0.80, 0.80, 0.82};
    k.gloves = i % 3 == 0 ? vec3{0.10, 0.10, 0.12} : k.pants;
    k.hat = hats[(i * 5 + 2) % std::size(hats)];
    // Two places on from the hat in a palette of six, so skis and hat never have the same colour.
    k.gear = hats[(i * 5 + 4) % std::size(hats)];
    k.headwear = static_cast<headwear_t>(i % 3);
    return k;
}

}  // namespace

void write_npc_models(std::filesystem::path const& out) {
    skier(out, "npc_skier0", {.jacket = {0.15, 0.35, 0.80}, .pants = {0.10, 0.10, 0.12}, .boots = {0.85, 0.85, 0.85},
                              .gloves = {0.10, 0.10, 0.12}, .hat = {0.92, 0.92, 0.90}, .gear = {0.95, 0.85, 0.15}},
          true, 0, 1.8);
    skier(out, "npc_skier1", {.jacket = {0.20, 0.60, 0.35}, .pants = {0.25, 0.28, 0.35}, .boots = {0.12, 0.12, 0.14},
                              .gloves = {0.92, 0.92, 0.90}, .hat = {0.10, 0.11, 0.13}, .gear = {0.92, 0.92, 0.90},
                              .headwear = headwear_t::beanie},
          true, 0, 1.75);
    kid(out);
    snowboarder(out);
    sledge(out);
    snow_scooter(out);
    snow_groomer(out, "standing_snowgroomer0", {0.90, 0.78, 0.12}, {0.20, 0.21, 0.23});
    snow_groomer(out, "standing_snowgroomer1", {0.20, 0.40, 0.70}, {0.90, 0.90, 0.88});
    // Headwear changes with each i and the arms only after three, so nine figures in a row show
    // all pairings of the two. Heights step through seven values from 1.62 to 1.80; i = 4, for
    // example, has hanging arms and is 1.80 tall.
    for (int i = 0; i < 28; ++i)
        skier(out, "npc_standingskier" + std::to_string(i), standing_look(i), false, (i / 3) % 3,
              1.62 + 0.03 * ((i * 5) % 7));
    // Animals do not pass through write_figure, so the shrink factor is handed over here.
    write_animal_models(out / "animated", out, 1.0 / kDrawScale);
}

}  // namespace models
