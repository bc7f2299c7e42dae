// Gifts in the world update: each gift the rider reaches while roaming freely gives the next item of
// the collection order the player lacks, with its event, a modal popup and a sound; once the player
// owns everything, gifts go without a word.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/inventory_catalogue.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/starting_inventory.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_state.h"
#include "game_src/session_fixture.h"
#include "game_src/update_context.h"
#include "game_src/world/various_data.h"
#include "game_src/world/world_families.h"
#include "math_src/bounds.h"

namespace {

using game::EEvent;
using game::ns_entitydata::InventoryItem_Data;
using V3 = math::Vec3<float>;

// Each test adds gifts to the session's entity tree, places the rider, runs one gift's update and
// reads back what changed: the events raised, the saved inventory, the gift's record and the
// queued sounds. GoogleTest builds a new fixture for each test, so no gift or owned item carries
// over between tests.
class InventoryItemPickup : public ::testing::Test {
protected:
    game::EntityTree& tree() { return *s_.immortal().entity_tree_; }
    game::SavedGameHolder& saved() { return s_.context().saved_game_; }

    // The spot is stored twice, as the centre of a 2 m cube in the index and as the record's
    // position. A gift at (10, 10, 5) gets the box from (9, 9, 4) to (11, 11, 6).
    std::uint32_t AddGift(V3 at) {
        std::uint32_t const id = tree().AddBody(game::EGameItemSub::Various_InventoryItem,
                                                math::box_from_min_max(at - V3{1, 1, 1}, at + V3{1, 1, 1}));
        auto data = std::make_unique<InventoryItem_Data>();
        data->position = at;
        tree().entity(id).data_ = std::move(data);
        return id;
    }
    InventoryItem_Data& Gift(std::uint32_t id) {
        // The cast to a reference throws std::bad_cast when the record is of another type, so a
        // wrong id fails the test instead of reading foreign data.
        return dynamic_cast<InventoryItem_Data&>(*tree().entity(id).data_);
    }
    void PlaceRider(V3 at) { s_.immortal().players_[0].center_ = at; }

    // One update of the gift: the events it raised.
    std::vector<game::GameEvent> Update(std::uint32_t id, float time) {
        // The frame stays in a local because the update uses its info and mutator inside the
        // lambda.
        auto frame = s_.Frame(time);
        return s_.Raised(
            [&] { game::UpdateInventoryItemPickup(tree().entity(id), frame->info, frame->mutator); });
    }

    test::SessionFixture s_;
};

// A player owning what every player starts with finds two gifts on one mountain: the telescope,
// then the replay camera, each announced and its place kept.
TEST_F(InventoryItemPickup, TwoGiftsGiveTwoConsecutiveItemsOfTheOrder) {
    game::InsertStartingInventory(saved());
    V3 const first{10, 10, 5};
    V3 const second{200, 40, 3};
    std::uint32_t const a = AddGift(first);
    std::uint32_t const b = AddGift(second);
    struct Step {
        std::uint32_t gift;
        V3 rider;
        char const* item;
    };
    float t = 1.0f;
    // Both places are within reach: (2, 2, 0) is about 2.83 m from the first gift, and (0, 0, 3)
    // is exactly 3 m above the second.
    for (Step const& step :
         {Step{a, first + V3{2, 2, 0}, "telescope"}, Step{b, second + V3{0, 0, 3}, "replay_cam"}}) {
        PlaceRider(step.rider);
        // Requests pile up in the session, so the count is taken before the update and compared
        // with one more after it.
        std::size_t const sounds = s_.state().sound_requests_.size();
        auto const raised = Update(step.gift, t);
        ASSERT_EQ(raised.size(), 2u) << step.item;
        auto const* collected = raised[0].PayloadIf<EEvent::InventoryItemCollected>();
        ASSERT_NE(collected, nullptr);
        EXPECT_EQ(collected->text, step.item);
        // The event carries the rider's place, whereas the saved game keeps the gift's own, as
        // checked after the loop.
        EXPECT_EQ(raised[0].position, step.rider);
        auto const* popup = raised[1].PayloadIf<EEvent::PopupOpened>();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->flags, 1);
        EXPECT_EQ(popup->kind, 4);
        EXPECT_TRUE(saved().HasInventoryItem(step.item));
        EXPECT_TRUE(Gift(step.gift).collected);
        EXPECT_EQ(Gift(step.gift).collect_time, t);

        ASSERT_EQ(s_.state().sound_requests_.size(), sounds + 1) << step.item;
        game::sound_request_t const& sound = s_.state().sound_requests_.back();
        EXPECT_EQ(sound.Name(), "inventoryitem_collected");
        EXPECT_EQ(sound.volume, 1.0f);
        EXPECT_EQ(sound.mix_group, 2);
        EXPECT_FALSE(sound.position);

        // The popup is closed between the two gifts, at time 2 for the first, so that the rider
        // roams freely again when the second is updated at time 3.
        s_.history().PushEmpty(EEvent::PopupClosed, t + 1.0f);
        t += 2.0f;
    }
    // Two gifts gave two items and no more.
    EXPECT_FALSE(saved().HasInventoryItem("flowometer"));
    auto const& places = saved().InventoryItemPositions();
    EXPECT_NE(std::find(places.begin(), places.end(), first), places.end());
    EXPECT_NE(std::find(places.begin(), places.end(), second), places.end());
    // A gift taken stays taken.
    PlaceRider(first);
    EXPECT_TRUE(Update(a, t).empty());
}

