// The language and country flags of the settings page, as simple flags at 3:2 (opaque RGBA).

#include <cmath>

#include "catalogue.h"
#include "lettering.h"

namespace gt {
namespace {

constexpr int kHeight = 128;
// Must agree with the 3 / 2 in field(), where 128 rows give 192 columns, or the shapes placed by
// kW would miss the right edge.
constexpr double kW = 1.5;  // width in units

rgba_t const kRed = hex(0xd52b1e);
rgba_t const kWhite = hex(0xffffff);

// The flags start from an opaque colour, and painting over an opaque pixel leaves its alpha at 1,
// so they stay opaque throughout.
canvas field(rgba_t colour) { return canvas(kHeight * 3 / 2, kHeight, colour); }

// `bands` must not be empty, and `weights` is either empty, for equal bands, or holds a value for
// each band. Weights are relative: {1, 2, 1} totals 4 and gives heights of 0.25, 0.5 and 0.25.
canvas horizontal(std::vector<rgba_t> const& bands, std::vector<double> const& weights = {}) {
    canvas c = field(bands[0]);
    double total = 0;
    for (std::size_t i = 0; i < bands.size(); ++i) total += weights.empty() ? 1.0 : weights[i];
    double y = 0;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        double const h = (weights.empty() ? 1.0 : weights[i]) / total;
        // The half width is the whole flag width, so the box runs past both sides and only its top
        // and bottom edges show.
        c.fill(box({kW / 2, y + h / 2}, {kW, h / 2}), bands[i]);
        y += h;
    }
    return c;
}

canvas vertical(std::vector<rgba_t> const& bands) {
    canvas c = field(bands[0]);
    double const w = kW / bands.size();
    // Equal columns; a half height of 1.0 pushes the top and bottom edges outside the canvas.
    for (std::size_t i = 0; i < bands.size(); ++i) c.fill(box({w * (i + 0.5), 0.5}, {w / 2, 1.0}), bands[i]);
    return c;
}

// A cross whose upright stands at `x` (a Nordic cross sits towards the hoist).
void cross(canvas& c, double x, double half_width, rgba_t colour) {
    // Both bars overshoot the canvas, so their ends never show. `half_width` is half the bar's
    // thickness: 0.1 makes a bar a fifth of the height.
    c.fill(box({kW / 2, 0.5}, {kW, half_width}), colour);
    c.fill(box({x, 0.5}, {half_width, 1.0}), colour);
}

void saltire(canvas& c, double half_width, rgba_t colour) {
    // The lines run from corner to corner, which puts the middle of each round cap on a corner of
    // the canvas.
    c.fill(segment({0, 0}, {kW, 1}, half_width), colour);
    c.fill(segment({0, 1}, {kW, 0}, half_width), colour);
}

canvas scotland() {
    canvas c = field(hex(0x005eb8));
    saltire(c, 0.1, kWhite);
    return c;
}

canvas canada() {
    // Four equal columns with two white ones in the middle make a 1 : 2 : 1 split.
    canvas c = vertical({kRed, kWhite, kWhite, kRed});
    c.fill(box({kW / 2, 0.5}, {kW / 4, 0.5}), kWhite);
    // A maple leaf: a star of eleven points over a short stem.
    c.fill(star({kW / 2, 0.47}, 0.3, 0.15, 11, 0.0), kRed);
    c.fill(box({kW / 2, 0.8}, {0.02, 0.1}), kRed);
    return c;
}

canvas usa() {
    canvas c = field(kWhite);
    // Even indices only: seven red stripes of 1/13 each on the white field, starting and ending
    // with red.
    for (int i = 0; i < 13; i += 2) c.fill(box({kW / 2, (i + 0.5) / 13}, {kW, 0.5 / 13}), hex(0xb22234));
    // Reaches from the top left corner to x = 0.6 and y = 7/13, so its lower edge falls exactly on
    // a stripe boundary. The star grid below ends at (0.53, 0.445), inside it.
    c.fill(box({0.3, 7.0 / 26}, {0.3, 7.0 / 26}), hex(0x3c3b6e));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) c.fill(star({0.07 + x * 0.115, 0.07 + y * 0.125}, 0.035, 0.015), kWhite);
    return c;
}

canvas england() {
    canvas c = field(kWhite);
    cross(c, kW / 2, 0.1, hex(0xce1124));
    return c;
}

