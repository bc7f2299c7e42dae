/*
 * Adds the body first, then moves the particle record into it, looking the entity up by id because
 * adding may relocate entities.
 */
#include "game_src/renderers/particles/particle_proxy_data.h"

namespace game {

std::uint32_t AddParticleProxyEntity(EntityTree& tree, math::BoundingBox const& box,
                                     std::unique_ptr<ns_entitydata::ParticleProxyData> proxy) {
    std::uint32_t const id = tree.AddBody(EGameItemSub::Particles_ParticlesProxy0, box);
    tree.entity(id).data_ = std::move(proxy);
    return id;
}

}  // namespace game
