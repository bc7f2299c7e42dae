#pragma once
// The payload of a tree body in the entity index. The environment handler writes the season's look
// into it (tree_season_colours.h); the tree's drawing reads it.

#include "game_src/scene/entity_tree.h"
#include "math_src/vec.h"

namespace game::ns_entitydata {

struct Tree : entity_data_base_t {
    // Linear RGB, multiplied into the leaf and the trunk material. Until a season colours the tree
    // they are plain red and blue, so an uncoloured tree stands out.
    math::Vec3<float> leaf_colour_{1.0f, 0.0f, 0.0f};
    math::Vec3<float> trunk_colour_{0.0f, 0.0f, 1.0f};
    // Snow lying on the leaves and on the trunk; 0 for a bare tree.
    float snow_leaves_ = 0.0f;
    float snow_trunk_ = 0.0f;
};

}  // namespace game::ns_entitydata
