#pragma once
// The per-frame update of one world entity of the loaded scene: lift cabins, trains and road
// vehicles, birds, sliders and rollers, pick-ups, avalanches, trees and poles, the player's proxy,
// non-player characters. The game update calls it for each entity near the view and for the
// sub-types that move wherever they are (game_update.h), each entity once per frame.
//
//   game::UpdateWorldEntity(mutator.entity_tree_.entity(id), info, mutator);
//
// The entity's sub-type picks its family (WorldFamilyOf); each family is a step of its own in
// world/ (world_families.h). A family reads the frame through the session info and acts only
// through the mutator: it moves entities in the entity index and gives their shapes the step's
// motion (world/entity_motion.h), changes entity data, pushes events, requests sounds, queues
// removals (flushed by the next update, so a removed entity is still updated until then), adds
// entities and stamps ski marks. Worker thread, inside the game update, with no lock.

#include <cstdint>

#include "game_src/scene/entity_subtypes.h"

namespace game {

struct Entity;
struct SessionInfo;
struct SessionMutator;

// Which step moves an entity.
enum class EWorldFamily : std::uint8_t {
    None = 0,  // nothing moves it
    PlayerProxy,
    SnowPebble,
    Slider,
    Roller,
    Bird,
    RoadVehicle,  // cars, buses and snow groomers
    Railway,
    LiftCabins,
    SkiPassPickup,
    InventoryItemPickup,
    Avalanche,
    SnowSlideTrigger,
    ParticleProxy,
    NetPole,
    NonPlayerCharacter,
    SlalomPole,
    StandingObject,
    Tree,
};

// The family of a sub-type: its own family when the sub-type has one, else by its base type (NPC,
// SlalomPole but the ground beam proxy, Standing, Tree but the scattering proxy), else None.
// `base` is the sub-type's base type, which the entity already holds.
EWorldFamily WorldFamilyOf(EGameItemSub sub, EGameItemBaseType base);

// Updates one entity by its family's step; an entity of no family (a free slot too) is left alone.
void UpdateWorldEntity(Entity& entity, SessionInfo const& info, SessionMutator& mutator);

}  // namespace game
