#include "game_src/world/item_clusters.h"

#include "math_src/polyline.h"

namespace game {

std::vector<std::vector<game::GameItem>> cluster_item_positions(std::span<game::GameItem const> items,
                                                                float radius) {
    // Clustering indices rather than positions keeps each item with its own group: matching the
    // grouped positions back to items by equality would hand out the first of two items that share a
    // position twice and lose the second.
    std::vector<math::Vec3<float>> positions;
    positions.reserve(items.size());
    for (game::GameItem const& item : items)
        positions.push_back(item.pos_ + item.offset_);

    std::vector<std::vector<game::GameItem>> groups;
    for (std::vector<std::size_t> const& members : math::cluster_point_indices(positions, radius)) {
        std::vector<game::GameItem>& group = groups.emplace_back();
        group.reserve(members.size());
        for (std::size_t const i : members)
            group.push_back(items[i]);
    }
    return groups;
}

}  // namespace game
