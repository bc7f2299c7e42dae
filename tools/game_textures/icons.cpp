// The single-channel interface glyphs: menu and replay icons, equipment, controller glyphs, the
// rounded button backgrounds and the link logos. White on black; the game tints them.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "catalogue.h"
#include "lettering.h"

namespace gt {

// An approximate distance: zero exactly on the edge and true along the shorter axis, but too small
// along the longer one. With radii 0.11 and 0.035, a point 0.01 beyond the long end reads about
// 0.003. Strokes and soft edges therefore come out wider at the long ends. Both radii must be
// non-zero.
shape ellipse(vec2 centre, double rx, double ry) {
    double const k = std::min(rx, ry);
    return [=](vec2 p) { return (std::hypot((p.x - centre.x) / rx, (p.y - centre.y) / ry) - 1.0) * k; };
}

// Lowering the distance moves the zero line outwards. Outside a sharp corner the points at equal
// distance form a circular arc, which is where the rounding comes from.
shape inflate(shape s, double by) {
    return [=](vec2 p) { return s(p) - by; };
}

namespace {

constexpr int kIcon = 128;
constexpr double kLine = 0.045;  // half width of an icon's strokes

canvas icon() { return canvas(kIcon, kIcon); }

// A triangle pointing right with its corners rounded, inside the box [x0, x1] x [cy - h, cy + h].
shape play_triangle(double x0, double x1, double cy, double h) {
    double const r = 0.03;
    // The corners are pulled in before the growth by r, so the result stays within the box. The
    // left edge lands exactly on x0, while the rounded tip stops r short of x1: for play_icon, 0.8
    // - 0.06 + 0.03 = 0.77.
    return inflate(polygon({{x0 + r, cy - h + 2 * r}, {x1 - 2 * r, cy}, {x0 + r, cy + h - 2 * r}}), r);
}

shape mirror_icon(shape s) { return mirrored_x(std::move(s), 0.5); }

canvas play_icon() {
    canvas c = icon();
    c.fill(play_triangle(0.3, 0.8, 0.5, 0.32), white);
    return c;
}

canvas double_triangle(bool forward) {
    canvas c = icon();
    // The first tip ends at 0.49 and the second triangle starts at 0.48, so the two just touch and
    // read as one glyph. Backwards is the same shape mirrored about the centre.
    shape s = unite(play_triangle(0.12, 0.52, 0.5, 0.26), play_triangle(0.48, 0.88, 0.5, 0.26));
    c.fill(forward ? s : mirror_icon(s), white);
    return c;
}

canvas pause_icon() {
    canvas c = icon();
    c.fill(unite(box({0.36, 0.5}, {0.09, 0.3}, 0.03), box({0.64, 0.5}, {0.09, 0.3}, 0.03)), white);
    return c;
}

canvas stop_icon() {
    canvas c = icon();
    c.fill(box({0.5, 0.5}, {0.28, 0.28}, 0.04), white);
    return c;
}

// A gear: a ring of eight teeth around a hub, with a hole.
canvas gear_icon() {
    canvas c = icon();
    vec2 const m{0.5, 0.5};
    shape body = circle(m, 0.3);
    for (int i = 0; i < 8; ++i) {
        double const a = i * kPi / 4;
        // The tooth is built at the top and turned in steps of 45 degrees about the centre. It
        // spans radii 0.26 to 0.46, starting inside the body's 0.3 so that no gap opens at its
        // root. Each pass wraps the previous body in a new shape.
        body = unite(body, transformed(box({0.5, 0.5 - 0.36}, {0.07, 0.1}, 0.02), m, a));
    }
    // The hole is cut from the finished union, so it stays transparent instead of being painted
    // black.
    c.fill(subtract(body, circle(m, 0.13)), white);
    return c;
}

canvas help_icon(fonts_t const& f) {
    canvas c = icon();
    c.fill(stroke(circle({0.5, 0.5}, 0.42), kLine), white);
    c.fill_mask(f.display.text_mask(c, "?", {0.5, 0.5}, 0.5, 0.5), white);
    return c;
}

// A circular arrow turning back: "start again from the last place".
canvas rewind_icon() {
    canvas c = icon();
    // The angles run clockwise from the upper right, round the bottom, to the upper left, leaving
    // the gap at the top.
    c.fill(arc({0.5, 0.52}, 0.3, -kPi * 0.25, kPi * 1.3, 0.06), white);
    // This is the arc's starting end, about (0.71, 0.31), computed from the same centre, radius
    // and angle. Change them together or the arrowhead comes off the line. The head points left
    // across the gap.
    vec2 const tip{0.5 + 0.3 * std::cos(-kPi * 0.25), 0.52 + 0.3 * std::sin(-kPi * 0.25)};
    c.fill(polygon({{tip.x - 0.2, tip.y - 0.07}, {tip.x + 0.08, tip.y - 0.14}, {tip.x + 0.02, tip.y + 0.14}}), white);
    return c;
}

// A floppy disk: the body with a cut corner, a shutter at the top and a label below.
canvas save_icon() {
    canvas c = icon();
    shape body = inflate(polygon({{0.16, 0.16}, {0.7, 0.16}, {0.84, 0.3}, {0.84, 0.84}, {0.16, 0.84}}), 0.02);
    c.fill(body, white);
    // Details are painted in black rather than erased. In a one-channel image opaque black and a
    // transparent hole both come out as 0, and black can be painted over again, as the white slot
    // on the next line does.
    c.fill(box({0.46, 0.28}, {0.18, 0.1}, 0.02), black);
    c.fill(box({0.56, 0.28}, {0.04, 0.07}), white);
    c.fill(box({0.5, 0.64}, {0.24, 0.14}, 0.02), black);
    c.fill(segment({0.33, 0.6}, {0.67, 0.6}, 0.015), grey(0.6));
    c.fill(segment({0.33, 0.69}, {0.6, 0.69}, 0.015), grey(0.6));
    return c;
}

// A folded map of three panels with a pin.
canvas minimap_icon() {
    canvas c = icon();
    // The heights alternate, so neighbouring panels slope in opposite ways and share a corner.
    // Each is a parallelogram 0.62 tall, and the dimmer middle one makes the folds visible.
    std::vector<vec2> const top = {{0.12, 0.24}, {0.38, 0.14}, {0.62, 0.24}, {0.88, 0.14}};
    for (int i = 0; i < 3; ++i) {
        vec2 const a = top[i], b = top[i + 1];
        c.fill(polygon({a, b, {b.x, b.y + 0.62}, {a.x, a.y + 0.62}}), grey(i == 1 ? 0.7 : 1.0));
    }
    // The disc and the triangle overlap and are united into one pin with its point at (0.5, 0.66);
    // the white dot goes on afterwards.
    c.fill(unite(circle({0.5, 0.42}, 0.11), polygon({{0.41, 0.47}, {0.59, 0.47}, {0.5, 0.66}})), black);
    c.fill(circle({0.5, 0.42}, 0.045), white);
    return c;
}

// A ski pole leaning to the left (the right one mirrors it): grip, shaft, basket.
canvas pole_icon(bool right) {
    canvas c = icon();
    vec2 const top{0.66, 0.1}, bottom{0.34, 0.92};
    shape s = segment(top, bottom, 0.025);
    // The shape is gathered into one union before painting, so a single mirror at the end turns
    // the whole pole and the parts need only one set of coordinates.
    s = unite(s, segment({0.69, 0.08}, {0.6, 0.3}, 0.06));               // grip
    // The flat ellipse's distance is compressed along its long axis, so this outline is much
    // heavier at its left and right ends than above and below.
    s = unite(s, stroke(ellipse({0.375, 0.82}, 0.11, 0.035), 0.022));     // basket
    s = unite(s, arc({0.7, 0.2}, 0.09, -kPi * 0.2, kPi * 0.7, 0.02));   // strap
    c.fill(right ? mirror_icon(s) : s, white);
    return c;
}

// A mitten, thumb to the right (the right glove mirrors it), with a cuff.
canvas glove_icon(bool right) {
    canvas c = icon();
    // The thumb turns about a point below its centre, so it swings as well as tilts: a positive
    // turn is clockwise on screen and leans its top outwards. The corner radius of 0.18 is nearly
    // the palm's half width of 0.2, which rounds the fingertips.
    shape hand = unite(box({0.46, 0.42}, {0.2, 0.28}, 0.18), transformed(ellipse({0.72, 0.5}, 0.08, 0.16), {0.72, 0.6}, 0.6));
    shape cuff = box({0.46, 0.8}, {0.22, 0.09}, 0.04);
    shape s = unite(hand, cuff);
    c.fill(right ? mirror_icon(s) : s, white);
    // The seam between hand and cuff is a separate black stroke, so it has to be mirrored by the
    // same flag as the glove or it would sit off to one side.
    c.fill(right ? mirror_icon(segment({0.26, 0.69}, {0.66, 0.69}, 0.015)) : segment({0.26, 0.69}, {0.66, 0.69}, 0.015),
           black);
    return c;
}

canvas telescope_icon() {
    canvas c = icon();
    vec2 const pivot{0.5, 0.42};
    shape tube = polygon({{0.12, 0.38}, {0.8, 0.18}, {0.86, 0.36}, {0.16, 0.52}});
    shape eyepiece = transformed(box({0.12, 0.46}, {0.05, 0.06}, 0.02), pivot, 0.0);
    c.fill(unite(tube, eyepiece), white);
    c.fill(segment({0.8, 0.17}, {0.87, 0.37}, 0.02), white);
    c.fill(segment({0.5, 0.44}, {0.32, 0.88}, 0.03), white);
    c.fill(segment({0.5, 0.44}, {0.68, 0.88}, 0.03), white);
    c.fill(segment({0.5, 0.44}, {0.5, 0.88}, 0.03), white);
    return c;
}

// An eye: the way the camera looks.
canvas eye_icon() {
    canvas c = icon();
    // The lens where two circles of radius 0.5 overlap. Their centres are 0.64 apart, so it is
    // 0.36 tall, from y = 0.32 to 0.68, with corners near x = 0.12 and 0.88. The black iris of
    // radius 0.17 just fits its height.
    shape almond = intersect(circle({0.5, 0.82}, 0.5), circle({0.5, 0.18}, 0.5));
    c.fill(almond, white);
    c.fill(circle({0.5, 0.5}, 0.17), black);
    c.fill(circle({0.5, 0.5}, 0.09), white);
    return c;
}

canvas backpack_icon() {
    canvas c = icon();
    // The arc has no thickness of its own; `stroke` gives it 0.035 on each side. Angles from kPi
    // to 2 kPi are the upper half, because y points down.
    c.fill(stroke(arc({0.5, 0.24}, 0.1, kPi, 2 * kPi, 0.0), 0.035), white);
    c.fill(box({0.5, 0.56}, {0.26, 0.32}, 0.12), white);
    // Each black box followed by a smaller white one leaves a dark outline, so the order matters.
    // For the flap both tops lie at y = 0.32, so the line shows only at the sides and along the
    // bottom, where it is 0.04 thick.
    c.fill(box({0.5, 0.46}, {0.27, 0.14}, 0.1), black);
    c.fill(box({0.5, 0.44}, {0.24, 0.12}, 0.09), white);
    c.fill(box({0.5, 0.72}, {0.14, 0.09}, 0.03), black);
    c.fill(box({0.5, 0.72}, {0.11, 0.06}, 0.02), white);
    c.fill(box({0.5, 0.55}, {0.03, 0.03}, 0.01), black);
    return c;
}

// A jacket-like shirt, the outfit.
canvas shirt_icon() {
    canvas c = icon();
    c.fill(inflate(polygon({{0.36, 0.16}, {0.44, 0.2}, {0.56, 0.2}, {0.64, 0.16}, {0.9, 0.32}, {0.8, 0.5}, {0.72, 0.44},
                            {0.72, 0.86}, {0.28, 0.86}, {0.28, 0.44}, {0.2, 0.5}, {0.1, 0.32}}),
                   0.02),
           white);
    // Angles between 0 and kPi lie below the centre, so this black arc scoops the neckline out of
    // the shirt.
    c.fill(arc({0.5, 0.16}, 0.08, 0.1, kPi - 0.1, 0.025), black);
    return c;
}

canvas snowglobe_icon() {
    canvas c = icon();
    c.fill(stroke(circle({0.5, 0.44}, 0.32), kLine * 0.8), white);
    c.fill(inflate(polygon({{0.24, 0.74}, {0.76, 0.74}, {0.7, 0.9}, {0.3, 0.9}}), 0.015), white);
    c.fill(polygon({{0.5, 0.3}, {0.62, 0.6}, {0.38, 0.6}}), white);
    c.fill(box({0.5, 0.64}, {0.025, 0.04}), white);
    for (vec2 const p : {vec2{0.32, 0.36}, vec2{0.66, 0.3}, vec2{0.7, 0.5}, vec2{0.3, 0.56}, vec2{0.45, 0.22}})
        c.fill(circle(p, 0.025), white);
    return c;
}

// A camera with a two-headed arrow under it: how far behind the camera follows.
canvas camera_distance_icon() {
    canvas c = icon();
    c.fill(box({0.44, 0.36}, {0.24, 0.16}, 0.04), white);
    // The triangle's point starts at 0.66, inside the body that ends at 0.68, so the two parts
    // join without a gap.
    c.fill(polygon({{0.66, 0.36}, {0.88, 0.22}, {0.88, 0.5}}), white);
    c.fill(circle({0.44, 0.36}, 0.08), black);
    c.fill(segment({0.2, 0.74}, {0.8, 0.74}, 0.03), white);
    c.fill(polygon({{0.1, 0.74}, {0.24, 0.64}, {0.24, 0.84}}), white);
    c.fill(polygon({{0.9, 0.74}, {0.76, 0.64}, {0.76, 0.84}}), white);
    return c;
}

// An ink circle with its gap, and a small stone in the middle: calm.
canvas zen_icon() {
    canvas c = icon();
    for (int i = 0; i < 40; ++i) {
        // Dividing by 39 makes the last of the 40 dots land exactly on t = 1.
        double const t = i / 39.0;
        double const a = -kPi * 0.35 + t * kPi * 1.75;
        // Dots along the circle imitate a brush stroke: the radius is 0.02 at both ends and swells
        // to about 0.065 halfway. The angles cover 1.75 kPi of the full 2 kPi, leaving the gap
        // near the top.
        double const w = 0.02 + 0.045 * std::sin(t * kPi);
        c.fill(circle({0.5 + 0.34 * std::cos(a), 0.5 + 0.34 * std::sin(a)}, w), white);
    }
    c.fill(ellipse({0.5, 0.56}, 0.1, 0.06), white);
    c.fill(ellipse({0.5, 0.45}, 0.06, 0.04), white);
    return c;
}

shape person(vec2 head, double scale) {
    shape h = circle(head, 0.11 * scale);
    // The box starts level with the top of the ellipse, 0.16 below the head's centre, and cuts it
    // at 0.44, before its lowest point at 0.56. That leaves round shoulders on a flat base. All
    // sizes scale, but `head` itself does not move.
    shape body = intersect(ellipse({head.x, head.y + 0.36 * scale}, 0.22 * scale, 0.2 * scale),
                           box({head.x, head.y + 0.3 * scale}, {0.3 * scale, 0.14 * scale}));
    return unite(h, body);
}

canvas multiplayer_icon() {
    canvas c = icon();
    c.fill(person({0.64, 0.32}, 1.0), grey(0.65));
    // The front figure is first painted in black, grown by 0.03, which cuts a dark gap into the
    // dimmer figure behind. Drawn in another order, the two would merge or the gap would cover the
    // front figure.
    c.fill(inflate(person({0.4, 0.38}, 1.1), 0.03), black);
    c.fill(person({0.4, 0.38}, 1.1), white);
    return c;
}

canvas participant_icon() {
    canvas c = icon();
    c.fill(person({0.5, 0.3}, 1.5), white);
    return c;
}

// A snowball in flight, speed lines behind it.
canvas snowball_icon() {
    canvas c = icon();
    c.fill(circle({0.62, 0.46}, 0.22), white);
    c.fill(circle({0.56, 0.4}, 0.04), grey(0.7));
    c.fill(circle({0.68, 0.54}, 0.03), grey(0.7));
    c.fill(segment({0.1, 0.36}, {0.34, 0.36}, 0.025), white);
    c.fill(segment({0.14, 0.48}, {0.34, 0.48}, 0.025), white);
    c.fill(segment({0.1, 0.6}, {0.34, 0.6}, 0.025), white);
    return c;
}

canvas bolt_icon() {
    canvas c = icon();
    c.fill(inflate(polygon({{0.58, 0.08}, {0.26, 0.54}, {0.48, 0.54}, {0.38, 0.92}, {0.76, 0.42}, {0.53, 0.42}, {0.66, 0.08}}),
                   0.01),
           white);
    return c;
}

canvas dice_icon() {
    canvas c = icon();
    c.fill(box({0.5, 0.5}, {0.36, 0.36}, 0.1), white);
    for (vec2 const p : {vec2{0.31, 0.31}, vec2{0.69, 0.31}, vec2{0.5, 0.5}, vec2{0.31, 0.69}, vec2{0.69, 0.69}})
        c.fill(circle(p, 0.07), black);
    return c;
}

canvas speed_icon(fonts_t const& f, char const* text) {
    canvas c = icon();
    c.fill(stroke(box({0.5, 0.5}, {0.42, 0.3}, 0.1), 0.03), white);
    c.fill_mask(f.caps.text_mask(c, text, {0.5, 0.5}, 0.32, 0.7), white);
    return c;
}

// Seen from above, lying diagonally: a board with rounded ends; a directional one ("one tip") has a
// round nose and a square tail, a twin tip two round ends.
shape board_outline(vec2 centre, double half_length, double half_width, bool twin) {
    // The length taken from the body at each end and given back by the tips, so the whole outline
    // still measures `half_length` from the centre. For 0.44 and 0.12 the tip is 0.114 and the
    // body's half length 0.326. The outline lies along x; callers turn it.
    double const tip = half_width * 0.95;
    shape body = box(centre, {half_length - tip, half_width}, 0.0);
    // Centred on the end of the body with the same half width, so only its outer half shows and
    // the sides run on without a step.
    shape nose = ellipse({centre.x + half_length - tip, centre.y}, tip, half_width);
    shape tail = twin ? ellipse({centre.x - half_length + tip, centre.y}, tip, half_width)
                      : box({centre.x - half_length + tip * 0.5, centre.y}, {tip * 0.5, half_width * 0.92}, half_width * 0.25);
    return unite(unite(body, nose), tail);
}

// About -35.5 degrees in radians. Negative turns are anticlockwise on screen, so the nose, drawn
// to the right, points up.
constexpr double kBoardTurn = -0.62;

canvas snowboard_icon(bool twin) {
    canvas c = icon();
    vec2 const m{0.5, 0.5};
    c.fill(transformed(board_outline(m, 0.44, 0.12, twin), m, kBoardTurn), white);
    // The bindings are placed on the level board and turned about the same pivot, which keeps them
    // square to it. Their half height of 0.085 is less than the board's 0.12, so white remains on
    // both sides.
    for (double x : {0.37, 0.63}) c.fill(transformed(box({x, 0.5}, {0.035, 0.085}, 0.015), m, kBoardTurn), black);
    return c;
}

canvas skis_icon(bool twin) {
    canvas c = icon();
    vec2 const m{0.5, 0.5};
    for (double dy : {-0.08, 0.08}) {
        // The offset is applied before the turn, and both skis turn about the icon's centre rather
        // than their own. They stay parallel, 0.16 apart, with a gap of 0.07 between their edges.
        vec2 const at{0.5, 0.5 + dy};
        c.fill(transformed(board_outline(at, 0.44, 0.045, twin), m, kBoardTurn), white);
        c.fill(transformed(box({0.48, at.y}, {0.06, 0.028}, 0.01), m, kBoardTurn), black);
    }
    return c;
}

// A season ticket: a card with a hole for its cord and a bar code.
canvas skipass_icon() {
    canvas c = icon();
    // The card, the hole and the bars are all laid out level and turned by the same angle about
    // the same point. Change one turn and the parts no longer line up.
    c.fill(transformed(box({0.5, 0.52}, {0.36, 0.24}, 0.06), {0.5, 0.5}, -0.2), white);
    shape const hole = transformed(box({0.22, 0.52}, {0.035, 0.08}, 0.03), {0.5, 0.5}, -0.2);
    c.fill(hole, black);
    for (int i = 0; i < 9; ++i) {
        double const x = 0.36 + i * 0.045;
        // Every third bar is wider (0, 3 and 6 of the nine), giving the uneven rhythm of a bar
        // code.
        double const w = i % 3 == 0 ? 0.014 : 0.008;
        c.fill(transformed(box({x, 0.56}, {w, 0.12}), {0.5, 0.5}, -0.2), black);
    }
    return c;
}

// A gauge: an arc with ticks and a needle.
canvas flowometer_icon() {
    canvas c = icon();
    vec2 const m{0.5, 0.62};
    // From kPi to 2 kPi is the upper half circle, left to right. The centre sits low, at 0.62, to
    // leave room for it.
    c.fill(arc(m, 0.38, kPi, 2 * kPi, 0.04), white);
    for (int i = 0; i <= 4; ++i) {
        // Five ticks, 45 degrees apart, with both ends included. They stop at radius 0.3 plus a
        // round cap of 0.02, short of the arc's inner edge at 0.34.
        double const a = kPi + i * kPi / 4;
        vec2 const d{std::cos(a), std::sin(a)};
        c.fill(segment(m + d * 0.24, m + d * 0.3, 0.02), white);
    }
    // The needle starts pointing left, the low end of the scale, and turns clockwise by 0.7 of the
    // half circle, ending at the upper right.
    c.fill(segment(m, m + rotate({-1, 0}, kPi * 0.7) * 0.3, 0.03), white);
    c.fill(circle(m, 0.07), white);
    return c;
}

canvas video_camera_icon() {
    canvas c = icon();
    c.fill(box({0.42, 0.56}, {0.28, 0.18}, 0.05), white);
    c.fill(inflate(polygon({{0.7, 0.56}, {0.88, 0.42}, {0.88, 0.7}}), 0.01), white);
    c.fill(circle({0.28, 0.28}, 0.1), white);
    c.fill(circle({0.52, 0.26}, 0.12), white);
    c.fill(circle({0.28, 0.28}, 0.04), black);
    c.fill(circle({0.52, 0.26}, 0.05), black);
    return c;
}

canvas joypad_icon() {
    canvas c = icon();
    shape body = unite(box({0.5, 0.46}, {0.36, 0.16}, 0.14),
                       unite(transformed(ellipse({0.24, 0.64}, 0.11, 0.2), {0.24, 0.64}, 0.5),
                             transformed(ellipse({0.76, 0.64}, 0.11, 0.2), {0.76, 0.64}, -0.5)));
    c.fill(body, white);
    c.fill(unite(box({0.3, 0.48}, {0.09, 0.03}, 0.01), box({0.3, 0.48}, {0.03, 0.09}, 0.01)), black);
    for (vec2 const p : {vec2{0.7, 0.4}, vec2{0.7, 0.56}, vec2{0.63, 0.48}, vec2{0.77, 0.48}}) c.fill(circle(p, 0.035), black);
    return c;
}

// The four face buttons in their diamond, the named one lit.
canvas action_icon(int lit) {
    canvas c = icon();
    // The order must match `directions` in add_icons, which pairs each index with a name.
    vec2 const centres[4] = {{0.5, 0.2}, {0.5, 0.8}, {0.2, 0.5}, {0.8, 0.5}};  // up, down, left, right
    for (int i = 0; i < 4; ++i) {
        if (i == lit)
            c.fill(circle(centres[i], 0.16), white);
        else
            c.fill(stroke(circle(centres[i], 0.13), 0.025), grey(0.6));
    }
    return c;
}

// The direction pad, the named arm lit with an arrow in it.
canvas dpad_icon(int lit) {
    canvas c = icon();
    shape cross = unite(box({0.5, 0.5}, {0.14, 0.42}, 0.05), box({0.5, 0.5}, {0.42, 0.14}, 0.05));
    c.fill(cross, grey(0.35));
    // The lit arm and its arrow are drawn pointing right and turned about the centre, so right
    // needs no turn and up is -kPi / 2. The order is the one action_icon uses.
    double const turn[4] = {-kPi / 2, kPi / 2, kPi, 0.0};  // up, down, left, right
    vec2 const m{0.5, 0.5};
    // Spans x = 0.5 to 0.92, the same reach and width as the cross's right arm, so it covers that
    // arm exactly.
    c.fill(transformed(box({0.71, 0.5}, {0.21, 0.14}, 0.05), m, turn[lit]), white);
    c.fill(transformed(polygon({{0.82, 0.5}, {0.66, 0.4}, {0.66, 0.6}}), m, turn[lit]), black);
    return c;
}

// A thumbstick seen from above, its knob lettered with its side ("L" or "R"), four arrows for the
// ways it is pushed.
canvas stick_icon(font_face const& face, char const* side) {
    canvas c = icon();
    vec2 const m{0.5, 0.5};
    c.fill(stroke(circle(m, 0.3), 0.03), grey(0.6));
    c.fill(circle(m, 0.21), white);
    // The letter is black on the white knob, so it has to come after the disc.
    c.fill_mask(face.text_mask(c, side, {0.5, 0.52}, 0.26, 0.22), black);
    for (double const turn : {0.0, kPi / 2, kPi, -kPi / 2})
        c.fill(transformed(polygon({{0.97, 0.5}, {0.86, 0.42}, {0.86, 0.58}}), m, turn), white);
    return c;
}

// Rounded button backgrounds, `ratio` times as wide as tall: corners of a quarter of the height
// (style 0) or fully round ends (style 1).
canvas rounded_rect(int style, int ratio) {
    int const h = 64;
    canvas c(h * ratio, h);
    // One and a half pixels in canvas units, about 0.023. It keeps the soft edge inside the
    // texture, where it would otherwise be cut off at the border.
    double const margin = 1.5 / h;
    // For style 1 the radius equals the box's half height, which turns the ends into half circles.
    // The corners do not depend on `ratio`: units follow the height, so a wider texture only gets
    // a longer middle.
    double const radius = style == 0 ? 0.25 : 0.5 - margin;
    c.fill(box({c.aspect() / 2, 0.5}, {c.aspect() / 2 - margin, 0.5 - margin}, radius), white);
    return c;
}

canvas globe_icon() {
    canvas c = icon();
    vec2 const m{0.5, 0.5};
    double const r = 0.4;
    shape inside = circle(m, r);
    c.fill(stroke(circle(m, r), kLine * 0.8), white);
    // The outline of a narrow ellipse gives both curved meridians at once. Its stroke is thicker
    // at the poles, because the distance is compressed along the long axis; intersecting with the
    // disc trims what spills outside.
    c.fill(intersect(stroke(ellipse(m, 0.17, r), 0.03), inside), white);
    c.fill(intersect(segment({0.5, 0.1}, {0.5, 0.9}, 0.03), inside), white);
    c.fill(intersect(segment({0.0, 0.5}, {1.0, 0.5}, 0.03), inside), white);
    // Only the ellipse's lower edge, reaching y = 0.4 in the middle, falls inside the disc as a
    // curved parallel. The next line mirrors it, reaching y = 0.6.
    c.fill(intersect(stroke(ellipse({0.5, 0.1}, 0.55, 0.3), 0.03), inside), white);
    c.fill(intersect(stroke(ellipse({0.5, 0.9}, 0.55, 0.3), 0.03), inside), white);
    return c;
}

canvas lettering_logo(font_face const& face, char const* text, double height, double width) {
    canvas c = icon();
    c.fill_mask(face.text_mask(c, text, {0.5, 0.5}, height, width), white);
    return c;
}

canvas facebook_logo(fonts_t const& f) {
    canvas c = icon();
    c.fill(box({0.5, 0.5}, {0.4, 0.4}, 0.1), white);
    c.fill_mask(f.display.text_mask(c, "f", {0.55, 0.56}, 0.62, 0.5), black);
    return c;
}

canvas instagram_logo() {
    canvas c = icon();
    c.fill(stroke(box({0.5, 0.5}, {0.36, 0.36}, 0.12), 0.045), white);
    c.fill(stroke(circle({0.5, 0.5}, 0.15), 0.045), white);
    c.fill(circle({0.69, 0.31}, 0.04), white);
    return c;
}

canvas spotify_logo() {
    canvas c = icon();
    c.fill(circle({0.5, 0.5}, 0.42), white);
    for (int i = 0; i < 3; ++i) {
        double const r = 0.36 - i * 0.07;
        // Each arc has a smaller radius and a slightly lower centre, which puts the tops at y =
        // 0.46, 0.55 and 0.64. The spacing is an even 0.09 while the lines get thinner.
        c.fill(arc({0.5, 0.5 + 0.32 + i * 0.02}, r, -kPi * 0.78, -kPi * 0.22, 0.035 - i * 0.005), black);
    }
    return c;
}

canvas ukraine_logo() {
    canvas c = icon();
    // The triangle's upper edge lies within the two discs' height, so the union closes into one
    // outline with no notch showing at the sides.
    shape heart = unite(unite(circle({0.35, 0.38}, 0.18), circle({0.65, 0.38}, 0.18)),
                        polygon({{0.19, 0.46}, {0.81, 0.46}, {0.5, 0.86}}));
    c.fill(heart, grey(0.55));
    // With one channel, two colours become two brightnesses: the whole heart is painted dim first,
    // then its part above y = 0.48 again in white.
    c.fill(intersect(heart, box({0.5, 0.25}, {0.5, 0.23})), white);
    return c;
}

}  // namespace

void add_icons(std::vector<entry_t>& out, fonts_t const& f) {
    // Painters are stored, not run. Those that need lettering capture the fonts by reference, so
    // the fonts must live until the last entry has been painted.
    auto add = [&](std::string name, std::function<canvas()> paint) { out.push_back({std::move(name), std::move(paint)}); };
    add("translation_globe_r", globe_icon);
    add("logo_facebook_r", [&f] { return facebook_logo(f); });
    add("logo_instagram_r", instagram_logo);
    add("logo_discord_r", [&f] { return lettering_logo(f.display, "discord", 0.3, 0.9); });
    add("logo_brenholt_r", [&f] { return lettering_logo(f.script, "brenholt", 0.36, 0.9); });
    add("logo_spotify_r", spotify_logo);
    add("logo_reddit_r", [&f] { return lettering_logo(f.display, "reddit", 0.32, 0.9); });
    add("logo_faq_r", [&f] { return lettering_logo(f.caps, "FAQ", 0.5, 0.9); });
    add("logo_ggj_r", [&f] { return lettering_logo(f.caps, "GGJ", 0.5, 0.9); });
    add("logo_ukraine_r", ukraine_logo);
    char const* const directions[] = {"up", "down", "left", "right"};
    // The index is captured by value; a reference would outlive the loop variable by the time the
    // painter runs.
    for (int i = 0; i < 4; ++i) add(std::string("action_") + directions[i] + "_r", [i] { return action_icon(i); });
    for (int i = 0; i < 4; ++i) add(std::string("dpad_") + directions[i] + "_r", [i] { return dpad_icon(i); });
    add("stick_left_r", [&f] { return stick_icon(f.caps, "L"); });
    add("stick_right_r", [&f] { return stick_icon(f.caps, "R"); });
    for (int style = 0; style < 2; ++style)
        for (int ratio : {2, 3, 4, 5, 6, 8, 10, 12, 16}) {
            char name[48];
            // Two styles and nine ratios make 18 entries. The ratio is padded to two digits, as in
            // "glyph_rect_rounded0_ratio02_r". That is 29 characters, well within the buffer, and
            // `add` takes a string copy before the next pass reuses it.
            std::snprintf(name, sizeof name, "glyph_rect_rounded%d_ratio%02d_r", style, ratio);
            add(name, [style, ratio] { return rounded_rect(style, ratio); });
        }
    add("multiplayer_participant_r", participant_icon);
    add("icon_save_r", save_icon);
    add("icon_rewind_r", rewind_icon);
    add("icon_minimap_r", minimap_icon);
    add("icon_play_r", play_icon);
    add("icon_settings_r", gear_icon);
    add("icon_help_r", [&f] { return help_icon(f); });
    add("icon_pole_left_r", [] { return pole_icon(false); });
    add("icon_pole_right_r", [] { return pole_icon(true); });
    add("icon_glove_left_r", [] { return glove_icon(false); });
    add("icon_glove_right_r", [] { return glove_icon(true); });
    add("icon_telescope_r", telescope_icon);
    add("icon_perspective_r", eye_icon);
    add("icon_inventory_r", backpack_icon);
    add("icon_skins_r", shirt_icon);
    add("icon_snowglobe_r", snowglobe_icon);
    add("icon_camera_distance_r", camera_distance_icon);
    add("icon_zen_r", zen_icon);
    add("icon_multiplayer_r", multiplayer_icon);
    add("icon_weapon0_r", snowball_icon);
    add("icon_weapon1_r", bolt_icon);
    // The same painter as "icon_play_r", registered again under a second name, so a change to
    // play_icon alters both textures.
    add("icon_replay_play_r", play_icon);
    add("icon_replay_bkw_r", [] { return double_triangle(false); });
    add("icon_replay_fwd_r", [] { return double_triangle(true); });
    add("icon_replay_pause_r", pause_icon);
    add("icon_replay_stop_r", stop_icon);
    add("icon_dice_r", dice_icon);
    add("icon_replay_speed_025_r", [&f] { return speed_icon(f, "0.25X"); });
    add("icon_replay_speed_050_r", [&f] { return speed_icon(f, "0.5X"); });
    add("icon_replay_speed_100_r", [&f] { return speed_icon(f, "1X"); });
    add("icon_snowboard_one_tip_r", [] { return snowboard_icon(false); });
    add("icon_snowboard_two_tip_r", [] { return snowboard_icon(true); });
    add("icon_skis_one_tip_r", [] { return skis_icon(false); });
    add("icon_skis_two_tip_r", [] { return skis_icon(true); });
    add("icon_skipass_r", skipass_icon);
    add("icon_flowometer_r", flowometer_icon);
    add("icon_replay_cam_r", video_camera_icon);
    add("joypad_icon_r", joypad_icon);
}

}  // namespace gt
