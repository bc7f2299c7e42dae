#pragma once
// The families of the world update: one step per kind of moving thing, each in its own file under
// world/, called by UpdateWorldEntity for the entities of its sub-types. Every step has the same
// shape: it reads the frame through the session info and changes the game only through the mutator
// (the entity index, entity data, events, sounds, removals, added entities, ski marks).
//
// Adding entities to the index may move every entity in memory: a step that adds entities takes its
// own entity again (mutator.entity_tree_.entity(id)) before it touches it afterwards.
//
// Worker thread, inside the game update.

namespace game {

struct Entity;
struct SessionInfo;
struct SessionMutator;

// The player's own proxy entity follows the player; the player's ski marks and snow spray.
void UpdatePlayerProxy(Entity& entity, SessionInfo const& info, SessionMutator& mutator);
// A snow pebble thrown by the spray, with its particle trail.
void UpdateSnowPebble(Entity& entity, SessionInfo const& info, SessionMutator& mutator);
// Things that slide down once pushed: poles, boards, skis, sledges, snowballs.
void UpdateSlider(Entity& entity, SessionInfo const& info, SessionMutator& mutator);
// Things that roll: wheels, snow and ice balls, and rocks and logs that roll once triggered.
void UpdateRoller(Entity& entity, SessionInfo const& info, SessionMutator& mutator);
// Birds on the ground, birds following the player and swarms.
void UpdateBird(Entity& entity, SessionInfo const& info, SessionMutator& mutator);
// Cars, buses and snow groomers on their roads.
void UpdateRoadVehicle(Entity& entity, SessionInfo const& info, SessionMutator& mutator);
// A railway's train of locomotive and wagons.
void UpdateRailway(Entity& entity, SessionInfo const& info, SessionMutator& mutator);
// The cabins of one lift along its cable.
void UpdateLiftCabins(Entity& entity, SessionInfo const& info, SessionMutator& mutator);
// A ski pass waiting to be picked up.
void UpdateSkiPassPickup(Entity& entity, SessionInfo const& info, SessionMutator& mutator);
// An inventory item waiting to be picked up.
void UpdateInventoryItemPickup(Entity& entity, SessionInfo const& info, SessionMutator& mutator);
// An avalanche running down the slope.
void UpdateAvalanche(Entity& entity, SessionInfo const& info, SessionMutator& mutator);
// The trigger that sets a snow slide off.
void UpdateSnowSlideTrigger(Entity& entity, SessionInfo const& info, SessionMutator& mutator);
// A particle emitter following its owner.
void UpdateParticleProxy(Entity& entity, SessionInfo const& info, SessionMutator& mutator);
// A tree that rustles when touched and falls.
void UpdateTree(Entity& entity, SessionInfo const& info, SessionMutator& mutator);
// A slalom pole swinging when hit.
void UpdateSlalomPole(Entity& entity, SessionInfo const& info, SessionMutator& mutator);
// A standing object knocked about.
void UpdateStandingObject(Entity& entity, SessionInfo const& info, SessionMutator& mutator);
// A net pole that bends under the player.
void UpdateNetPole(Entity& entity, SessionInfo const& info, SessionMutator& mutator);

}  // namespace game
