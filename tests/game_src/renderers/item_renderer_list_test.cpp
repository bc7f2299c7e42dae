// The list of item renderers and the process-wide house renderer it publishes.

#include "game_src/renderers/item_renderer_list.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

game::IGameItemRenderer* HouseOf(game::item_renderers_t const& list) {
    auto const it = std::find_if(list.begin(), list.end(), [](auto const& r) {
        return r->BaseType() == game::EGameItemBaseType::House;
    });
    return it == list.end() ? nullptr : it->get();
}

// The newest list's house renderer is the published one; an older list going leaves it, and its own
// end leaves no pointer behind.
TEST(ItemRendererList, PublishesTheNewestListsHouseRendererUntilItIsDestroyed) {
    game::item_renderers_t older = game::CreateGameItemRenderers();
    ASSERT_NE(HouseOf(older), nullptr);
    EXPECT_EQ(game::PublishedHouseRenderer(), HouseOf(older));

    game::item_renderers_t newer = game::CreateGameItemRenderers();
    EXPECT_EQ(game::PublishedHouseRenderer(), HouseOf(newer));
    older.clear();
    EXPECT_EQ(game::PublishedHouseRenderer(), HouseOf(newer));
    newer.clear();
    EXPECT_EQ(game::PublishedHouseRenderer(), nullptr);
}

}  // namespace
