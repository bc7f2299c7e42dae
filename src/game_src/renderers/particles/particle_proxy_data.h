#pragma once
// The entity that carries a particle system through the world: a proxy of sub-type
// Particles_ParticlesProxy0 that follows its target entity (the player's proxy, a non-player
// character) or, without a target, stays where its particles are (chimney smoke). The particle
// renderer makes the proxies of a scene; the world update runs their systems' update functions
// (UpdateParticleProxy); the renderer's render-data job draws them.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "game_src/renderers/particles/particle_system.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/entity_tree.h"

namespace game::ns_entitydata {

struct ParticleProxyData : entity_data_base_t {
    explicit ParticleProxyData(ns_particles::ParticleSystem s) : system(std::move(s)) {}

    std::optional<std::uint32_t> target_id;  // the entity the system follows
    std::optional<EGameItemSub> target_sub_type;
    ns_particles::ParticleSystem system;
    std::uint32_t remove_when_empty = 0;  // 1: the proxy goes once its particles are gone
    std::uint32_t update_count = 0;
    std::uint8_t disabled = 0;  // 1: finished by its owner, no longer updated
};

}  // namespace game::ns_entitydata

namespace game {

// Adds a Particles_ParticlesProxy0 entity (no tag) with the box and the record; its id. May move
// every entity of the index in memory.
std::uint32_t AddParticleProxyEntity(EntityTree& tree, math::BoundingBox const& box,
                                     std::unique_ptr<ns_entitydata::ParticleProxyData> proxy);

}  // namespace game
