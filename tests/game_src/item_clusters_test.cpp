#include "game_src/world/item_clusters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using V3 = math::Vec3<float>;
using game::GameItem;

std::vector<V3> positions(std::vector<GameItem> const& group) {
    std::vector<V3> out;
    for (GameItem const& item : group)
        out.push_back(item.pos_ + item.offset_);
    return out;
}

TEST(ClusterItemPositions, GroupsStarsByTheirPlacedPositions) {
    // The third star is authored far away but offset next to the first.
    std::vector<GameItem> const stars{
        {.pos_ = {0, 0, 0}},
        {.pos_ = {100, 0, 0}},
        {.pos_ = {50, 0, 0}, .offset_ = {-45, 0, 0}},
        {.pos_ = {105, 0, 0}},
    };
    std::vector<std::vector<GameItem>> const groups = game::cluster_item_positions(stars, 10.0f);
    ASSERT_EQ(groups.size(), 2u);
    // The seed is the last item; the others follow in the order they joined.
    EXPECT_EQ(positions(groups[0]), (std::vector<V3>{{105, 0, 0}, {100, 0, 0}}));
    EXPECT_EQ(positions(groups[1]), (std::vector<V3>{{5, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(groups[1][0].pos_, (V3{50, 0, 0}));  // the record itself, offset and all
    EXPECT_EQ(groups[1][0].offset_, (V3{-45, 0, 0}));
}

TEST(ClusterItemPositions, ItemsSharingAPositionEachAppearOnce) {
    std::vector<GameItem> const items{
        {.pos_ = {1, 0, 0}},
        {.pos_ = {0, 0, 0}, .offset_ = {1, 0, 0}},  // the same place, a different record
        {.pos_ = {3, 0, 0}},
    };
    std::vector<std::vector<GameItem>> const groups = game::cluster_item_positions(items, 10.0f);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].size(), 3u);
    int authored_at_one = 0;
    int offset_to_one = 0;
    for (GameItem const& item : groups[0]) {
        authored_at_one += item.pos_ == V3{1, 0, 0} ? 1 : 0;
        offset_to_one += item.offset_ == V3{1, 0, 0} ? 1 : 0;
    }
    EXPECT_EQ(authored_at_one, 1);
    EXPECT_EQ(offset_to_one, 1);
    EXPECT_TRUE(game::cluster_item_positions(std::vector<GameItem>{}, 10.0f).empty());
}

}  // namespace
