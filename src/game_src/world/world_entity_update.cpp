/*
 * Sends an entity to the one step that moves it. WorldFamilyOf first looks for the exact sub-type,
 * then for a range of sub-types, and last falls back on the base type; UpdateWorldEntity switches
 * on the answer and passes entity, session info and mutator on unchanged. Nothing is stored
 * between calls, so the family is worked out afresh for every entity each time.
 */
#include "game_src/world/world_entity_update.h"

#include "game_src/npc/npc_behaviour.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/world/world_families.h"

namespace game {
namespace {

// Both ends are included. The test compares enumerator indices, so it depends on the order in
// which EGameItemSub is declared: a sub-type inserted between two ends joins that family without
// any change here.
constexpr bool InRange(EGameItemSub sub, EGameItemSub first, EGameItemSub last) {
    return to_index(sub) >= to_index(first) && to_index(sub) <= to_index(last);
}

EWorldFamily FamilyOfBaseType(EGameItemSub sub, EGameItemBaseType base) {
    switch (base) {
    case EGameItemBaseType::NPC:
        return EWorldFamily::NonPlayerCharacter;
    case EGameItemBaseType::SlalomPole:
        // The ground beam proxy shares the base type of the poles but must not be swung like one;
        // the scattering proxy below is kept out of the tree step likewise, as its payload is a
        // light beam and not a Tree.
        return sub == EGameItemSub::SlalomPole_GroundBeamProxy0 ? EWorldFamily::None : EWorldFamily::SlalomPole;
    case EGameItemBaseType::Standing:
        return EWorldFamily::StandingObject;
    case EGameItemBaseType::Tree:
        return sub == EGameItemSub::Tree_Scattering_Proxy ? EWorldFamily::None : EWorldFamily::Tree;
    // A base type without a case gets no update, so a new kind of moving thing needs an entry here
    // or in WorldFamilyOf.
    default:
        return EWorldFamily::None;
    }
}

}  // namespace

EWorldFamily WorldFamilyOf(EGameItemSub sub, EGameItemBaseType base) {
    using S = EGameItemSub;
    // Exact matches come first and therefore win over the ranges and the base type below.
    switch (sub) {
    case S::Character_PlayerProxy:
        return EWorldFamily::PlayerProxy;
    case S::Lift_Proxy_Lift:
        return EWorldFamily::LiftCabins;
    case S::Moving_BirdGround:
    case S::Moving_BirdFollowingPlayer:
    case S::Moving_BirdSwarm:
        return EWorldFamily::Bird;
    case S::Moving_SnowPebble:
        return EWorldFamily::SnowPebble;
    case S::Net_Proxy_HardPole_Railable0:
        return EWorldFamily::NetPole;
    case S::Particles_SnowSlideTrigger0:
        return EWorldFamily::SnowSlideTrigger;
    case S::Particles_Blow0:
        // Returning here, instead of breaking, ends the search: the sub-type stays still whatever
        // its base type is.
        return EWorldFamily::None;
    case S::Particles_AvalancheProxy0:
        return EWorldFamily::Avalanche;
    case S::Particles_ParticlesProxy0:
        return EWorldFamily::ParticleProxy;
    case S::Train_Proxy_Railway:
        return EWorldFamily::Railway;
    case S::Various_InventoryItem:
        return EWorldFamily::InventoryItemPickup;
    case S::Various_Star0:
        return EWorldFamily::SkiPassPickup;
    default:
        break;
    }
    // These ranges catch what the switch let through. They are tried in order, so if two ever
    // overlapped the earlier one would decide.
    if (InRange(sub, S::Moving_Slider_PistPole0, S::Moving_Slider_Test))
        return EWorldFamily::Slider;
    if (InRange(sub, S::Moving_Rolling_CarWheel0, S::Moving_RollingTriggered_TreeLogWheel0))
        return EWorldFamily::Roller;
    if (InRange(sub, S::Train_Car0, S::Train_CarSnowGroomer1))
        return EWorldFamily::RoadVehicle;
    return FamilyOfBaseType(sub, base);
}

void UpdateWorldEntity(Entity& entity, SessionInfo const& info, SessionMutator& mutator) {
    // There is no default case, so a family added to the enum but not here would simply do
    // nothing. Each case returns straight from its step and the entity is not touched afterwards,
    // which matters because a step that adds entities may leave this reference dangling.
    switch (WorldFamilyOf(entity.subtype_, entity.base_type_)) {
    case EWorldFamily::None:
        return;
    case EWorldFamily::PlayerProxy:
        return UpdatePlayerProxy(entity, info, mutator);
    case EWorldFamily::SnowPebble:
        return UpdateSnowPebble(entity, info, mutator);
    case EWorldFamily::Slider:
        return UpdateSlider(entity, info, mutator);
    case EWorldFamily::Roller:
        return UpdateRoller(entity, info, mutator);
    case EWorldFamily::Bird:
        return UpdateBird(entity, info, mutator);
    case EWorldFamily::RoadVehicle:
        return UpdateRoadVehicle(entity, info, mutator);
    case EWorldFamily::Railway:
        return UpdateRailway(entity, info, mutator);
    case EWorldFamily::LiftCabins:
        return UpdateLiftCabins(entity, info, mutator);
    case EWorldFamily::SkiPassPickup:
        return UpdateSkiPassPickup(entity, info, mutator);
    case EWorldFamily::InventoryItemPickup:
        return UpdateInventoryItemPickup(entity, info, mutator);
    case EWorldFamily::Avalanche:
        return UpdateAvalanche(entity, info, mutator);
    case EWorldFamily::SnowSlideTrigger:
        return UpdateSnowSlideTrigger(entity, info, mutator);
    case EWorldFamily::ParticleProxy:
        return UpdateParticleProxy(entity, info, mutator);
    case EWorldFamily::NetPole:
        return UpdateNetPole(entity, info, mutator);
    case EWorldFamily::NonPlayerCharacter:
        return UpdateNPC(entity, info, mutator);
    case EWorldFamily::SlalomPole:
        return UpdateSlalomPole(entity, info, mutator);
    case EWorldFamily::StandingObject:
        return UpdateStandingObject(entity, info, mutator);
    case EWorldFamily::Tree:
        return UpdateTree(entity, info, mutator);
    }
}

}  // namespace game
