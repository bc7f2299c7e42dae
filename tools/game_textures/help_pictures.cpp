// The pictures of the menu's help pages: the finger marks that play the touch gestures on the help
// page's small phone (a fingertip, alone for a tap or with an arrow for a drag), the phone itself,
// and the game controller the controller help labels, with a leader line from each control to the
// place its label sits (the anchors of content/config/gamemenu.yaml, "joypad_help").

#include <string>
#include <vector>

#include "catalogue.h"

namespace gt {
namespace {

constexpr int kMark = 128;

// A fingertip with a soft ring, at the centre of the mark.
shape fingertip() { return circle({0.5, 0.5}, 0.2); }

canvas tap_mark() {
    canvas c(kMark, kMark);
    c.fill(stroke(circle({0.5, 0.5}, 0.34), 0.035), grey(0.8, 0.8));
    c.fill(fingertip(), white);
    return c;
}

// The fingertip with an arrow beside it pointing the way it drags: 0 up, 1 down, 2 left, 3 right.
canvas drag_mark(int way) {
    canvas c(kMark, kMark);
    double const turn[4] = {-kPi / 2, kPi / 2, kPi, 0.0};
    vec2 const m{0.5, 0.5};
    c.fill(circle({0.5, 0.5}, 0.16), white);
    shape const arrow = unite(segment({0.62, 0.5}, {0.86, 0.5}, 0.035),
                              polygon({{0.97, 0.5}, {0.82, 0.4}, {0.82, 0.6}}));
    c.fill(transformed(arrow, m, turn[way]), white);
    return c;
}

// A phone standing upright, twice as tall as wide: a rounded frame around a dark screen.
canvas phone() {
    canvas c(64, 128);
    double const w = c.aspect();  // 0.5
    c.fill(box({w / 2, 0.5}, {w / 2 - 0.02, 0.48}, 0.06), white);
    c.erase(box({w / 2, 0.5}, {w / 2 - 0.05, 0.4}, 0.01));
    c.fill(box({w / 2, 0.5}, {w / 2 - 0.05, 0.4}, 0.01), grey(0.25, 0.5));
    c.fill(circle({w / 2, 0.94}, 0.025), grey(0.5));
    return c;
}

struct control_t {
    vec2 at;       // the control on the picture
    vec2 label;    // its label's anchor
};

// The controller in the middle of a square picture, the labels' leader lines running out to both
// sides. The anchors here and in the configuration table are the same numbers. The controller is
// drawn at 0.8 of its design size about (0.5, 0.45), so the labels' columns stay clear of it.
canvas joypad_picture() {
    canvas c(512, 512);
    rgba_t const body_colour = hex(0x2c3e57);
    rgba_t const part = hex(0xdfe7f3);
    rgba_t const line = grey(0.85, 0.8);
    vec2 const pivot{0.5, 0.45};
    double const k = 0.8;
    auto const place = [&](shape s) { return transformed(std::move(s), pivot, 0.0, k); };
    auto const at = [&](vec2 p) { return pivot + (p - pivot) * k; };
    shape const body = unite(box({0.5, 0.45}, {0.15, 0.1}, 0.06),
                             unite(transformed(ellipse({0.38, 0.56}, 0.06, 0.1), {0.38, 0.56}, 0.4),
                                   transformed(ellipse({0.62, 0.56}, 0.06, 0.1), {0.62, 0.56}, -0.4)));
    control_t const controls[14] = {
        {{0.40, 0.34}, {0.15, 0.27}},  // left shoulder
        {{0.60, 0.34}, {0.85, 0.27}},  // right shoulder
        {{0.40, 0.30}, {0.15, 0.22}},  // left trigger
        {{0.60, 0.30}, {0.85, 0.22}},  // right trigger
        {{0.39, 0.45}, {0.15, 0.43}},  // pad left
        {{0.45, 0.45}, {0.15, 0.49}},  // pad right
        {{0.42, 0.42}, {0.15, 0.37}},  // pad up
        {{0.42, 0.48}, {0.15, 0.55}},  // pad down
        {{0.55, 0.45}, {0.85, 0.43}},  // left face button
        {{0.61, 0.45}, {0.85, 0.49}},  // right face button
        {{0.58, 0.42}, {0.85, 0.37}},  // top face button
        {{0.58, 0.48}, {0.85, 0.55}},  // bottom face button
        {{0.55, 0.55}, {0.85, 0.66}},  // the sticks (the right one's line)
        {{0.45, 0.55}, {0.15, 0.66}},  // pushing the left stick
    };
    // Leader lines first, so the controller covers their ends; each stops short of its label.
    for (control_t const& ctl : controls) {
        double const end_x = ctl.label.x < 0.5 ? 0.27 : 0.73;
        c.fill(segment({end_x, ctl.label.y}, at(ctl.at), 0.003), line);
    }
    c.fill(place(box({0.40, 0.31}, {0.035, 0.02}, 0.015)), part);   // triggers
    c.fill(place(box({0.60, 0.31}, {0.035, 0.02}, 0.015)), part);
    c.fill(place(box({0.40, 0.345}, {0.05, 0.012}, 0.01)), part);   // shoulders
    c.fill(place(box({0.60, 0.345}, {0.05, 0.012}, 0.01)), part);
    c.fill(place(body), body_colour);
    c.fill(place(unite(box({0.42, 0.45}, {0.035, 0.011}, 0.004), box({0.42, 0.45}, {0.011, 0.035}, 0.004))), part);
    for (vec2 const p : {vec2{0.58, 0.42}, vec2{0.58, 0.48}, vec2{0.55, 0.45}, vec2{0.61, 0.45}})
        c.fill(place(circle(p, 0.013)), part);
    for (vec2 const p : {vec2{0.45, 0.55}, vec2{0.55, 0.55}}) {
        c.fill(place(circle(p, 0.03)), grey(0.12));
        c.fill(place(circle(p, 0.02)), part);
    }
    return c;
}

}  // namespace

void add_help_pictures(std::vector<entry_t>& out, fonts_t const&) {
    auto add = [&](std::string name, std::function<canvas()> paint) {
        out.push_back({std::move(name), std::move(paint)});
    };
    add("help_up_r", [] { return drag_mark(0); });
    add("help_down_r", [] { return drag_mark(1); });
    add("help_left_r", [] { return drag_mark(2); });
    add("help_right_r", [] { return drag_mark(3); });
    add("help_tap_r", tap_mark);
    add("help_phone_r", phone);
    add("joypad_help_rgba", joypad_picture);
}

}  // namespace gt
