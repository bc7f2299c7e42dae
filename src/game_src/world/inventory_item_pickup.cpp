#include <string>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/inventory_catalogue.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/update_context.h"
#include "game_src/world/various_data.h"
#include "game_src/world/world_families.h"
#include "util_src/log.h"

namespace game {
namespace {

constexpr float kReachSq = 9.0f;  // squared metres from the player's centre to the item

void Announce(SessionInfo const& info, SessionMutator& mutator, std::string_view item,
              math::Vec3<float> player) {
    float const now = info.time_;
    GameEvent collected;
    FillEvent<EEvent::InventoryItemCollected>(collected, now, player,
                                              ns_events::text_t<49>{.text = std::string(item)});
    mutator.event_history_.PushEvent(std::move(collected));
    GameEvent popup;
    MakeEventPopup(popup, ns_popup::kModal, ns_popup::kItemFound, "", now);
    mutator.event_history_.PushEvent(std::move(popup));
    mutator.PlayMenuSound(now, "inventoryitem_collected", 1.0f);
}

}  // namespace

// Every gift on every mountain gives the next item the player lacks, so the order of the pick-ups, not
// the place, decides what the player gets.
void UpdateInventoryItemPickup(Entity& entity, SessionInfo const& info, SessionMutator& mutator) {
    auto* gift = dynamic_cast<ns_entitydata::InventoryItem_Data*>(entity.data_.get());
    if (gift == nullptr || gift->collected || !info.event_history_.IsFreeRoaming())
        return;
    std::optional<std::string_view> const next = NextInventoryItemToGive(info.context_.saved_game_);
    if (!next) {
        // Nothing is left to give: the gift goes for good.
        gift->collected = true;
        gift->collect_time = 0.0f;
        return;
    }
    math::Vec3<float> const player = GetPlayerCenterPosition(info.players_[0]);
    if (math::length_sq(player - gift->position) > kReachSq)
        return;
    gift->collected = true;
    gift->collect_time = info.time_;
    mutator.saved_game_.InsertInventoryItem(std::string(*next), gift->position);
    LOG_I << "Inventory item" << std::string(*next) << "collected at" << gift->position.x << gift->position.y;
    Announce(info, mutator, *next, player);
}

}  // namespace game
