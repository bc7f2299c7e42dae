/*
 * Turns the text description of a mountain into the desc_t that Build consumes. Each line is a key
 * followed by its values, which a line_reader hands out in order, so the order of the reads in a
 * branch is the format of that line. Keys with a single value overwrite what was there, while
 * features such as sections, peaks or items are appended and may be repeated. Keys not handled
 * here are offered to the play list parser before they count as unknown. Sub-type names are
 * checked while the line is at hand, and the name, world and cell once all lines are read.
 */
#include <sstream>
#include <stdexcept>

#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/scene_header.h"
#include "mountain/line_reader.h"
#include "mountain/mountain.h"

namespace mountain {

desc_t ParseDesc(std::string const& text, std::string const& file) {
    desc_t d;
    std::istringstream lines(text);
    std::string line;
    // Counts blank and comment lines too, so the number in a message is the line's place in the
    // file.
    for (int number = 1; std::getline(lines, line); ++number) {
        // The carriage return counts as blank, so an empty line in a file with Windows line ends
        // is skipped as well.
        std::size_t const first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        line_reader r(line, file + ":" + std::to_string(number));
        std::string const key = r.word();
        if (key == "name") {
            d.name = r.word();
            // MakeParts later builds the names of the part files from this name, so anything that
            // could lead to another folder is refused here.
            if (!game::IsSceneNameSafe(d.name))
                r.fail("the scene name must not hold '/', '\\' or \"..\"");
        } else if (key == "seed") {
            d.seed = static_cast<std::uint64_t>(r.number());
        } else if (key == "world") {
            d.world = r.point();
        } else if (key == "cell") {
            d.cell = r.number();
        } else if (key == "sun") {
            d.sun = r.point();
        } else if (key == "summit_height") {
            d.summit_height = r.number();
        } else if (key == "section") {
            // from_y is the upper border and to_y the lower one: section_slope looks for y between
            // them, and a section written the other way round matches nothing but a border shared
            // by both. The slope is the fall per metre.
            section_t s;
            s.from_y = r.number();
            s.to_y = r.number();
            s.slope = r.number();
            d.sections.push_back(s);
        } else if (key == "corridor") {
            d.corridor.centre_x = r.number();
            d.corridor.swing = r.number();
            d.corridor.wavelength = r.number();
            d.corridor.half_width = r.number();
            d.corridor.wall_height = r.number();
            d.corridor.wall_run = r.number();
        } else if (key == "peak") {
            peak_t p;
            p.at = r.point();
            p.height = r.number();
            p.radius = r.number();
            d.peaks.push_back(p);
        } else if (key == "ridge") {
            ridge_t g;
            g.top = r.point();
            g.bottom = r.point();
            g.height = r.number();
            g.half_width = r.number();
            d.ridges.push_back(g);
        } else if (key == "bowl") {
            bowl_t b;
            b.at = r.point();
            b.radius = r.number();
            b.depth = r.number();
            d.bowls.push_back(b);
        } else if (key == "rolls") {
            rolls_t s;
            s.from_y = r.number();
            s.to_y = r.number();
            s.amplitude = r.number();
            s.wavelength = r.number();
            d.rolls.push_back(s);
        } else if (key == "jump") {
            jump_t j;
            j.lip_y = r.number();
            j.lip_height = r.number();
            j.ramp_length = r.number();
            j.width = r.number();
            d.jumps.push_back(j);
        } else if (key == "lake") {
            lake_t l;
            l.at = r.point();
            l.radius = r.number();
            l.depth = r.number();
            d.lakes.push_back(l);
        } else if (key == "frozen_lake") {
            // A frozen lake has no depth on its line and keeps the default of lake_t. The flag
            // makes Build paint it with ice instead of water.
            lake_t l;
            l.at = r.point();
            l.radius = r.number();
            l.frozen = true;
            d.lakes.push_back(l);
        } else if (key == "material") {
            // The line names a ground type and gives the index stored for it in the material grid,
            // so Build needs no fixed numbers.
            std::string const which = r.word();
            auto const index = static_cast<unsigned char>(r.number());
            if (which == "snow")
                d.materials.snow = index;
            else if (which == "powder")
                d.materials.powder = index;
            else if (which == "piste")
                d.materials.piste = index;
            else if (which == "ice")
                d.materials.ice = index;
            else if (which == "water")
                d.materials.water = index;
            else if (which == "grass")
                d.materials.grass = index;
            else
                r.fail("unknown material " + which);
        } else if (key == "piste_half_width") {
            d.piste_half_width = r.number();
        } else if (key == "powder_from") {
            d.powder_from = r.number();
        } else if (key == "ice") {
            // The second point holds the radii along x and y, not a position; in_ellipse divides
            // by them.
            ice_t i;
            i.at = r.point();
            i.radius = r.point();
            d.ice.push_back(i);
        } else if (key == "forest") {
            // The words after the two numbers are the tree sub-types. With none, place_trees
            // leaves the map without a forest.
            d.forest.count = static_cast<std::int32_t>(r.number());
            d.forest.tree_line = r.number();
            std::istringstream kinds(r.rest());
            for (std::string one; kinds >> one;) {
                if (!game::FindEntityTypeByName(one))
                    r.fail("unknown sub-type " + one);
                d.forest.kinds.push_back(one);
            }
        } else if (key == "item") {
            item_desc_t i;
            i.subtype = r.word();
            // make_item dereferences the lookup's result, so an unknown name has to be caught
            // here.
            if (!game::FindEntityTypeByName(i.subtype))
                r.fail("unknown sub-type " + i.subtype);
            i.at = r.point();
            i.rot_z_degrees = r.number();
            // The text comes last because it takes the rest of the line, spaces included. The
            // angle stays in degrees until Build converts it.
            i.text = r.rest();
            d.items.push_back(i);
        } else if (key == "net") {
            net_line_desc_t n;
            n.subtype = r.word();
            auto const sub = game::FindEntityTypeByName(n.subtype);
            if (!sub || game::GetBaseTypeOfEntityType(*sub) != game::EGameItemBaseType::Net)
                r.fail("not a net sub-type: " + n.subtype);
            n.scale = r.number();
            n.spacing = r.number();
            // Written as a negated comparison so that a NaN fails too. Build divides the length of
            // the line by the spacing.
            if (!(n.scale > 0.0f) || !(n.spacing > 0.0f))
                r.fail("net scale and spacing must be positive");
            n.from = r.point();
            n.to = r.point();
            n.text = r.rest();
            d.nets.push_back(n);
        } else if (ParsePlayListLine(key, r.rest(), file + ":" + std::to_string(number), d.play)) {
        } else {
            // Reached only when ParsePlayListLine has returned false; a key it accepts ends in the
            // empty branch above.
            r.fail("unknown key " + key);
        }
    }
    // Checked after the loop because the keys may come in any order. Other keys that are absent
    // leave their fields as desc_t sets them.
    if (d.name.empty())
        throw std::runtime_error(file + ": no name");
    // Build divides by the cell to size its grids, and HeightAt divides by the extent of the
    // world. The negated form rejects NaN as well.
    if (!(d.cell > 0.0f) || !(d.world.x > 0.0f) || !(d.world.y > 0.0f))
        throw std::runtime_error(file + ": world and cell must be positive");
    return d;
}

}  // namespace mountain
