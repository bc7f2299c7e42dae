// The list of item renderers and the process-wide house renderer it publishes.

#include "game_src/renderers/item_renderer_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "game_src/session/misc_immortal_data.h"
#include "game_src/npc/npc_data.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/game_item.h"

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

// The scene's non-player characters come from the list's NPC renderer: every new-scene pass and
// every items-changed pass (a warp, a restart) gives each placed character back with a fresh record
// at its placed position, whatever the updates did to the one before; a control marker makes none.
TEST(ItemRendererList, EveryPassGivesTheScenesCharactersBackFresh) {
    game::MiscImmortalData immortal;
    game::immortal_data_t& d = immortal.Data();
    d.item_renderers_ = game::CreateGameItemRenderers();
    for (auto& renderer : d.item_renderers_)
        renderer->SetLoaded();
    d.editor_scene_ = std::make_unique<game::EditorScene>();
    for (auto const& [sub, x] : {std::pair{game::EGameItemSub::NPC_Kid, 5.0f},
                                 std::pair{game::EGameItemSub::NPC_AnimatedDeer0, 20.0f},
                                 std::pair{game::EGameItemSub::NPC_Control_EndOfPist, 40.0f}}) {
        game::GameItem item;
        item.subtype_ = sub;
        item.pos_ = {x, 8.0f, 0.0f};
        d.editor_scene_->AddGameItem(item);
    }

    enum class EPass { NewScene, ItemsChanged };
    for (EPass const pass : {EPass::NewScene, EPass::ItemsChanged, EPass::ItemsChanged, EPass::NewScene}) {
        SCOPED_TRACE(pass == EPass::NewScene ? "new scene" : "items changed");
        if (pass == EPass::NewScene)
            game::OnNewSceneLoaded(d.item_renderers_, immortal);
        else
            game::RefreshGameItemRenderers(d.item_renderers_, immortal);
        std::vector<std::uint32_t> const characters = d.entity_tree_->CollectByBaseType(game::EGameItemBaseType::NPC);
        ASSERT_EQ(characters.size(), 2u);
        std::vector<float> placed;
        for (std::uint32_t const id : characters) {
            game::ns_entitydata::NPCData* data = game::GetNPCData(d.entity_tree_->entity(id));
            ASSERT_NE(data, nullptr);
            placed.push_back(data->position_.x);
            data->position_.x += 100.0f;  // walked off, as the updates would have it
        }
        std::sort(placed.begin(), placed.end());
        EXPECT_EQ(placed, (std::vector<float>{5.0f, 20.0f}));
    }
    // Each character made drew its start from the session's random cursor.
    EXPECT_EQ(d.random_cursor_, 8u);
}

}  // namespace
