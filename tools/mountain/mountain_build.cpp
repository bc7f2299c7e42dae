// The terrain, ground materials and items of a demo mountain, from its description. Each feature is
// a small function of the world position that adds to (or carves from) the height of the fall line.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game_src/scene/entity_subtypes.h"
#include "math_src/grid_sample.h"
#include "mountain/mountain.h"

namespace mountain {
namespace {

using V2 = math::Vec2<float>;

float smoothstep01(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// splitmix64: a small deterministic generator, so the same seed places the same trees everywhere.
class rng_t {
public:
    explicit rng_t(std::uint64_t seed) : state_(seed) {}
    // Advances the state by a fixed step and scrambles a copy of it, so the sequence depends on
    // the seed alone. unit() keeps the top 24 bits of the result: a float holds them exactly, so
    // dividing by 2^24 cannot round up to 1.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // In [0, 1).
    float unit() { return static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24); }

private:
    std::uint64_t state_;
};

// The argument of the sine is y / wavelength in radians, so one full swing takes 2 * pi *
// wavelength metres: about 628 m for a wavelength of 100. In rolls() a wavelength is the full
// period instead.
float corridor_centre(corridor_t const& c, float y) {
    return c.centre_x + c.swing * std::sin(y / c.wavelength);
}

// Slope of the section holding y (the last section wins at a shared border).
float section_slope(desc_t const& d, float y) {
    // A y that no section covers keeps slope 0, so a gap between sections becomes level ground.
    float slope = 0.0f;
    for (section_t const& s : d.sections) {
        if (y <= s.from_y && y >= s.to_y)
            slope = s.slope;
    }
    return slope;
}

// Height of the fall line per grid row: slopes averaged over 50 m so sections blend, then summed
// down from the summit.
std::vector<float> fall_line(desc_t const& d, std::int32_t rows) {
    constexpr float kBlend = 25.0f;  // metres either side
    std::vector<float> slope(static_cast<std::size_t>(rows));
    for (std::int32_t j = 0; j < rows; ++j) {
        float const y = static_cast<float>(j) * d.cell;
        float sum = 0.0f;
        int n = 0;
        // At y = 100 this takes 51 samples, from 75 to 125. The clamp repeats the slope at the
        // world's edge for samples beyond it, so the first and last rows are not flattened by the
        // zero slope that section_slope gives outside the sections.
        for (float t = y - kBlend; t <= y + kBlend; t += 1.0f, ++n)
            sum += section_slope(d, std::clamp(t, 0.0f, d.world.y));
        slope[static_cast<std::size_t>(j)] = sum / static_cast<float>(n);
    }
    std::vector<float> base(static_cast<std::size_t>(rows));
    base.back() = d.summit_height;
    // The last row is the summit and y falls towards row 0, so the sum runs backwards. Each step
    // drops by the mean slope of its two rows times the cell: slopes 0.4 and 0.2 with a cell of 2
    // m lower the ground by 0.6 m.
    for (std::int32_t j = rows - 2; j >= 0; --j) {
        float const mean =
            0.5f * (slope[static_cast<std::size_t>(j)] + slope[static_cast<std::size_t>(j + 1)]);
        base[static_cast<std::size_t>(j)] = base[static_cast<std::size_t>(j + 1)] - mean * d.cell;
    }
    return base;
}

// Zero inside the corridor, then a smooth rise to wall_height over wall_run, then a steady 8 %
// climb so that the land outside is not a plateau. With half_width 40, wall_run 20 and wall_height
// 10, a point 50 m from the centre gets 5 m and one at 110 m gets 10 + 0.08 * 50 = 14 m.
float walls(corridor_t const& c, V2 p) {
    float const dx = std::fabs(p.x - corridor_centre(c, p.y));
    float const beyond = std::max(0.0f, dx - c.half_width - c.wall_run);
    return c.wall_height * smoothstep01((dx - c.half_width) / c.wall_run) + 0.08f * beyond;
}

// A Gaussian bump: radius is the distance at which the height has fallen to 1/e (about 37 %), not
// where the peak ends. With height 50 and radius 100, a point 200 m away still gains about 0.9 m.
float peak(peak_t const& k, V2 p) {
    float const r = math::length(p - k.at) / k.radius;
    return k.height * std::exp(-r * r);
}

// The distance is taken to the nearest point of the line from top to bottom. Clamping t rounds off
// the upper end, and the last quarter fades to nothing so that the ridge sinks into the slope: at
// t = 0.875 half the height is left.
float ridge(ridge_t const& g, V2 p) {
    V2 const axis = g.bottom - g.top;
    float const t = std::clamp(math::dot(p - g.top, axis) / math::dot(axis, axis), 0.0f, 1.0f);
    float const d = math::length(p - (g.top + axis * t)) / g.half_width;
    float const fade = 1.0f - smoothstep01((t - 0.75f) / 0.25f);
    return g.height * std::exp(-d * d) * fade;
}

float bowl(bowl_t const& b, V2 p) {
    float const r = math::length(p - b.at) / b.radius;
    // This return is needed as well as cheap: beyond the rim k turns negative and its square would
    // grow again, digging a second hollow. At the rim both depth and slope are zero, so the edge
    // is smooth. At half the radius the depth is 0.75 * 0.75 = 56 % of the full one.
    if (r >= 1.0f)
        return 0.0f;
    float const k = 1.0f - r * r;
    return -b.depth * k * k;
}

float rolls(rolls_t const& s, V2 p) {
    if (p.y > s.from_y || p.y < s.to_y)
        return 0.0f;
    // Half a sine over the band, 0 at both borders and 1 in the middle, so the waves grow and die
    // away without a step at from_y or to_y.
    float const window = std::sin(std::numbers::pi_v<float> * (p.y - s.to_y) / (s.from_y - s.to_y));
    return s.amplitude * window * std::sin(2.0f * std::numbers::pi_v<float> * p.y / s.wavelength);
}

// A kicker across the fall line: coming down (decreasing y) the ramp rises over ramp_length to the
// lip, then the ground falls away within 4 m to the landing.
float jump(jump_t const& j, corridor_t const& c, V2 p) {
    // The centre is taken at the lip, not at p.y, so the ramp stays straight even where the
    // corridor swings. A jump 10 m wide has full height up to 5 m from the centre and none from 8
    // m on.
    float const across = std::fabs(p.x - corridor_centre(c, j.lip_y));
    float const side = 1.0f - smoothstep01((across - j.width / 2.0f) / 3.0f);
    if (side <= 0.0f)
        return 0.0f;
    float const along = p.y - j.lip_y;
    // The profile is 1 at the lip and 0 at the foot of the ramp and at the landing. Halfway up the
    // ramp it is 0.5^1.6 = 0.33, and 2 m past the lip it is 0.25. The range tests also keep the
    // base of pow from going negative.
    float profile = 0.0f;
    if (along >= 0.0f && along <= j.ramp_length)
        profile = std::pow(1.0f - along / j.ramp_length, 1.6f);
    else if (along < 0.0f && along > -4.0f)
        profile = ((along + 4.0f) / 4.0f) * ((along + 4.0f) / 4.0f);
    return j.lip_height * profile * side;
}

bool in_ellipse(ice_t const& e, V2 p) {
    V2 const d{(p.x - e.at.x) / e.radius.x, (p.y - e.at.y) / e.radius.y};
    return math::length_sq(d) < 1.0f;
}

// Rise over run from central differences across 4 m, so 1.0 means 45 degrees. It reads m.heights,
// which Build must have filled first.
float slope_at(model_t const& m, V2 p) {
    float const e = 2.0f;
    float const gx = (HeightAt(m, {p.x + e, p.y}) - HeightAt(m, {p.x - e, p.y})) / (2.0f * e);
    float const gy = (HeightAt(m, {p.x, p.y + e}) - HeightAt(m, {p.x, p.y - e})) / (2.0f * e);
    return std::sqrt(gx * gx + gy * gy);
}

// The sub-type must be a known name, since the lookup's result is dereferenced at once; ParseDesc
// checks the names of items, nets and forest kinds. The height comes from the finished terrain, so
// this can run only after Build has stored m.heights.
game::GameItem make_item(model_t const& m, std::string const& subtype, V2 at, float rot_z,
                         std::string const& text) {
    game::GameItem item;
    item.subtype_ = *game::FindEntityTypeByName(subtype);
    item.pos_ = {at.x, at.y, HeightAt(m, at)};
    item.rot_z_ = rot_z;
    item.text_ = text;
    return item;
}

// Distance from p to the segment from a to b.
float distance_to_segment(V2 p, V2 a, V2 b) {
    V2 const ab = b - a;
    float const len_sq = math::length_sq(ab);
    // A segment of zero length gives t = 0, so the result is the distance to a instead of a
    // division by zero.
    float const t = len_sq > 0.0f ? std::clamp(math::dot(p - a, ab) / len_sq, 0.0f, 1.0f) : 0.0f;
    return math::length(p - (a + ab * t));
}

// True when p lies within `clearance` of a lift's line, from its bottom station to its top.
bool near_lift_line(play_lists_t const& play, V2 p, float clearance) {
    // Writing k + 1 < size, not k < size - 1, matters for a lift without poles: the unsigned
    // subtraction would wrap round.
    for (lift_desc_t const& lift : play.lifts)
        for (std::size_t k = 0; k + 1 < lift.poles.size(); ++k)
            if (distance_to_segment(p, lift.poles[k], lift.poles[k + 1]) < clearance)
                return true;
    return false;
}

// Draws random spots and rejects the unsuitable ones until enough trees stand. The limit of 30
// attempts per wanted tree ends the loop when the map has too little room, so fewer than count
// trees may be placed.
void place_trees(desc_t const& d, model_t& m) {
    if (d.forest.kinds.empty())
        return;
    rng_t rng(d.seed);
    // Starts with the items already in the model, so trees keep 4 m from them as well as from each
    // other.
    std::vector<V2> taken;
    for (game::GameItem const& item : m.items)
        taken.push_back({item.pos_.x, item.pos_.y});
    std::int32_t placed = 0;
    for (std::int32_t attempt = 0; placed < d.forest.count && attempt < d.forest.count * 30; ++attempt) {
        // All six random numbers of an attempt are drawn before the first test. A rejected spot
        // thus uses up as many as an accepted one, and changing a rule does not shift the
        // positions tried later.
        V2 const p{rng.unit() * d.world.x, rng.unit() * d.world.y};
        float const keep = rng.unit();
        float const kind = rng.unit();
        float const scale = 0.8f + 0.5f * rng.unit();
        float const rot = rng.unit() * 2.0f * std::numbers::pi_v<float>;

        float const dx = std::fabs(p.x - corridor_centre(d.corridor, p.y));
        if (dx < d.piste_half_width + 14.0f)
            continue;
        // Thins the forest towards the tree line. At the line or above it the chance is 0, 80 m
        // below it is one half, and from 160 m below it is 1, which keep cannot reach.
        if (keep >= smoothstep01((d.forest.tree_line - p.y) / 160.0f))
            continue;
        bool blocked = false;
        for (lake_t const& l : d.lakes)
            blocked = blocked || math::length(p - l.at) < l.radius + 10.0f;
        for (bowl_t const& b : d.bowls)
            blocked = blocked || math::length(p - b.at) < 0.6f * b.radius;
        for (ice_t const& e : d.ice)
            blocked = blocked || in_ellipse(e, p);
        for (V2 const& q : taken)
            blocked = blocked || math::length_sq(p - q) < 4.0f * 4.0f;
        // A lift's line is cleared through the forest, as on every real mountain.
        blocked = blocked || near_lift_line(d.play, p, 15.0f);
        // The slope test comes last because it samples the terrain four times; blocked spots skip
        // it. A slope of 0.9 is about 42 degrees.
        if (blocked || slope_at(m, p) > 0.9f)
            continue;
        // Turns a number in [0, 1) into an index: with 3 kinds, 0.7 gives 2.1 and so kind 2. The
        // min bounds the index to the list.
        std::string const& name = d.forest.kinds[std::min(
            d.forest.kinds.size() - 1, static_cast<std::size_t>(kind * d.forest.kinds.size()))];
        game::GameItem tree = make_item(m, name, p, rot, "");
        tree.scale_ = {scale, scale, scale};
        m.items.push_back(tree);
        taken.push_back(p);
        ++placed;
    }
}

}  // namespace

// The outer samples lie on the world's edges, so n samples span n - 1 cells. With 101 columns over
// 200 m, x = 50 is grid column 25.
float HeightAt(model_t const& m, math::Vec2<float> pos) {
    math::marray_size_t const n = m.heights.size();
    float const gx =
        (pos.x - m.world_min.x) * static_cast<float>(n.width - 1) / (m.world_max.x - m.world_min.x);
    float const gy =
        (pos.y - m.world_min.y) * static_cast<float>(n.height - 1) / (m.world_max.y - m.world_min.y);
    return math::grid_sample_bilinear(m.heights, gx, gy);
}

// The order of the steps matters. Terrain and materials come first because items take their height
// from them, the described items come before the trees that must avoid them, and the play lists'
// items are appended last.
model_t Build(desc_t const& d) {
    model_t m;
    m.name = d.name;
    m.world_min = {0.0f, 0.0f};
    m.world_max = d.world;
    m.sun_direction = d.sun;
    m.piste_material = d.materials.piste;
    m.water_material = d.materials.water;
    // One more sample than cells, so both edges of the world have one: 1000 m with a cell of 2 m
    // gives 501.
    std::int32_t const nx = static_cast<std::int32_t>(std::lround(d.world.x / d.cell)) + 1;
    std::int32_t const ny = static_cast<std::int32_t>(std::lround(d.world.y / d.cell)) + 1;
    std::vector<float> const base = fall_line(d, ny);

    // Levels of the lakes before they are carved: the fall line's height at their centres.
    std::vector<float> lake_levels;
    // One level per lake, in the order of d.lakes, because the carving below looks it up by the
    // same index. The clamp keeps the row valid for a lake centred outside the world.
    for (lake_t const& l : d.lakes)
        lake_levels.push_back(base[static_cast<std::size_t>(std::clamp<std::int32_t>(
                                  static_cast<std::int32_t>(std::lround(l.at.y / d.cell)), 0, ny - 1))] +
                              walls(d.corridor, l.at));

    std::vector<float> heights(static_cast<std::size_t>(nx) * ny);
    std::vector<unsigned char> materials(heights.size(), d.materials.snow);
    for (std::int32_t j = 0; j < ny; ++j) {
        for (std::int32_t i = 0; i < nx; ++i) {
            V2 const p{static_cast<float>(i) * d.cell, static_cast<float>(j) * d.cell};
            float h = base[static_cast<std::size_t>(j)] + walls(d.corridor, p);
            for (peak_t const& k : d.peaks)
                h += peak(k, p);
            for (ridge_t const& g : d.ridges)
                h += ridge(g, p);
            for (bowl_t const& b : d.bowls)
                h += bowl(b, p);
            for (rolls_t const& s : d.rolls)
                h += rolls(s, p);
            for (jump_t const& jp : d.jumps)
                h += jump(jp, d.corridor, p);

            // Later rules override earlier ones: piste or powder by distance from the centre, then
            // ice patches, then lakes. Between piste_half_width and powder_from the ground stays
            // snow.
            float const dx = std::fabs(p.x - corridor_centre(d.corridor, p.y));
            unsigned char material = d.materials.snow;
            if (dx < d.piste_half_width)
                material = d.materials.piste;
            else if (dx > d.powder_from)
                material = d.materials.powder;
            for (ice_t const& e : d.ice) {
                if (in_ellipse(e, p))
                    material = d.materials.ice;
            }
            // Lakes come after the additive features because they replace the height instead of
            // adding to it. The bed and the bank both equal the level at the shore, so there is no
            // step there; halfway along the bank the ground is midway between the level and its
            // former height.
            for (std::size_t k = 0; k < d.lakes.size(); ++k) {
                lake_t const& l = d.lakes[k];
                float const r = math::length(p - l.at);
                float const shore = l.radius - kLakeShoreInset;
                float const level = lake_levels[k];
                if (r <= shore)
                    h = level - l.depth * smoothstep01((shore - r) / kLakeBedRun);
                else if (r < shore + kLakeBankRun)
                    h = level + (h - level) * smoothstep01((r - shore) / kLakeBankRun);
                if (r < shore)
                    material = l.frozen ? d.materials.ice : d.materials.water;
            }
            // Row by row with x running fastest, the order in which the two grids are built from
            // these vectors.
            std::size_t const at = static_cast<std::size_t>(j) * nx + i;
            heights[at] = h;
            materials[at] = material;
        }
    }
    m.heights = math::marray<float>({nx, ny}, std::move(heights));
    m.materials = math::marray<unsigned char>({nx, ny}, std::move(materials));

    for (item_desc_t const& i : d.items)
        m.items.push_back(
            make_item(m, i.subtype, i.at, i.rot_z_degrees * std::numbers::pi_v<float> / 180.0f, i.text));

    for (net_line_desc_t const& n : d.nets) {
        float const length = math::length(n.to - n.from);
        // The spacing is rounded to a whole number of gaps so that items stand on both ends. A 25
        // m line with spacing 10 gives 3 gaps, hence 4 items 8.33 m apart. At least one gap is
        // kept, which also avoids dividing by zero below.
        int const gaps = std::max(1, static_cast<int>(std::lround(length / n.spacing)));
        for (int k = 0; k <= gaps; ++k) {
            game::GameItem item = make_item(m, n.subtype, math::lerp(n.from, n.to, static_cast<float>(k) / gaps), 0.0f,
                                            n.text);
            item.scale_ = {n.scale, n.scale, n.scale};
            m.items.push_back(std::move(item));
        }
    }

    // Grass around the houses of the valley.
    for (game::GameItem const& item : m.items) {
        if (game::GetBaseTypeOfEntityType(item.subtype_) != game::EGameItemBaseType::House ||
            item.pos_.y > 300.0f)
            continue;
        for (std::int32_t j = 0; j < ny; ++j) {
            for (std::int32_t i = 0; i < nx; ++i) {
                V2 const p{static_cast<float>(i) * d.cell, static_cast<float>(j) * d.cell};
                unsigned char& material = m.materials(i, j);
                // Water, ice and piste win over grass, so a house beside a lake or the run does
                // not change them. Only items placed so far are looked at, so this has to follow
                // the described items.
                if (math::length(p - V2{item.pos_.x, item.pos_.y}) < 18.0f && material != d.materials.water &&
                    material != d.materials.ice && material != d.materials.piste)
                    material = d.materials.grass;
            }
        }
    }

    place_trees(d, m);
    AddSceneryItems(d, m);
    // PlayListItems receives only the model, so the play lists are stored in it before the call.
    m.play = d.play;
    std::vector<game::GameItem> play_items = PlayListItems(m);
    m.items.insert(m.items.end(), play_items.begin(), play_items.end());
    return m;
}

}  // namespace mountain
