// The piste map's icons, in colour with straight alpha: badges (a coloured disc with a white rim and
// a white glyph) for lifts and challenges, and stand-alone stars, coins, passes and pins.

#include <algorithm>
#include <cmath>
#include <string>

#include "catalogue.h"
#include "lettering.h"

namespace gt {
namespace {

constexpr int kSize = 128;
rgba_t const kOutline = hex(0x1b2633);
rgba_t const kLiftBlue = hex(0x2f6fd6);
rgba_t const kChallengeOrange = hex(0xe8731c);
rgba_t const kGold = hex(0xffc928);
rgba_t const kGoldDark = hex(0xb37a00);

canvas blank() { return canvas(kSize, kSize); }

// A disc of `colour` with a white rim and a soft shadow, the ground of a badge icon.
canvas badge(rgba_t colour) {
    canvas c = blank();
    // Painted from back to front. The shadow sits 0.03 lower than the disc and ends exactly at the
    // canvas's bottom edge; the white circle shows as a rim 0.06 wide once the colour covers its
    // middle.
    c.fill(circle({0.5, 0.53}, 0.47), grey(0.0, 0.35));
    c.fill(circle({0.5, 0.5}, 0.45), white);
    c.fill(circle({0.5, 0.5}, 0.39), colour);
    return c;
}

// A lift's cable across the badge and the hanger down from it to (0.5, y).
void cable_and_hanger(canvas& c, double y) {
    // Clipping to 0.37 keeps the cable inside the coloured disc of radius 0.39, clear of the rim.
    c.fill(intersect(segment({0.0, 0.34}, {1.0, 0.2}, 0.02), circle({0.5, 0.5}, 0.37)), white);
    // The hanger starts on the cable: halfway between 0.34 and 0.2 is 0.27.
    c.fill(segment({0.5, 0.27}, {0.5, y}, 0.022), white);
}

// The colour is a parameter because lift_locked paints the same chair on grey.
canvas lift_chair(rgba_t colour) {
    canvas c = badge(colour);
    cable_and_hanger(c, 0.5);
    c.fill(segment({0.5, 0.5}, {0.36, 0.5}, 0.025), white);      // back rest
    c.fill(segment({0.36, 0.5}, {0.36, 0.66}, 0.025), white);
    c.fill(segment({0.36, 0.66}, {0.62, 0.66}, 0.03), white);    // seat
    c.fill(segment({0.6, 0.66}, {0.64, 0.76}, 0.02), white);     // foot rest
    return c;
}

canvas lift_cabin() {
    canvas c = badge(kLiftBlue);
    cable_and_hanger(c, 0.42);
    c.fill(box({0.5, 0.6}, {0.17, 0.16}, 0.04), white);
    // The windows are painted in the badge's own blue, so they look cut out of the white cabin.
    // They must follow the cabin and match the disc.
    c.fill(box({0.44, 0.55}, {0.05, 0.05}, 0.01), kLiftBlue);
    c.fill(box({0.57, 0.55}, {0.05, 0.05}, 0.01), kLiftBlue);
    return c;
}

canvas lift_anchor() {
    canvas c = badge(kLiftBlue);
    cable_and_hanger(c, 0.7);
    // With y down, angles between 0 and pi are the lower half of the circle, so the arc hangs like
    // a bowl around the hanger's end.
    c.fill(arc({0.5, 0.62}, 0.14, 0.15, kPi - 0.15, 0.03), white);  // the T-bar's anchor
    return c;
}

canvas lift_button() {
    canvas c = badge(kLiftBlue);
    cable_and_hanger(c, 0.66);
    c.fill(ellipse({0.5, 0.72}, 0.1, 0.05), white);
    return c;
}

canvas lift_egg() {
    canvas c = badge(kLiftBlue);
    cable_and_hanger(c, 0.4);
    c.fill(ellipse({0.5, 0.6}, 0.15, 0.19), white);
    c.fill(ellipse({0.5, 0.56}, 0.1, 0.07), kLiftBlue);
    return c;
}

shape padlock(vec2 at, double s) {
    shape body = box({at.x, at.y + 0.08 * s}, {0.16 * s, 0.12 * s}, 0.03 * s);
    shape shackle = arc({at.x, at.y - 0.04 * s}, 0.1 * s, kPi, 2 * kPi, 0.03 * s);
    shackle = unite(shackle, segment({at.x - 0.1 * s, at.y - 0.04 * s}, {at.x - 0.1 * s, at.y + 0.02 * s}, 0.03 * s));
    shackle = unite(shackle, segment({at.x + 0.1 * s, at.y - 0.04 * s}, {at.x + 0.1 * s, at.y + 0.02 * s}, 0.03 * s));
    return unite(body, shackle);
}

canvas lift_locked() {
    canvas c = lift_chair(hex(0x6b7480));
    // The dark disc separates the white padlock from the white chair beneath it.
    c.fill(circle({0.74, 0.74}, 0.2), kOutline);
    c.fill(padlock({0.74, 0.74}, 0.9), white);
    return c;
}

canvas lock_icon() {
    canvas c = badge(hex(0x6b7480));
    c.fill(padlock({0.5, 0.5}, 1.5), white);
    // The keyhole uses the badge's grey. At scale 1.5 the padlock's body is centred on y = 0.62,
    // so 0.6 lies just above its middle.
    c.fill(circle({0.5, 0.6}, 0.035), hex(0x6b7480));
    return c;
}

canvas new_badge(fonts_t const& f) {
    canvas c = blank();
    c.fill(star({0.5, 0.5}, 0.48, 0.38, 14), hex(0xd62f2f));
    c.fill(stroke(star({0.5, 0.5}, 0.48, 0.38, 14), 0.015), white);
    // Half the largest text box is 0.31 by 0.13, whose corner is about 0.34 from the centre,
    // within the star's inner radius of 0.38.
    c.fill_mask(f.caps.text_mask(c, "NEW", {0.5, 0.5}, 0.26, 0.62), white);
    return c;
}

canvas go_back() {
    canvas c = badge(hex(0x3c4a5c));
    // The right half of a circle, ending at y = 0.32 and y = 0.72, where the two segments pick up
    // and run left; the arrowhead sits on the upper one.
    c.fill(arc({0.5, 0.52}, 0.2, -kPi * 0.5, kPi * 0.5, 0.045), white);
    c.fill(segment({0.5, 0.32}, {0.36, 0.32}, 0.045), white);
    c.fill(segment({0.5, 0.72}, {0.34, 0.72}, 0.045), white);
    c.fill(polygon({{0.2, 0.32}, {0.38, 0.2}, {0.38, 0.44}}), white);
    return c;
}

canvas feature_spot() {
    canvas c = badge(hex(0x8a3fd1));
    // The circles overlap between y = 0.38 and y = 0.62, which makes an eye shape. The iris of
    // radius 0.12 touches both lids exactly.
    shape almond = intersect(circle({0.5, 0.78}, 0.4), circle({0.5, 0.22}, 0.4));
    c.fill(almond, white);
    c.fill(circle({0.5, 0.5}, 0.12), hex(0x8a3fd1));
    c.fill(circle({0.5, 0.5}, 0.06), kOutline);
    return c;
}

// Two posts and a banner 0.12 tall hanging from `top`. The box takes a centre and half sizes, so
// half the distance between the posts spans them.
shape gate(double x0, double x1, double top, double bottom) {
    shape s = unite(segment({x0, top}, {x0, bottom}, 0.025), segment({x1, top}, {x1, bottom}, 0.025));
    return unite(s, box({(x0 + x1) / 2, top + 0.06}, {(x1 - x0) / 2, 0.06}, 0.01));
}

shape clock_face(vec2 m, double r) { return circle(m, r); }

// Hands scale with `r`, so the clock keeps its proportions at both sizes used: 0.15 beside the
// gate and 0.2 beside the star.
void clock(canvas& c, vec2 m, double r, rgba_t face, rgba_t hands) {
    c.fill(clock_face(m, r), face);
    c.fill(segment(m, {m.x, m.y - r * 0.7}, r * 0.12), hands);
    c.fill(segment(m, {m.x + r * 0.5, m.y}, r * 0.12), hands);
}

canvas challenge_gatetime() {
    canvas c = badge(kChallengeOrange);
    c.fill(gate(0.28, 0.56, 0.3, 0.74), white);
    clock(c, {0.66, 0.62}, 0.15, white, kChallengeOrange);
    return c;
}

canvas challenge_distance() {
    canvas c = badge(kChallengeOrange);
    c.fill(segment({0.26, 0.5}, {0.74, 0.5}, 0.035), white);
    c.fill(polygon({{0.16, 0.5}, {0.3, 0.38}, {0.3, 0.62}}), white);
    c.fill(polygon({{0.84, 0.5}, {0.7, 0.38}, {0.7, 0.62}}), white);
    // Three ruler marks below the double arrow.
    for (double x : {0.38, 0.5, 0.62}) c.fill(segment({x, 0.58}, {x, 0.66}, 0.018), white);
    return c;
}

canvas challenge_gatetrick() {
    canvas c = badge(kChallengeOrange);
    c.fill(gate(0.26, 0.54, 0.3, 0.74), white);
    c.fill(star({0.66, 0.62}, 0.17, 0.07), white);
    return c;
}

canvas challenge_timetrick() {
    canvas c = badge(kChallengeOrange);
    clock(c, {0.42, 0.44}, 0.2, white, kChallengeOrange);
    c.fill(star({0.66, 0.66}, 0.16, 0.065), white);
    return c;
}

canvas challenge_drop() {
    canvas c = badge(kChallengeOrange);
    c.fill(polygon({{0.14, 0.42}, {0.44, 0.42}, {0.44, 0.86}, {0.14, 0.86}}), white);  // the cliff
    c.fill(segment({0.62, 0.28}, {0.62, 0.6}, 0.035), white);
    c.fill(polygon({{0.62, 0.74}, {0.5, 0.56}, {0.74, 0.56}}), white);
    return c;
}

canvas challenge_toptobottom() {
    canvas c = badge(hex(0x2b9e57));
    // The lower corners lie about 0.43 from the centre, within the white rim, so the mountain
    // merges with it.
    c.fill(polygon({{0.5, 0.2}, {0.86, 0.74}, {0.14, 0.74}}), white);
    // The cap follows the slopes: 0.15 below the peak, the mountain is 0.36 * 0.15 / 0.54 = 0.1
    // wide on either side, hence 0.4 and 0.6.
    c.fill(polygon({{0.5, 0.2}, {0.6, 0.35}, {0.4, 0.35}}), hex(0xcfe8ff));
    c.fill(segment({0.5, 0.34}, {0.38, 0.6}, 0.03), hex(0x2b9e57));
    c.fill(polygon({{0.33, 0.7}, {0.3, 0.54}, {0.45, 0.61}}), hex(0x2b9e57));
    return c;
}

// A chequered flag on its pole.
void chequered_flag(canvas& c, rgba_t light, rgba_t dark) {
    c.fill(segment({0.3, 0.22}, {0.3, 0.8}, 0.028), light);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // Cell centres are 0.1 apart and the half size is 0.05, so cells touch without gaps.
            // Cell (0, 0) is light and its direct neighbours are dark.
            vec2 const m{0.36 + x * 0.1, 0.27 + y * 0.1};
            c.fill(box(m, {0.05, 0.05}), (x + y) % 2 == 0 ? light : dark);
        }
}

canvas challenge_trial() {
    canvas c = badge(hex(0xd62f2f));
    chequered_flag(c, white, kOutline);
    return c;
}

canvas home() {
    canvas c = badge(hex(0x2b9e57));
    c.fill(inflate(polygon({{0.5, 0.22}, {0.8, 0.48}, {0.2, 0.48}}), 0.02), white);
    c.fill(box({0.5, 0.6}, {0.2, 0.16}), white);
    // The door ends at 0.77, just past the wall's 0.76, so no white sliver is left below it.
    c.fill(box({0.5, 0.68}, {0.05, 0.09}), hex(0x2b9e57));
    return c;
}

// A gold star with a dark edge, the collectable.
void gold_star(canvas& c, vec2 m, double r, bool filled) {
    // The edge is the same star grown by 0.12 r and painted first, so the icon reaches up to 1.12
    // r from its centre. Callers that fit stars into a space must allow for that.
    shape const s = star(m, r, r * 0.45);
    c.fill(inflate(s, r * 0.12), kOutline);
    if (filled) {
        c.fill(s, kGold);
        // A lighter triangle over the upper left, clipped to the star, serves as a highlight.
        c.fill(intersect(s, polygon({{m.x - r, m.y - r}, {m.x + r, m.y - r}, {m.x - r, m.y + r * 0.2}})), hex(0xffe27a));
    } else {
        c.fill(s, hex(0x4a5566));
    }
}

canvas star_icon(double r) {
    canvas c = blank();
    gold_star(c, {0.5, 0.52}, r, true);
    return c;
}

// `of` must be at least 1. One star is capped at radius 0.4; two get 0.94 / 4.29, about 0.22, and
// three 0.94 / 6.34, about 0.15. The 2.24 in the divisor is twice gold_star's reach of 1.12 r, so
// change them together.
canvas star_row(int have, int of) {
    canvas c = blank();
    // The row with the stars' dark edges fits in 0.94 of the width.
    double const r = std::min(0.4, 0.94 / ((of - 1) * 2.05 + 2.24));
    double const step = r * 2.05;
    for (int i = 0; i < of; ++i) {
        // Offsets are centred on 0.5: -1, 0, 1 steps for three stars. Dividing by 2.0 keeps the
        // half steps of even rows, such as -1.5 to 1.5 for four.
        double const x = 0.5 + (i - (of - 1) / 2.0) * step;
        // Rows of three or more form an arch. With three stars the middle one is at y = 0.46 and
        // the outer ones at about 0.51.
        double const y = 0.54 - (of > 2 ? 0.08 * std::cos((i - (of - 1) / 2.0) * 1.2) : 0.0);
        gold_star(c, {x, y}, r, i < have);
    }
    return c;
}

canvas coin() {
    canvas c = blank();
    c.fill(circle({0.5, 0.5}, 0.42), kOutline);
    c.fill(circle({0.5, 0.5}, 0.37), kGold);
    c.fill(stroke(circle({0.5, 0.5}, 0.28), 0.025), kGoldDark);
    c.fill(star({0.5, 0.52}, 0.17, 0.075), kGoldDark);
    // The highlight runs along the upper left at radius 0.33, between the inner ring at 0.28 and
    // the gold's edge at 0.37.
    c.fill(arc({0.5, 0.5}, 0.33, kPi * 1.1, kPi * 1.4, 0.02), white);
    return c;
}

void sparkle(canvas& c, vec2 m, double r) {
    // Four points with a small inner radius give thin rays; the circle, slightly larger than that
    // inner radius, thickens the core.
    c.fill(star(m, r, r * 0.18, 4), white);
    c.fill(circle(m, r * 0.2), white);
}

void pass_card(canvas& c) {
    // The card's parts are laid out upright and then go through the same transform. A change of
    // tilt must be made in each call, or the stripes and hole drift off the card.
    shape const card = transformed(box({0.5, 0.52}, {0.34, 0.23}, 0.05), {0.5, 0.5}, -0.2);
    c.fill(inflate(card, 0.035), kOutline);
    c.fill(card, hex(0x35a3e0));
    c.fill(transformed(box({0.56, 0.44}, {0.22, 0.05}, 0.01), {0.5, 0.5}, -0.2), white);
    c.fill(transformed(box({0.56, 0.6}, {0.16, 0.03}, 0.01), {0.5, 0.5}, -0.2), white);
    c.fill(transformed(circle({0.24, 0.52}, 0.05), {0.5, 0.5}, -0.2), kOutline);
}

// Glitter 0 and 1 are two sparkle placements; another value, such as -1, paints the plain card. In
// stargroup and trial, by contrast, anything but 0 gives the second placement.
canvas skipass(int glitter) {
    canvas c = blank();
    pass_card(c);
    if (glitter == 0) { sparkle(c, {0.8, 0.22}, 0.13); sparkle(c, {0.2, 0.8}, 0.08); }
    if (glitter == 1) { sparkle(c, {0.22, 0.24}, 0.1); sparkle(c, {0.84, 0.74}, 0.13); }
    return c;
}

canvas stargroup(int glitter) {
    canvas c = blank();
    gold_star(c, {0.3, 0.62}, 0.18, true);
    gold_star(c, {0.7, 0.62}, 0.18, true);
    // The larger upper star comes last so that it lies over the two below.
    gold_star(c, {0.5, 0.38}, 0.22, true);
    if (glitter == 0) { sparkle(c, {0.84, 0.2}, 0.12); sparkle(c, {0.14, 0.3}, 0.07); }
    else { sparkle(c, {0.16, 0.18}, 0.12); sparkle(c, {0.86, 0.36}, 0.07); }
    return c;
}

canvas trial(int glitter) {
    canvas c = badge(hex(0xd62f2f));
    chequered_flag(c, white, kOutline);
    if (glitter == 0) { sparkle(c, {0.82, 0.18}, 0.14); sparkle(c, {0.16, 0.82}, 0.08); }
    else { sparkle(c, {0.18, 0.16}, 0.1); sparkle(c, {0.84, 0.8}, 0.14); }
    return c;
}

canvas ringgroup() {
    canvas c = blank();
    rgba_t const colours[3] = {hex(0x35a3e0), hex(0xffc928), hex(0xe8473c)};
    vec2 const centres[3] = {{0.3, 0.42}, {0.5, 0.6}, {0.7, 0.42}};
    // Each ring gets its dark edge and colour before the next begins. Neighbouring centres are
    // about 0.27 apart, less than two radii of 0.18, so the rings cross and later ones lie on top.
    for (int i = 0; i < 3; ++i) {
        c.fill(stroke(circle(centres[i], 0.18), 0.06), kOutline);
        c.fill(stroke(circle(centres[i], 0.18), 0.035), colours[i]);
    }
    return c;
}

// Here `r` includes the dark edge: 0.3 leaves a coloured disc of about 0.22.
canvas dot(rgba_t colour, double r) {
    canvas c = blank();
    c.fill(circle({0.5, 0.5}, r), kOutline);
    c.fill(circle({0.5, 0.5}, r * 0.72), colour);
    return c;
}

canvas mappin() {
    canvas c = blank();
    // The triangle's upper corners sit on the circle: 0.12 below its centre, the half width is
    // sqrt(0.26² - 0.12²), about 0.23. Uniting before the inflate gives one outline with no line
    // across the join.
    shape const pin = unite(circle({0.5, 0.36}, 0.26), polygon({{0.27, 0.48}, {0.73, 0.48}, {0.5, 0.94}}));
    c.fill(inflate(pin, 0.03), kOutline);
    c.fill(pin, hex(0xe23b3b));
    c.fill(circle({0.5, 0.36}, 0.1), white);
    return c;
}

}  // namespace

