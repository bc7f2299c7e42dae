#pragma once
// How a season colours one tree: its leaves and trunk blend between two named colours of the season
// by a random factor fixed per entity id, and some trees carry snow.
//
//   tree_season_look_t look = TreeSeasonLook(season, EGameItemSub::Tree_Gran_Bush0, id);
//
// The colour names come from the tree's group (spruce, birch, pine, dead, stump): "tree_gran_leaves_a"
// and "..._b" for a spruce's leaves, "tree_gran_trunk_a" and "..._b" for its trunk, and so on. A
// name the season lacks, and every part of a tree in no group, is plain red (1, 0, 0), so a missing
// colour shows. Pure; any thread (after the random tables are loaded).

#include <cstdint>

#include "game_src/scene/entity_subtypes.h"
#include "math_src/vec.h"

namespace game {

struct SeasonEnv;

enum class ETreeGroup : std::uint8_t { None, Spruce, Birch, Pine, Dead, Stump };

// The group of a tree sub-type. Dead birches count as birches; the cherry, snow-park and twisted
// trees, the last two tall dead trees, the triggers and the light-scatter proxy belong to none.
ETreeGroup TreeGroupOf(EGameItemSub sub);

struct tree_season_look_t {
    math::Vec3<float> leaf_colour;   // linear RGB
    math::Vec3<float> trunk_colour;  // linear RGB
    float snow = 0.0f;               // for both snow fields of the tree
};

// The look of tree `id` of sub-type `sub` under `season`:
// - leaf factor a = the random float at id (mod 65,536); with the season float
//   "tree_leaves_middle_hole" h in (0, 1), a is pushed out of the middle band of width h (a <= 0.5
//   onto [0, (1 - h) / 2], a > 0.5 onto [(1 + h) / 2, 1]);
// - leaf colour: the group's "_a" colour blended to its "_b" colour by a;
// - trunk colour likewise by the random float at id + 10000 (no middle band);
// - snow: the leaves' snow amount of the season when the random double at id + 50000 lies below the
//   season's fraction of snowy trees, else 0.
tree_season_look_t TreeSeasonLook(SeasonEnv const& season, EGameItemSub sub, std::uint32_t id);

}  // namespace game
