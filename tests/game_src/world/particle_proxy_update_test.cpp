// The world update of particle proxies: it runs the system with the entity it follows, keeps the
// proxy's box over the particles, and lets a proxy that asked for it go once its particles are gone.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "../session_fixture.h"
#include "game_src/renderers/particles/particle_proxy_data.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_state.h"
#include "game_src/world/world_families.h"
#include "math_src/bounds.h"

namespace {

using game::ns_entitydata::ParticleProxyData;
using V3 = math::Vec3<float>;

// Wraps a session with helpers that put a particle system into the tree as a proxy and update it
// in steps of an eighth of a second. Each test, and each case of the last one, builds its own
// world, so random draws and the removal queue start afresh.
struct world_t {
    test::SessionFixture s;
    game::EntityTree& tree() { return *s.immortal().entity_tree_; }

    // The tag goes to the tree with the body; the removal test uses it as the time the proxy's age
    // is counted from.
    std::uint32_t AddProxy(game::ns_particles::ParticleSystem system, math::BoundingBox const& box, float tag) {
        std::uint32_t const id = tree().AddBody(game::EGameItemSub::Particles_ParticlesProxy0, box, tag);
        tree().entity(id).data_ = std::make_unique<ParticleProxyData>(std::move(system));
        return id;
    }
    ParticleProxyData& data(std::uint32_t id) { return dynamic_cast<ParticleProxyData&>(*tree().entity(id).data_); }
    void Update(std::uint32_t id, float time) {
        auto frame = s.Frame(time, 0.125f);
        game::UpdateParticleProxy(tree().entity(id), frame->info, frame->mutator);
    }
};

TEST(ParticleProxyUpdate, SmokeWithoutTargetKeepsItsBoxOverItsPuffs) {
    world_t w;
    V3 const chimney{100, 100, 20};
    std::uint32_t const id = w.AddProxy(game::ns_particles::MakeParticleSystem_Chimney(chimney),
                                        math::box_from_min_max(chimney - V3{15, 15, 30}, chimney + V3{15, 15, 30}), 0);
    std::uint64_t const cursor = w.s.immortal().random_cursor_;
    // Nine updates go past the eighth, at which the box is refitted, and each of them adds one
    // puff.
    for (int i = 1; i <= 9; ++i)
        w.Update(id, 0.125f * static_cast<float>(i));
    EXPECT_EQ(w.data(id).update_count, 9u);
    EXPECT_EQ(w.data(id).system.particles.size(), 9u);
    EXPECT_GT(w.s.immortal().random_cursor_, cursor);  // the session's draws, so replays repeat
    // Refitted every 8th update: a metre around the puffs' birth places, no longer 30 m wide.
    math::BoundingBox const box = w.tree().entity(id).box_;
    // The box began 30 m wide, so a width under 5 m proves that the refit took place.
    EXPECT_LT(box.max.x - box.min.x, 5.0f);
    EXPECT_LE(box.min.z, chimney.z + 1.0f);
}

TEST(ParticleProxyUpdate, TheSessionsParticleSwitchOffStopsEveryEmitter) {
    world_t w;
    w.s.immortal().head_flags_.bytes_b[2] = 0;
    V3 const chimney{100, 100, 20};
    std::uint32_t const id = w.AddProxy(game::ns_particles::MakeParticleSystem_Chimney(chimney),
                                        math::box_from_min_max(chimney - V3{15, 15, 30}, chimney + V3{15, 15, 30}), 0);
    for (int i = 1; i <= 4; ++i)
        w.Update(id, 0.125f * static_cast<float>(i));
    // The count stays at zero as well, so with the switch off the update does not even advance the
    // system.
    EXPECT_EQ(w.data(id).update_count, 0u);
    EXPECT_TRUE(w.data(id).system.particles.empty());
    w.s.immortal().head_flags_.bytes_b[2] = 1;
    w.Update(id, 0.625f);
    // One puff, not five: the four updates spent switched off are not made up for.
    EXPECT_EQ(w.data(id).system.particles.size(), 1u) << "switched on again, the chimney smokes";
}

// Removal needs three things at once: the request, no particles left and an age above one second.
// Each case after the first breaks just one of them.
TEST(ParticleProxyUpdate, AProxyThatAskedToGoGoesOnceEmptyAndOlderThanASecond) {
    struct case_t {
        char const* what;
        std::uint32_t remove_when_empty;
        bool with_particle;
        float now;
        bool removed;
    };
    case_t const cases[] = {
        {"empty and old", 1, false, 5.5f, true},
        {"empty but new", 1, false, 4.5f, false},
        {"still drawing", 1, true, 5.5f, false},
        {"kept", 0, false, 5.5f, false},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        world_t w;
        // A system that neither emits nor trims.
        game::ns_particles::ParticleSystem still(nullptr, nullptr);
        if (c.with_particle)
            still.particles.push_back({.spawn_time = 0.0f});
        // With the tag at 4, an update at 5.5 sees an age of 1.5 s and one at 4.5 an age of 0.5 s.
        std::uint32_t const id = w.AddProxy(std::move(still), math::box_from_min_max({0, 0, 0}, {1, 1, 1}), 4.0f);
        w.data(id).remove_when_empty = c.remove_when_empty;
        w.Update(id, c.now);
        // The update only queues the id for removal, and counting the entries also catches an id
        // queued twice.
        auto const& queue = w.s.state().entity_ids_to_remove_;
        EXPECT_EQ(std::count(queue.begin(), queue.end(), id), c.removed ? 1 : 0);
    }
}

}  // namespace
