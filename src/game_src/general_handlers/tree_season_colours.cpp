/*
 * Computes a tree's leaf colour, trunk colour and snow amount from the season and the entity id,
 * keeping no state of its own. TreeSeasonLook maps the sub-type to a group, uses the group as an
 * index into the table of colour names, draws three random values at offsets from the id and
 * blends the named colours with the first two; the third decides about snow.
 */
#include "game_src/general_handlers/tree_season_colours.h"

#include "game_src/session/random_sequences.h"
#include "game_src/environment/season_env.h"
#include "math_src/remap.h"

namespace game {
namespace {

using S = EGameItemSub;

// Both ends count. The test relies on the order of the enumerators, so a sub-type inserted inside
// a run joins that run's group.
constexpr bool InRange(EGameItemSub sub, EGameItemSub first, EGameItemSub last) {
    return to_index(sub) >= to_index(first) && to_index(sub) <= to_index(last);
}

struct colour_names_t {
    char const* leaves_a;
    char const* leaves_b;
    char const* trunk_a;
    char const* trunk_b;
};

// Indexed by ETreeGroup. Stumps have no leaves; their leaf names are absent from every season.
constexpr colour_names_t kColourNames[] = {
    {nullptr, nullptr, nullptr, nullptr},
    {"tree_gran_leaves_a", "tree_gran_leaves_b", "tree_gran_trunk_a", "tree_gran_trunk_b"},
    {"tree_birch_leaves_a", "tree_birch_leaves_b", "tree_birch_trunk_a", "tree_birch_trunk_b"},
    {"tree_pine_leaves_a", "tree_pine_leaves_b", "tree_pine_trunk_a", "tree_pine_trunk_b"},
    {"tree_dead_leaves_a", "tree_dead_leaves_b", "tree_dead_trunk_a", "tree_dead_trunk_b"},
    {nullptr, nullptr, "tree_stump_trunk_a", "tree_stump_trunk_b"},
};

constexpr math::Vec3<float> kMissing{1.0f, 0.0f, 0.0f};

math::Vec3<float> Blend(SeasonEnv const& season, char const* a, char const* b, float t) {
    // Tested before the lookup, so parts without names, such as a stump's leaves, turn red without
    // asking the season.
    if (a == nullptr || b == nullptr)
        return kMissing;
    math::Vec3<float> const from = season.ColorByName(a);
    math::Vec3<float> const to = season.ColorByName(b);
    return from + (to - from) * t;
}

// Keeps the leaf factor out of the middle band of width `hole`, so no tree takes the halfway colour.
float OutOfMiddle(float a, float hole) {
    if (!(hole > 0.0f && hole < 1.0f))
        return a;
    // Example with hole 0.4: w is 0.3, so 0.25 becomes 0.15, 0.5 becomes 0.3 and 0.6 becomes 0.76;
    // nothing lands between 0.3 and 0.7.
    float const w = (1.0f - hole) * 0.5f;
    return a <= 0.5f ? math::remap_clamped(a, 0.0f, 0.5f, 0.0f, w)
                     : math::remap_clamped(a, 0.5f, 1.0f, 1.0f - w, 1.0f);
}

}  // namespace

ETreeGroup TreeGroupOf(EGameItemSub sub) {
    // The spruces are one run of the sub-type list, from the ten round ones to the tall one.
    if (InRange(sub, S::Tree_Gran_Rundel0, S::Tree_Gran_Tall0))
        return ETreeGroup::Spruce;
    if (InRange(sub, S::Tree_Birch_Leaves_Tall0, S::Tree_Birch_Leaves_Tall3) ||
        InRange(sub, S::Tree_Dead_Short_Birch0, S::Tree_Dead_Short_Birch1) ||
        InRange(sub, S::Tree_Dead_Tall_Birch0, S::Tree_Dead_Tall_Birch3))
        return ETreeGroup::Birch;
    if (sub == S::Tree_Pine_Leaves0 || sub == S::Tree_Pine_Lowpoly0)
        return ETreeGroup::Pine;
    if (InRange(sub, S::Tree_Dead_Short0, S::Tree_Dead_Short1) ||
        InRange(sub, S::Tree_Dead_Tall0, S::Tree_Dead_Tall3))
        return ETreeGroup::Dead;
    if (InRange(sub, S::Tree_Stump0, S::Tree_Stump7))
        return ETreeGroup::Stump;
    return ETreeGroup::None;
}

tree_season_look_t TreeSeasonLook(SeasonEnv const& season, EGameItemSub sub, std::uint32_t id) {
    // The group's value is the row number, so the table needs one row per enumerator, in the same
    // order.
    colour_names_t const& names = kColourNames[static_cast<std::size_t>(TreeGroupOf(sub))];
    float const* hole = season.floats_.find("tree_leaves_middle_hole");
    float const a = OutOfMiddle(RandomFloatAt(id & 0xFFFFu), hole ? *hole : 0.0f);
    // The mask wraps the index at 65,536: id 60000 reads entry 4464 here. Ids that differ by a
    // multiple of 65,536 look alike.
    float const b = RandomFloatAt((id + 10000u) & 0xFFFFu);
    bool const snowy =
        RandomDoubleAt((id + 50000u) & 0xFFFFu) < static_cast<double>(season.amount_snowy_trees01_);
    return {.leaf_colour = Blend(season, names.leaves_a, names.leaves_b, a),
            .trunk_colour = Blend(season, names.trunk_a, names.trunk_b, b),
            .snow = snowy ? season.snow_tree_leaves_.amount_ : 0.0f};
}

}  // namespace game