canvas portugal() {
    canvas c = field(hex(0xff0000));
    c.fill(box({0.3, 0.5}, {0.3, 0.5}), hex(0x006600));
    // The ring is centred on the colour boundary at x = 0.6 and spans radii 0.15 to 0.25.
    c.fill(stroke(circle({0.6, 0.5}, 0.2), 0.05), hex(0xffe000));
    c.fill(box({0.6, 0.5}, {0.1, 0.12}, 0.05), kWhite);
    // Outlines the same box after its white fill, so the line straddles the edge and covers the
    // white rim.
    c.fill(stroke(box({0.6, 0.5}, {0.1, 0.12}, 0.05), 0.015), hex(0xff0000));
    return c;
}

canvas switzerland() {
    canvas c = field(hex(0xda291c));
    // One united shape, so the overlap of the arms is painted once.
    c.fill(unite(box({kW / 2, 0.5}, {0.3, 0.1}), box({kW / 2, 0.5}, {0.1, 0.3})), kWhite);
    return c;
}

canvas norway() {
    canvas c = field(hex(0xba0c2f));
    // The wide white cross must come first: the narrower blue one then leaves a white border of
    // 0.0625 on each side.
    cross(c, 0.55, 0.125, kWhite);
    cross(c, 0.55, 0.0625, hex(0x00205b));
    return c;
}

canvas greenland() {
    canvas c = horizontal({kWhite, hex(0xd00c33)});
    vec2 const m{0.55, 0.5};
    // The box is slightly wider than the disc, so it only cuts along y = 0.5. Each half takes the
    // colour of the opposite band.
    c.fill(intersect(circle(m, 0.3), box({0.55, 0.25}, {0.31, 0.25})), hex(0xd00c33));
    c.fill(intersect(circle(m, 0.3), box({0.55, 0.75}, {0.31, 0.25})), kWhite);
    return c;
}

// The studio's flag: a snowy peak on deep blue, with its name.
canvas brenholt(fonts_t const& f) {
    canvas c = field(hex(0x123a5c));
    c.fill(polygon({{0.2, 0.8}, {0.75, 0.18}, {1.3, 0.8}}), hex(0x6d8fb0));
    // The cap shares the summit with the mountain, and its outer corners lie on the slopes, so it
    // must be painted after it.
    c.fill(polygon({{0.75, 0.18}, {0.93, 0.38}, {0.82, 0.34}, {0.72, 0.42}, {0.6, 0.35}}), kWhite);
    // The mask is made for this same canvas because fill_mask reads it pixel by pixel.
    c.fill_mask(f.script.text_mask(c, "brenholt", {kW / 2, 0.86}, 0.16, 1.1), kWhite);
    return c;
}

}  // namespace

void add_flags(std::vector<entry_t>& out, fonts_t const& f) {
    // Only the painter is stored here; the canvas is made when the entry's `paint` is called.
    // `compressed` keeps its default of true.
    auto add = [&](std::string name, std::function<canvas()> paint) { out.push_back({std::move(name), std::move(paint)}); };
    // Austria: red, white, red.
    add("flag_aus", [] { return horizontal({hex(0xc8102e), kWhite, hex(0xc8102e)}); });
    add("flag_scotland", scotland);
    add("flag_ca", canada);
    add("flag_usa", usa);
    add("flag_de", [] { return horizontal({hex(0x000000), hex(0xdd0000), hex(0xffce00)}); });
    add("flag_en", england);
    add("flag_es", [] { return horizontal({hex(0xaa151b), hex(0xf1bf00), hex(0xaa151b)}, {1, 2, 1}); });
    add("flag_fin", [] {
        canvas c = field(kWhite);
        cross(c, 0.55, 0.1, hex(0x002f6c));
        return c;
    });
    add("flag_fr", [] { return vertical({hex(0x0055a4), kWhite, hex(0xef4135)}); });
    add("flag_it", [] { return vertical({hex(0x009246), kWhite, hex(0xce2b37)}); });
    add("flag_pt", portugal);
    add("flag_ru", [] { return horizontal({kWhite, hex(0x0039a6), hex(0xd52b1e)}); });
    add("flag_sui", switzerland);
    add("flag_sv", [] {
        canvas c = field(hex(0x006aa7));
        cross(c, 0.55, 0.1, hex(0xfecc00));
        return c;
    });
    add("flag_nw", norway);
    add("flag_greenland", greenland);
    // The fonts are captured by reference, so they must outlive the entry, not just this call.
    add("flag_brenholt", [&f] { return brenholt(f); });
}

}  // namespace gt