// The limit itself counts as reached: 3 m takes the gift and 3.01 m does not. An open menu blocks
// the pickup even at no distance.
TEST_F(InventoryItemPickup, AGiftIsReachedWithinThreeMetresWhileRoamingFreely) {
    struct Case {
        char const* name;
        V3 offset;
        bool menu_open;
        bool taken;
    };
    std::vector<Case> const cases = {
        {"3 m away", {0, 3.0f, 0}, false, true},
        {"3.01 m away", {0, 0, 3.01f}, false, false},
        {"at the gift with the menu open", {}, true, false},
    };
    float t = 1.0f;
    for (Case const& c : cases) {
        // The gifts lie at x = 50, 100 and 150, so an earlier one is far out of the rider's reach.
        V3 const at{50.0f * t, 0, 0};
        std::uint32_t const gift = AddGift(at);
        PlaceRider(at + c.offset);
        // The menu event comes half a second before the update, and pushing MenuClosed in the
        // other cases states outright that nothing is open.
        s_.history().PushEmpty(c.menu_open ? EEvent::MenuOpened : EEvent::MenuClosed, t);
        // A pickup raises two events, the collected item and its popup.
        EXPECT_EQ(Update(gift, t + 0.5f).size(), c.taken ? 2u : 0u) << c.name;
        EXPECT_EQ(Gift(gift).collected, c.taken) << c.name;
        s_.history().PushEmpty(EEvent::PopupClosed, t + 0.6f);
        t += 1.0f;
    }
}

// Nothing is left to give: the gift goes for good with time 0, even under the rider's skis.
TEST_F(InventoryItemPickup, WithEveryItemOwnedAGiftGoesWithoutAWord) {
    for (std::string_view id : game::kInventoryCollectionOrder)
        saved().InsertInventoryItem(std::string(id));
    V3 const at{10, 10, 5};
    std::uint32_t const gift = AddGift(at);
    PlaceRider(at);
    std::size_t const sounds = s_.state().sound_requests_.size();
    EXPECT_TRUE(Update(gift, 3.0f).empty());
    EXPECT_TRUE(Gift(gift).collected);
    // The update ran at time 3, so a zero here tells this silent removal from a real pickup, which
    // stores the update's time.
    EXPECT_EQ(Gift(gift).collect_time, 0.0f);
    EXPECT_EQ(s_.state().sound_requests_.size(), sounds);
    EXPECT_TRUE(Update(gift, 4.0f).empty());
}

}  // namespace
