#include "game_src/renderers/particles/particle_proxy_data.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/world/world_families.h"
#include "math_src/bounds.h"

namespace game {
namespace {

// The box around the particles' birth places, grown by a metre for their spread.
std::optional<math::BoundingBox> ParticlesBox(ns_particles::ParticleSystem const& system) {
    if (system.particles.empty())
        return std::nullopt;
    math::BoundingBox box;
    for (ns_particles::TrailSample const& p : system.particles)
        box = math::merge_bounds(box, p.position);
    return math::box_from_min_max(box.min - math::Vec3<float>{1, 1, 1}, box.max + math::Vec3<float>{1, 1, 1});
}

}  // namespace

// Runs the system's update with the entity it follows, and keeps the proxy's box over what it
// draws: every 8th update the box is fitted again to the target's (or, without a target, to the
// particles'), so the view test finds the proxy where its particles are.
void UpdateParticleProxy(Entity& entity, SessionInfo const& info, SessionMutator& mutator) {
    // The third of the session's particle switches (bytes_b) stops every emitter while it is off.
    if (info.head_flags_.bytes_b[2] != 1)
        return;
    auto* proxy = dynamic_cast<ns_entitydata::ParticleProxyData*>(entity.data_.get());
    if (proxy == nullptr || proxy->disabled != 0)
        return;
    std::uint32_t const id = entity.id_;
    EntityTree& tree = mutator.entity_tree_;
    Entity const* target = nullptr;
    if (proxy->target_id && *proxy->target_id < tree.slot_count()) {
        Entity const& candidate = tree.entity(*proxy->target_id);
        // A slot given to another entity since the proxy was made is no longer its target.
        if (!proxy->target_sub_type || candidate.subtype_ == *proxy->target_sub_type)
            target = &candidate;
    }
    ns_particles::ParticleSystem& system = proxy->system;
    if (system.update_fn)
        system.update_fn(info, target, system, mutator.immortal_.Data().random_cursor_);

    if (proxy->update_count++ % 8 == 0) {
        std::optional<math::BoundingBox> const box = target != nullptr ? std::optional(target->box_) : ParticlesBox(system);
        if (box && !math::same_corners(*box, entity.box_))
            tree.MoveBody(id, *box, 1);
    }
    Entity const& now = tree.entity(id);
    if (proxy->remove_when_empty == 1 && system.particles.empty() && info.time_ - now.tag_ > 1.0f)
        mutator.QueueEntityRemoval(id);
}

}  // namespace game
