#pragma once
// Groups of placed items close to each other: the scene-info builder gathers stars and other
// collectables into groups with a radius of 10 m.

#include <span>
#include <vector>

#include "game_src/scene/game_item.h"

namespace game {

// The items grouped as cluster_points groups their world positions (pos_ + offset_): linked by
// distances below `radius`, each group starting with its seed, the rest in the order they joined.
// Every item lands in exactly one group, items that share a position included.
std::vector<std::vector<GameItem>> cluster_item_positions(std::span<GameItem const> items, float radius);

}  // namespace game
