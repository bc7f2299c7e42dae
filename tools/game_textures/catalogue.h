#pragma once
// The interface textures the game loads at start, each painted by a function of its own. The
// painting files add their entries; the baker runs them in catalogue order.

#include <functional>
#include <string>
#include <vector>

#include "canvas.h"

namespace gt {

class font_face;

// The game's faces the lettering uses (the same font files its bitmap fonts are baked from).
struct fonts_t {
    font_face const& script;   // "lobster": the logotype
    font_face const& caps;     // "staatliches": condensed capitals, figures
    font_face const& display;  // "contrailone": slanted display sans
};

struct entry_t {
    std::string name;              // first name; its suffix gives the channels
    std::function<canvas()> paint;
    // Written as an ".etc2" container of its mip levels instead of a PNG: the game then uploads the
    // levels as they are, with no PNG decode and no mipmap generation (on a software GL, five times
    // faster for these textures; benchmarks/texture_load_bench.cpp).
    bool compressed = true;
};

void add_icons(std::vector<entry_t>& out, fonts_t const& fonts);        // icons.cpp: "icon_*", glyphs, logos
void add_map_icons(std::vector<entry_t>& out, fonts_t const& fonts);    // map_icons.cpp: the piste map's icons
void add_flags(std::vector<entry_t>& out, fonts_t const& fonts);        // flags.cpp
void add_surfaces(std::vector<entry_t>& out, fonts_t const& fonts);     // surfaces.cpp: gradients, noise, atlases, ...
void add_help_pictures(std::vector<entry_t>& out, fonts_t const& fonts);  // help_pictures.cpp: the help pages

// Shapes the painting files share.
shape ellipse(vec2 centre, double rx, double ry);
shape inflate(shape s, double by);  // grown outward by `by` (rounds corners)

}  // namespace gt