// Appends entries without painting anything; each holds a name and a function that paints the icon
// when called.
void add_map_icons(std::vector<entry_t>& out, fonts_t const& f) {
    auto add = [&](std::string name, std::function<canvas()> paint) { out.push_back({std::move(name), std::move(paint)}); };
    add("minimap_icon_go_back", go_back);
    add("minimap_icon_lift_sitt", [] { return lift_chair(kLiftBlue); });
    add("minimap_icon_lift_cablecar", lift_cabin);
    add("minimap_icon_lift_ankar", lift_anchor);
    add("minimap_icon_lift_knapp", lift_button);
    add("minimap_icon_lift_egg", lift_egg);
    add("minimap_icon_lift_locked", lift_locked);
    // The font set is captured by reference, so it must outlive the entry's painter.
    add("minimap_icon_new", [&f] { return new_badge(f); });
    add("minimap_icon_lock", lock_icon);
    add("feature_spot", feature_spot);
    add("challenge_gatetime", challenge_gatetime);
    add("challenge_distance", challenge_distance);
    add("challenge_gatetrick", challenge_gatetrick);
    add("challenge_timetrick", challenge_timetrick);
    add("challenge_drop", challenge_drop);
    add("challenge_toptobottom_trial", challenge_toptobottom);
    add("challenge_trial", challenge_trial);
    add("minimap_icon_home", home);
    add("minimap_icon_star", [] { return star_icon(0.42); });
    add("minimap_icon_coin", coin);
    // One entry per listed pair, with names such as minimap_icon_2_of_3_star. The counts are
    // captured by value because the painters run after the loop has ended.
    for (auto const& [have, of] : {std::pair{0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 4}, {4, 4}})
        add("minimap_icon_" + std::to_string(have) + "_of_" + std::to_string(of) + "_star",
            [have, of] { return star_row(have, of); });
    for (int g = 0; g < 2; ++g) add("minimap_icon_skipass_glitter" + std::to_string(g), [g] { return skipass(g); });
    for (int g = 0; g < 2; ++g) add("minimap_icon_stargroup_glitter" + std::to_string(g), [g] { return stargroup(g); });
    for (int g = 0; g < 2; ++g) add("minimap_icon_trial_glitter" + std::to_string(g), [g] { return trial(g); });
    add("minimap_icon_ringgroup", ringgroup);
    // -1 matches neither sparkle placement, giving the card alone.
    add("minimap_icon_skipass", [] { return skipass(-1); });
    add("minimap_icon_yellow", [] { return dot(kGold, 0.3); });
    add("minimap_icon_dot", [] { return dot(white, 0.22); });
    add("mappin", mappin);
    add("big_star", [] { return star_icon(0.44); });
    add("icon_star_rgba", [] { return star_icon(0.42); });
}

}  // namespace gt
