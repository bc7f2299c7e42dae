/*
 * Puts snow pebbles into the entity index and takes them out together with their particle trails.
 * The entity's tag holds the time of the throw, so the sweep finds a pebble's age as now minus tag
 * and hands the expired ones to the same removal routine.
 */
#include "game_src/world/snow_pebble_data.h"

#include <memory>

#include "game_src/renderers/particles/particle_proxy_data.h"
#include "game_src/session/session_mutator.h"

namespace game {

std::uint32_t AddSnowPebbleEntity(EntityTree& tree, math::BoundingBox const& box,
                                  ns_entitydata::SnowPebbleData const& pebble, float tag) {
    std::uint32_t const id = tree.AddBody(EGameItemSub::Moving_SnowPebble, box, tag);
    tree.entity(id).data_ = std::make_unique<ns_entitydata::SnowPebbleData>(pebble);
    return id;
}

void RemoveSnowPebble(std::uint32_t id, ns_entitydata::SnowPebbleData const& pebble,
                      SessionMutator& mutator) {
    mutator.QueueEntityRemoval(id);
    EntityTree& tree = mutator.entity_tree_;
    if (!pebble.trail || *pebble.trail >= tree.slot_count())
        return;
    Entity& trail = tree.entity(*pebble.trail);
    // Only a particle proxy is finished and removed through this id; a slot holding another
    // subtype is left alone.
    if (trail.subtype_ != EGameItemSub::Particles_ParticlesProxy0)
        return;
    if (auto* proxy = dynamic_cast<ns_entitydata::ParticleProxyData*>(trail.data_.get()))
        proxy->disabled = 1;
    mutator.QueueEntityRemoval(*pebble.trail);
}

void RemoveExpiredSnowPebbles(float now, SessionMutator& mutator) {
    EntityTree& tree = mutator.entity_tree_;
    // The walk relies on removals being queued: dropping an entity here would change the list
    // under the loop.
    for (std::uint32_t const id : tree.subtype_list(EGameItemSub::Moving_SnowPebble)) {
        Entity const& e = tree.entity(id);
        auto const* pebble = dynamic_cast<ns_entitydata::SnowPebbleData const*>(e.data_.get());
        if (pebble != nullptr && now - e.tag_ > kSnowPebbleLifetime)
            RemoveSnowPebble(id, *pebble, mutator);
    }
}

}  // namespace game
