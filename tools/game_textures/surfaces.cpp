// Gradients, noise, glows, animation atlases, backdrops, normal maps, the countdown lights and the
// logotypes.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "catalogue.h"
#include "lettering.h"

namespace gt {
namespace {

canvas flat(int size, double value) { return canvas(size, size, grey(value)); }

// Colour stops at evenly spaced places along [0, 1].
rgba_t ramp(std::vector<rgba_t> const& stops, double t) {
    // Scales t so that whole numbers land on the stops: with three stops, t = 0.75 gives x = 1.5,
    // halfway between the second and third. There must be at least two stops.
    double const x = std::clamp(t, 0.0, 1.0) * (stops.size() - 1);
    // At t = 1, x equals the last index; holding i one lower keeps stops[i + 1] in range and gives
    // a fraction of 1, which is exactly the last stop.
    std::size_t const i = std::min(static_cast<std::size_t>(x), stops.size() - 2);
    return mix(stops[i], stops[i + 1], x - i);
}

canvas horizontal_gradient(int width, int height, std::vector<rgba_t> const& stops) {
    canvas c(width, height);
    // x runs from 0 to the aspect ratio while y runs from 0 to 1, so dividing x by w gives the
    // ramp its 0 to 1.
    double const w = c.aspect();
    c.set([&](vec2 p) { return ramp(stops, p.x / w); });
    return c;
}

// The bar of the energy meter: a bright core along its middle, darker towards its upper and lower
// edges, transparent at the very edge.
canvas energy_gradient(std::vector<rgba_t> const& stops) {
    canvas c(256, 32);
    double const w = c.aspect();
    c.set([&](vec2 p) {
        rgba_t colour = ramp(stops, p.x / w);
        double const across = std::abs(p.y - 0.5) * 2.0;  // 0 in the middle, 1 at the edges
        // Squaring keeps the core broad: halfway out the colour is still at 0.91, and at the edge
        // it is down to 0.65.
        double const shade = 1.0 - 0.35 * across * across;
        colour.r *= shade;
        colour.g *= shade;
        colour.b *= shade;
        // Only the outer tenth of the height on either side fades, since 0.8 here means 0.4 away
        // from the middle.
        colour.a *= 1.0 - smoothstep(0.8, 1.0, across);
        return colour;
    });
    return c;
}

canvas gradient_square(std::function<double(vec2)> const& value) {
    canvas c(64, 64);
    c.set([&](vec2 p) { return grey(std::clamp(value(p), 0.0, 1.0)); });
    return c;
}

canvas noise(int size, std::uint32_t seed, int period, int octaves, double contrast) {
    canvas c(size, size);
    // Stretches the noise about mid grey: at contrast 1.6 a value of 0.7 becomes 0.82, while
    // anything under 0.1875 or over 0.8125 clips to black or white.
    c.set([&](vec2 p) { return grey(std::clamp(0.5 + (periodic_fbm(seed, p.x, p.y, period, octaves) - 0.5) * contrast, 0.0, 1.0)); });
    return c;
}

canvas moving_clouds() {
    canvas c(256, 256);
    c.set([](vec2 p) {
        double const n = periodic_fbm(0xC10Du, p.x, p.y, 4, 5);
        // Noise under 0.42 becomes clear gaps and noise over 0.72 solid cloud, with soft borders
        // between.
        return grey(smoothstep(0.42, 0.72, n));
    });
    return c;
}

canvas minimap_background() {
    canvas c(256, 256);
    c.set([](vec2 p) {
        double const paper = 0.82 + 0.12 * periodic_fbm(0x9A9Eu, p.x, p.y, 8, 4);
        // Distance to the nearest side; the paper drops to 70% brightness at the border and is
        // back to full 0.12 inwards.
        double const edge = std::min({p.x, p.y, 1.0 - p.x, 1.0 - p.y});
        return grey(paper * (0.7 + 0.3 * smoothstep(0.0, 0.12, edge)));
    });
    return c;
}

// Four soft glows, one per quadrant: a light is drawn from one quarter of the texture.
canvas lights_fade() {
    canvas c(128, 128);
    c.set([](vec2 p) {
        // Folds the texture into one quadrant and measures from that quadrant's centre: (0.6, 0.3)
        // becomes (-0.15, 0.05).
        vec2 const q{std::fmod(p.x, 0.5) - 0.25, std::fmod(p.y, 0.5) - 0.25};
        double const d = std::hypot(q.x, q.y) / 0.25;
        // The glow reaches zero at 0.25 from its centre, just where the quadrant ends, so no light
        // spills into the neighbouring quarter.
        double const v = std::pow(std::max(0.0, 1.0 - d), 2.0);
        return grey(v);
    });
    return c;
}

// Birch bark: nearly white, with short dark dashes running around the trunk (u) at random heights
// (v), and a faint grain. Tiles in both directions.
canvas birch_trunk() {
    canvas c(128, 128);
    c.set([](vec2 p) {
        double const grain = 0.9 + 0.08 * periodic_fbm(0xB12Cu, p.x, p.y, 8, 3);
        // The unequal scales stretch the noise sixteen times longer along u than along v, which
        // makes thin streaks around the trunk.
        double const band = periodic_fbm(0xB12Du, p.x * 0.25, p.y * 4.0, 16, 2);
        double const mask = periodic_fbm(0xB12Eu, p.x, p.y * 2.0, 4, 2);
        // The second noise breaks the streaks into short dashes: a spot darkens only where both
        // thresholds are passed.
        double const dash = smoothstep(0.62, 0.7, band) * smoothstep(0.45, 0.55, mask);
        return grey(std::clamp(grain * (1.0 - 0.8 * dash), 0.0, 1.0));
    });
    return c;
}

canvas text_background() {
    canvas c(64, 64);
    shape const core = box({0.5, 0.5}, {0.22, 0.22}, 0.1);
    // The fade begins 0.05 inside the box and ends 0.26 outside it, so the plate has no visible
    // outline; it is at half brightness 0.105 outside.
    c.set([&](vec2 p) { return grey(1.0 - smoothstep(-0.05, 0.26, core(p))); });
    return c;
}

canvas press_glyph() {
    canvas c(128, 128);
    c.fill(circle({0.5, 0.5}, 0.14), white);
    c.fill(stroke(circle({0.5, 0.5}, 0.3), 0.035), white);
    c.fill(stroke(circle({0.5, 0.5}, 0.43), 0.02), grey(0.5));
    return c;
}

// The camera views of the settings: behind the rider (original) or looking ahead along the slope
// (forward), each in a viewfinder.
void viewfinder(canvas& c) {
    double const a = 0.1, b = 0.9, l = 0.16, w = 0.03;
    for (vec2 const corner : {vec2{a, a}, vec2{b, a}, vec2{a, b}, vec2{b, b}}) {
        // The signs point both strokes towards the middle: the corner at (0.9, 0.1) gets -1 and 1,
        // so its strokes end at (0.74, 0.1) and (0.9, 0.26).
        double const sx = corner.x < 0.5 ? 1 : -1, sy = corner.y < 0.5 ? 1 : -1;
        c.fill(segment(corner, {corner.x + sx * l, corner.y}, w), white);
        c.fill(segment(corner, {corner.x, corner.y + sy * l}, w), white);
    }
}

canvas perspective_original() {
    canvas c(128, 128);
    viewfinder(c);
    c.fill(circle({0.5, 0.36}, 0.08), white);
    c.fill(inflate(polygon({{0.4, 0.47}, {0.6, 0.47}, {0.64, 0.7}, {0.36, 0.7}}), 0.02), white);
    c.fill(segment({0.28, 0.76}, {0.72, 0.76}, 0.025), white);
    return c;
}

canvas perspective_forward() {
    canvas c(128, 128);
    viewfinder(c);
    // The slope, narrowing into the distance, goes down first because later fills cover earlier
    // ones; the white arrow has to land on top of it.
    c.fill(polygon({{0.46, 0.34}, {0.54, 0.34}, {0.78, 0.8}, {0.22, 0.8}}), grey(0.55));
    c.fill(segment({0.5, 0.42}, {0.5, 0.74}, 0.02), white);
    c.fill(polygon({{0.5, 0.3}, {0.42, 0.44}, {0.58, 0.44}}), white);
    return c;
}

canvas beeplight_back() {
    canvas c(128, 128);
    c.fill(box({0.5, 0.5}, {0.46, 0.46}, 0.14), grey(0.35));
    c.fill(stroke(box({0.5, 0.5}, {0.46, 0.46}, 0.14), 0.02), white);
    // This radius equals the one at which the lamp of beeplight_front ends, so the two line up
    // when laid over each other; change them together.
    c.fill(circle({0.5, 0.5}, 0.34), grey(0.12));
    c.fill(stroke(circle({0.5, 0.5}, 0.34), 0.02), grey(0.6));
    return c;
}

canvas beeplight_front() {
    canvas c(128, 128);
    c.set([](vec2 p) {
        double const d = std::hypot(p.x - 0.5, p.y - 0.5);
        double const lamp = 1.0 - smoothstep(0.3, 0.34, d);
        // The comparison switches the halo off inside the lamp. Outside, it falls by a factor of e
        // every 0.05, from 0.5 at the rim to about 0.18 at d = 0.39.
        double const glow = 0.5 * std::exp(-std::max(0.0, d - 0.34) / 0.05) * (d > 0.34);
        double const hot = 0.75 + 0.25 * (1.0 - smoothstep(0.0, 0.3, d));
        return grey(std::max(lamp * hot, glow));
    });
    return c;
}

// 4 x 4 frames of 128 x 128, frame k at column k % 4, row k / 4.
canvas atlas(std::function<double(vec2, double)> const& frame) {
    canvas c(512, 512);
    for (int k = 0; k < 16; ++k) {
        canvas f(128, 128);
        // Dividing by 15 rather than 16 makes the last frame land exactly on t = 1. Frame 6, for
        // example, has t = 0.4 and goes to pixel (256, 128).
        double const t = k / 15.0;
        // Each frame has its own canvas, so the painter sees p from 0 to 1 and can't draw into a
        // neighbouring frame. Painters may return more than 1, as sparkle does; the clamp handles
        // it.
        f.set([&](vec2 p) { return grey(std::clamp(frame(p, t), 0.0, 1.0)); });
        c.blit(f, (k % 4) * 128, (k / 4) * 128);
    }
    return c;
}

// A billowing cloud of snow that swells, then thins out: lumps of different sizes around the
// centre, lit from above, with ragged edges.
double snow_cloud(vec2 p, double t, std::uint32_t seed) {
    // The square root makes the cloud swell fast and then slow down: it grows from 0.2 to 0.42 and
    // has covered half of that by t = 0.25.
    double const grow = 0.2 + 0.22 * std::sqrt(t);
    vec2 const centre{0.5, 0.58 - 0.12 * t};
    double density = 0.0;
    for (int i = 0; i < 9; ++i) {
        // Each lump sits about 137.5 degrees on from the one before, which spreads them around the
        // centre without lining up; the seed turns the whole arrangement.
        double const a = i * 2.39996 + seed * 0.37;
        // Lump 0 fills the centre. The others take one of five distances between 0.25 and 0.6 of
        // the cloud's size: lump 1 with seed 0xA0 gets 167 % 5 = 2, so 0.425.
        double const r = (i == 0 ? 0.0 : 0.25 + 0.35 * ((i * 7 + seed) % 5) / 4.0) * grow;
        vec2 const m{centre.x + r * std::cos(a), centre.y + r * std::sin(a) * 0.6};
        double const size = grow * (0.32 + 0.06 * ((i * 3 + seed) % 4));
        double const d = std::hypot(p.x - m.x, p.y - m.y) / size;
        // Taking the maximum merges overlapping lumps without making the overlap denser, and
        // starting from 0 keeps everything outside them empty.
        density = std::max(density, 1.0 - d * d);
    }
    double const detail = periodic_fbm(seed, p.x + t * 0.3, p.y - t * 0.2, 8, 4);
    // Starts at 0.35, is full from frame 2 to frame 7, then drops to zero at t = 1, so the last
    // frame is black and the cloud vanishes without a jump.
    double const fade = std::min(1.0, 0.35 + t * 6.0) * (1.0 - smoothstep(0.5, 1.0, t));
    double const lit = 0.7 + 0.3 * std::clamp(0.5 - (p.y - centre.y) / grow, 0.0, 1.0);
    // Noise multiplies the density, so it frays the thin rim around the thresholds while empty
    // space stays empty.
    return smoothstep(0.05, 0.4, density * (0.5 + detail)) * fade * lit;
}

// Smoke that rises, drifts and spreads as it ages: three puffs up a wavering column.
double smoke(vec2 p, double t, std::uint32_t seed) {
    double value = 0.0;
    for (int i = 0; i < 3; ++i) {
        // The puffs start one after another, 0.15 apart: at t = 0.5 their ages are 0.6, 0.45 and
        // 0.3. One that hasn't started waits at its smallest size.
        double const age = std::clamp(t * 1.2 - i * 0.15, 0.0, 1.0);
        double const r = 0.08 + 0.2 * age;
        vec2 const m{0.5 + 0.08 * std::sin(age * 4 + seed + i), 0.78 - 0.5 * age - i * 0.05};
        double const d = std::hypot(p.x - m.x, (p.y - m.y) * 1.2) / r;
        // An old puff dims to 30%. This is all that thins the smoke out, because the factor on the
        // result only handles the start and stays at 1 from t = 0.14.
        value = std::max(value, std::max(0.0, 1.0 - d * d) * (1.0 - 0.7 * age));
    }
    double const detail = periodic_fbm(seed, p.x, p.y + t * 0.5, 6, 4);
    return smoothstep(0.05, 0.7, value * (0.3 + 1.2 * detail)) * std::min(1.0, 0.3 + t * 5);
}

canvas smoke_colour() {
    canvas c(512, 512);
    // atlas() takes grey painters only, so its loop is repeated here for colour; the frame order,
    // placing and timing must stay the same as there.
    for (int k = 0; k < 16; ++k) {
        canvas f(128, 128);
        double const t = k / 15.0;
        f.set([&](vec2 p) {
            double const v = std::clamp(smoke(p, t, 0x5A0Bu), 0.0, 1.0);
            // The tint cools from warm to grey over the sequence, and the smoke's density scales
            // it up from black.
            return mix(grey(0.0), mix(hex(0xffe2b8), hex(0xb8bcc4), t), v);
        });
        c.blit(f, (k % 4) * 128, (k / 4) * 128);
    }
    return c;
}

// A twinkling four-pointed spark that flares and turns.
double sparkle(vec2 p, double t) {
    double const size = 0.15 + 0.25 * std::sin(t * kPi);
    // The whole sequence makes a quarter turn, which maps a four-pointed star onto itself. Size
    // and brightness also end where they began, so frame 15 matches frame 0 and the animation can
    // loop.
    vec2 const q = rotate(p - vec2{0.5, 0.5}, t * kPi * 0.5);
    double const arms = std::max(std::exp(-std::abs(q.x) / 0.02) * std::max(0.0, 1.0 - std::abs(q.y) / size),
                                 std::exp(-std::abs(q.y) / 0.02) * std::max(0.0, 1.0 - std::abs(q.x) / size));
    double const core = std::exp(-std::hypot(q.x, q.y) / (0.05 + 0.05 * size));
    // Arms and core add up to as much as 2 in the middle at t = 0.5; atlas() clips that to white.
    return (arms + core) * (0.3 + 0.7 * std::sin(t * kPi));
}

// A tiling normal map from a height field of noise, `strength` the slope scale.
canvas normals(int size, std::uint32_t seed, int period, int octaves, double strength) {
    std::vector<double> height(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            height[static_cast<std::size_t>(y) * size + x] = periodic_fbm(seed, double(x) / size, double(y) / size, period, octaves);
    // Neighbours wrap around the borders, which keeps the slopes seamless when tiled. Adding size
    // first matters because % of a negative number is negative in C++: x = -1 becomes size - 1.
    auto h = [&](int x, int y) { return height[static_cast<std::size_t>((y + size) % size) * size + (x + size) % size]; };
    canvas c(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Central difference per texel, so the same noise at a larger size gives gentler
            // slopes unless strength is raised too.
            double const dx = (h(x + 1, y) - h(x - 1, y)) * 0.5 * strength;
            double const dy = (h(x, y + 1) - h(x, y - 1)) * 0.5 * strength;
            double const len = std::sqrt(dx * dx + dy * dy + 1.0);
            // Packs the unit normal from [-1, 1] into [0, 1]. Flat ground gives (0.5, 0.5, 1); a
            // slope of dx = 0.75 has len = 1.25 and gives red 0.2 and blue 0.9.
            c.at(x, y) = {(-dx / len) * 0.5 + 0.5, (-dy / len) * 0.5 + 0.5, (1.0 / len) * 0.5 + 0.5, 1.0};
        }
    return c;
}

// A mountain panorama behind the scene: sky, far and near ridges with snow, a little haze.
canvas backdrop(rgba_t sky_top, rgba_t sky_low, rgba_t far_rock, rgba_t near_rock, std::uint32_t seed) {
    canvas c(512, 256);
    double const w = c.aspect();
    c.set([&](vec2 p) { return mix(sky_top, sky_low, std::pow(p.y, 1.5)); });
    struct ridge_t {
        double base, height;
        int period;
        rgba_t rock;
        double snow;
    };
    // Far ridge first, since the near one is painted over it.
    ridge_t const ridges[] = {{0.62, 0.38, 3, far_rock, 0.55}, {0.8, 0.3, 5, near_rock, 0.7}};
    for (int r = 0; r < 2; ++r) {
        ridge_t const& ridge = ridges[r];
        auto top = [&](double x) {
            double const n = periodic_fbm(seed + r * 101u, x / w, 0.3 + r * 0.2, ridge.period, 5);
            // The crest stays between base and base - height, with y growing downwards: 0.62 to
            // 0.24 for the far ridge, 0.8 to 0.5 for the near one.
            return ridge.base - ridge.height * smoothstep(0.25, 0.8, n);
        };
        // Negative below the crest, which is what fill takes as inside.
        c.fill([&](vec2 p) { return (top(p.x) - p.y) * 0.5; },
               [&](vec2 p) {
                   double const depth = p.y - top(p.x);
                   // A larger snow value lifts the line and so leaves less snow: the far ridge has
                   // it at y = 0.411, the near one at 0.59.
                   double const snowline = ridge.base - ridge.height * ridge.snow;
                   double const snowy = (1.0 - smoothstep(snowline - 0.02, snowline + 0.06, p.y)) *
                                        (0.6 + 0.4 * periodic_noise(seed + 7u, p.x / w, p.y, 40));
                   // A strip 0.01 deep along the crest gets extra snow at any height, which sets
                   // the ridge off from what lies behind it.
                   rgba_t colour = mix(ridge.rock, hex(0xf4f8ff), std::clamp(snowy + (depth < 0.01 ? 0.3 : 0.0), 0.0, 1.0));
                   // Haze: the far ridge takes 35% of the low sky's colour, the near one 10%,
                   // which gives the depth.
                   return mix(colour, sky_low, r == 0 ? 0.35 : 0.1);
               });
    }
    return c;
}

// The sky's cloud map, drawn around the inside of the background sphere: longitude across, polar
// angle down (zenith at the top, the horizon halfway). Grey is cloud cover: banks of cloud low over
// the horizon, thinning towards the zenith, none below the horizon.
canvas sky_clouds() {
    canvas c(512, 256);
    double const w = c.aspect();
    c.set([&](vec2 p) {
        double const u = p.x / w;
        double const polar = p.y;
        double const n = periodic_fbm(0x5C1Du, u, polar, 8, 5);
        // Cover sets in at 0.15, is full from 0.32 to 0.475 and is back to zero at 0.5, the
        // horizon.
        double const band = smoothstep(0.15, 0.32, polar) * (1.0 - smoothstep(0.475, 0.5, polar));
        return grey(smoothstep(0.44, 0.7, n) * band);
    });
    return c;
}

// The logotype: the game's name in its script face, white with a deep blue outline and shadow.
canvas logotype(fonts_t const& f, bool plus) {
    canvas c(1024, 256);
    double const w = c.aspect();
    std::vector<double> const text = f.script.text_mask(c, "Zuvella", {plus ? w * 0.45 : w * 0.5, 0.5}, 0.68, w * 0.8);
    // The radius is in pixels, and 7 of 256 rows is about 0.027 of the height, the amount the
    // cross is inflated by below. Change both, or the canvas height, together to keep the outlines
    // equally thick.
    std::vector<double> const outline = dilate(text, c.width(), c.height(), 7.0);
    // Shadow, outline and text go down in this order, each covering the one before. The shadow is
    // cut from the outline, not the text, so that it shows beyond it.
    c.fill_mask(shifted(outline, c.width(), c.height(), 6, 8), grey(0.0, 0.4));
    c.fill_mask(outline, hex(0x15365c));
    c.fill_mask(text, white);
    if (plus) {
        shape const cross = unite(box({w * 0.9, 0.42}, {0.16, 0.05}, 0.02), box({w * 0.9, 0.42}, {0.05, 0.16}, 0.02));
        c.fill(inflate(cross, 0.027), hex(0x15365c));
        c.fill(cross, hex(0xff8a1f));
    }
    return c;
}

canvas studio_logo(fonts_t const& f) {
    canvas c(256, 128, hex(0x123a5c));
    double const w = c.aspect();
    c.fill(polygon({{w * 0.5 - 0.3, 0.5}, {w * 0.5, 0.12}, {w * 0.5 + 0.3, 0.5}}), hex(0x6d8fb0));
    // The snow cap shares the mountain's peak and stays just inside its flanks: at y = 0.25 the
    // mountain is 0.103 wide to either side, the cap 0.1.
    c.fill(polygon({{w * 0.5, 0.12}, {w * 0.5 + 0.1, 0.25}, {w * 0.5, 0.22}, {w * 0.5 - 0.1, 0.25}}), white);
    c.fill_mask(f.script.text_mask(c, "brenholt", {w * 0.5, 0.72}, 0.3, w * 0.85), white);
    return c;
}

}  // namespace

// Only registers the entries; nothing is painted until an entry's function is called. The logotype
// entries hold f by reference, so the fonts must outlive the list.
void add_surfaces(std::vector<entry_t>& out, fonts_t const& f) {
    auto add = [&](std::string name, std::function<canvas()> paint, bool compressed = true) {
        out.push_back({std::move(name), std::move(paint), compressed});
    };
    add("pressglyph_r", press_glyph);
    add("perspective_original_r", perspective_original);
    add("perspective_forward_r", perspective_forward);
    add("countdown_beeplight_back_r", beeplight_back);
    add("countdown_beeplight_front_r", beeplight_front);
    add("energy_gradient_on_rgba", [] { return energy_gradient({hex(0x2fd16b), hex(0xb6f03c), hex(0xffd23a)}); });
    add("energy_gradient_off_rgba", [] { return energy_gradient({hex(0x4a5260), hex(0x6a7280)}); });
    add("avalanche0_anim16f_r", [] { return atlas([](vec2 p, double t) { return snow_cloud(p, t, 0xA0u); }); });
    add("avalanche4_anim16f_r", [] { return atlas([](vec2 p, double t) { return snow_cloud(p, t, 0xA4u); }); });
    add("avalanche5_anim16f_r", [] { return atlas([](vec2 p, double t) { return snow_cloud(p, t, 0xA5u); }); });
    add("empty_white_r", [] { return flat(4, 1.0); });
    add("empty_black_r", [] { return flat(4, 0.0); });
    add("flowometer_gradient_rgb", [] {
        return horizontal_gradient(256, 8, {hex(0x2a5bd7), hex(0x2ec4e8), hex(0x3ddc5a), hex(0xf5e03a), hex(0xf08a24), hex(0xe3342f)});
    });
    // The loading screen shows the logotype before the textures load, from its PNG.
    add("zuv_logotype_rgba", [&f] { return logotype(f, false); }, false);
    add("zuv_plus_logotype_rgba", [&f] { return logotype(f, true); });
    add("generic_noise_texture_r", [] { return noise(256, 0x6E01u, 8, 5, 1.6); });
    add("glyph_textbkg_r", text_background);
    add("glyph_circle_r", [] {
        canvas c(128, 128);
        c.fill(circle({0.5, 0.5}, 0.48), white);
        return c;
    });
    // A record seen from above: grooved disc, a label with one bright wedge so that a turn shows, and
    // the spindle hole.
    add("vinyl_record_r", [] {
        canvas c(128, 128);
        c.set([](vec2 p) {
            // Scaled so that 1 is the disc's rim. The tests below run from the centre outwards,
            // and the hole has to come before the label, whose range includes it.
            double const r = std::hypot(p.x - 0.5, p.y - 0.5) / 0.48;
            double const edge = 1.0 - smoothstep(0.97, 1.0, r);
            if (r < 0.05)
                return grey(0.0);
            if (r < 0.36) {
                double const a = std::atan2(p.y - 0.5, p.x - 0.5);
                // The bright wedge covers 1.2 radians, about 69 degrees.
                return grey(a > 0.0 && a < 1.2 ? 1.0 : 0.75);
            }
            // About nine rings fit between the label and the rim, swinging between 0.30 and 0.54.
            double const groove = 0.42 + 0.12 * std::sin(r * 90.0);
            return grey(groove * edge);
        });
        return c;
    });
    add("glyph_gradient_circle_r", [] {
        canvas c(128, 128);
        // Without the max, the corners would raise a negative number to the power 1.5, which is
        // not a number.
        c.set([](vec2 p) { return grey(std::pow(std::max(0.0, 1.0 - std::hypot(p.x - 0.5, p.y - 0.5) / 0.5), 1.5)); });
        return c;
    });
    add("glyph_gradient_square_r", [] { return gradient_square([](vec2 p) { return 1.0 - p.y; }); });
    // Variants: a panel fading at every edge; fades towards the right, the left, the top; bands
    // fading towards top and bottom or left and right; a corner-to-corner fade.
    add("glyph_gradient_square_variant0_r", [] {
        return gradient_square([](vec2 p) { return smoothstep(0.0, 0.25, std::min({p.x, p.y, 1 - p.x, 1 - p.y})); });
    });
    add("glyph_gradient_square_variant1_r", [] { return gradient_square([](vec2 p) { return 1.0 - p.x; }); });
    add("glyph_gradient_square_variant2_r", [] { return gradient_square([](vec2 p) { return p.x; }); });
    add("glyph_gradient_square_variant3_r", [] { return gradient_square([](vec2 p) { return p.y; }); });
    add("glyph_gradient_square_variant4_r", [] { return gradient_square([](vec2 p) { return 1.0 - std::abs(p.y - 0.5) * 2; }); });
    add("glyph_gradient_square_variant5_r", [] { return gradient_square([](vec2 p) { return 1.0 - std::abs(p.x - 0.5) * 2; }); });
    // Runs from 1 at (0, 0) to 0 at (1, 1), with the other two corners at 0.5.
    add("glyph_gradient_square_variant6_r", [] { return gradient_square([](vec2 p) { return 1.0 - (p.x + p.y) / 2; }); });
    add("lights_fade_r", lights_fade);
    add("birch_trunk_r", birch_trunk);
    add("minimap_bkg_r", minimap_background);
    add("moving_clouds_r", moving_clouds);
    add("new_particles_texture1_anim16f_r", [] { return atlas(sparkle); });
    add("noisy_normals0_rgb", [] { return normals(256, 0x0A0Au, 16, 3, 10.0); });
    add("newbackdrop_0_rgb", [] { return backdrop(hex(0x4d8fd6), hex(0xcfe4f7), hex(0x7c8fa8), hex(0x56657a), 0xB0u); });
    add("newbackdrop_2_rgb", [] { return backdrop(hex(0x27407a), hex(0xf2b487), hex(0x6c6780), hex(0x463f57), 0xB2u); });
    add("newbackdrop_3_rgb", [] { return backdrop(hex(0x9fb4c8), hex(0xe6ecf2), hex(0xa3adb8), hex(0x7d8894), 0xB3u); });
    add("backdrop2_r", sky_clouds);
    add("smoke_animation0_anim16f_r", [] { return atlas([](vec2 p, double t) { return smoke(p, t, 0x5A0Au); }); });
    add("smoke_animation1_anim16f_rgb", smoke_colour);
    add("white_square_r", [] { return flat(16, 1.0); });
    add("skimarks_unloaded_r", [] { return flat(4, 0.0); });
    add("brenholt_logo_small_rgb", [&f] { return studio_logo(f); });
}

}  // namespace gt
