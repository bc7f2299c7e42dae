// A snow pebble in the world update: it flies and rolls over the terrain, shrinks a little, keeps its
// box around itself, presses marks into the snow while it moves and goes after 15 s with its trail;
// far outside the view it waits.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "../session_fixture.h"
#include "game_src/npc/npc_terrain_fixture.h"
#include "game_src/renderers/particles/particle_proxy_data.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/session_state.h"
#include "game_src/skimarks/skimarks_handler.h"
#include "game_src/world/snow_pebble_data.h"
#include "game_src/world/world_families.h"
#include "math_src/bounds.h"

namespace {

using game::ns_entitydata::SnowPebbleData;
using V3 = math::Vec3<float>;

constexpr float kStep = 1.0f / 60.0f;
constexpr std::int32_t kCells = 201;

// Flat snow at height 0 seen by the session's camera (at the origin, looking along +y); ski marks
// over (10, 90)..(30, 110), ten cells per metre.
struct world_t {
    test::SessionFixture s;

    world_t() {
        auto& d = s.immortal();
        d.editor_scene_ = test::MakeSlopeScene(0.0f);
        d.editor_scene_->skimarks_bounds_ = {10.0f, 90.0f, 30.0f, 110.0f};
        d.skimarks_handler_ = game::ns_skimarkshandler::SkimarksHandler(
            math::marray<unsigned char>({kCells, kCells}, std::vector<unsigned char>(kCells * kCells, 255)));
    }
    game::EntityTree& tree() { return *s.immortal().entity_tree_; }
    std::uint32_t Add(V3 position, V3 velocity, float thrown_at) {
        SnowPebbleData p;
        p.position = position;
        p.direction = velocity;
        p.speed = 1.0f;
        math::BoundingBox const box =
            math::box_from_min_max(position - V3{0.05f, 0.05f, 0.05f}, position + V3{0.05f, 0.05f, 0.05f});
        return game::AddSnowPebbleEntity(tree(), box, p, thrown_at);
    }
    SnowPebbleData& pebble(std::uint32_t id) {
        return dynamic_cast<SnowPebbleData&>(*tree().entity(id).data_);
    }
    void Update(std::uint32_t id, float time) {
        auto frame = s.Frame(time, kStep);
        game::UpdateSnowPebble(tree().entity(id), frame->info, frame->mutator);
    }
    bool Marked() { return !s.immortal().skimarks_handler_.dirty_rects_.empty(); }
    std::vector<std::uint32_t> const& removals() { return s.state().entity_ids_to_remove_; }
};

// Thrown up at 3 m/s from 1 m above the snow, it rises 0.46 m, falls, slides on and comes to rest;
// its drawn size goes from the thrown 0.3 m to 0.27 m over 4 s, and its box follows it.
TEST(SnowPebbleUpdate, APebbleFliesLandsAndStopsShrinkingALittle) {
    world_t w;
    std::uint32_t const id = w.Add({20, 100, 1}, game::NormalizeOrDefault({0, 2, 3}) * 3.6055513f, 0.0f);
    float highest = 0.0f;
    for (int i = 1; i <= 300; ++i) {
        float const t = static_cast<float>(i) * kStep;
        w.Update(id, t);
        SnowPebbleData const& p = w.pebble(id);
        highest = std::max(highest, p.position.z);
        EXPECT_NEAR(math::length(p.direction), 1.0f, 1e-5f);
        game::Entity const& e = w.tree().entity(id);
        EXPECT_NEAR(e.box_.centre.y, p.position.y, 1e-4f);
        EXPECT_NEAR(e.box_.max.z - e.box_.min.z, p.drawn_size, 1e-4f);
        if (i == 120) {
            EXPECT_NEAR(p.drawn_size, 0.285f, 1e-4f);  // halfway through its shrinking
        }
    }
    SnowPebbleData const& p = w.pebble(id);
    EXPECT_NEAR(highest, 1.0f + 9.0f / (2.0f * 9.82f), 0.05f);
    EXPECT_NEAR(p.position.z, 0.0f, 1e-4f);  // on the snow
    EXPECT_GT(p.position.y, 101.0f);         // carried along +y
    EXPECT_FLOAT_EQ(p.speed, 0.0f);          // friction stopped it
    EXPECT_FLOAT_EQ(p.drawn_size, 0.27f);
    EXPECT_TRUE(w.removals().empty());
}

// On the snow it presses a mark while faster than 2 km/h (0.5555 m/s after its step); in the air,
// or too slow, it leaves none.
TEST(SnowPebbleUpdate, ItMarksTheSnowOnlyWhileRollingFastEnough) {
    struct case_t {
        char const* what;
        V3 position;
        V3 velocity;
        bool marked;
    };
    std::vector<case_t> const cases = {
        {"rolling at 1 m/s", {20, 100, 0}, {0, 1, 0}, true},
        {"rolling at 0.6 m/s, 0.52 m/s after the step", {20, 100, 0}, {0, 0.6f, 0}, false},
        {"flying 2 m above the snow", {20, 100, 2}, {0, 5, 0}, false},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        world_t w;
        std::uint32_t const id = w.Add(c.position, {}, 0.0f);
        w.pebble(id).direction = game::NormalizeOrDefault(c.velocity);
        w.pebble(id).speed = math::length(c.velocity);
        w.Update(id, 1.0f);
        EXPECT_EQ(w.Marked(), c.marked);
    }
}

// At 15.1 s the pebble and its trail go in one update: the trail is finished and both are queued for
// removal; at 14.9 s both stay.
TEST(SnowPebbleUpdate, AfterFifteenSecondsItGoesWithItsTrail) {
    for (float const age : {14.9f, 15.1f}) {
        SCOPED_TRACE(age);
        world_t w;
        std::uint32_t const id = w.Add({20, 100, 0}, {0, 1, 0}, 2.0f);
        math::BoundingBox const box = w.tree().entity(id).box_;
        auto trail = std::make_unique<game::ns_entitydata::ParticleProxyData>(
            game::ns_particles::ParticleSystem(nullptr, nullptr));
        std::uint32_t const trail_id = game::AddParticleProxyEntity(w.tree(), box, std::move(trail));
        w.pebble(id).trail = trail_id;
        w.Update(id, 2.0f + age);
        bool const gone = age > 15.0f;
        auto const queued = [&](std::uint32_t x) {
            return std::count(w.removals().begin(), w.removals().end(), x);
        };
        EXPECT_EQ(queued(id), gone ? 1 : 0);
        EXPECT_EQ(queued(trail_id), gone ? 1 : 0);
        auto const& proxy =
            dynamic_cast<game::ns_entitydata::ParticleProxyData const&>(*w.tree().entity(trail_id).data_);
        EXPECT_EQ(proxy.disabled, gone ? 1 : 0);
    }
}

// More than 10 m outside the view a pebble neither moves nor ages out.
TEST(SnowPebbleUpdate, FarOutsideTheViewItWaits) {
    world_t w;
    std::uint32_t const id = w.Add({20, -100, 1}, {0, 1, 0}, 0.0f);
    math::BoundingBox const box = w.tree().entity(id).box_;
    w.Update(id, 20.0f);
    EXPECT_TRUE(w.removals().empty());
    EXPECT_EQ(w.pebble(id).position, (V3{20, -100, 1}));
    EXPECT_TRUE(math::same_corners(w.tree().entity(id).box_, box));
    EXPECT_FALSE(w.Marked());
}

// Left behind the camera a pebble is never visited again; the rider's proxy, updated every frame,
// still ends it with its trail once it is older than 15 s.
TEST(SnowPebbleUpdate, ThePlayersProxyEndsOldPebblesWhereverTheyLie) {
    for (float const age : {14.9f, 15.1f}) {
        SCOPED_TRACE(age);
        world_t w;
        std::uint32_t const id = w.Add({20, -100, 1}, {0, 1, 0}, 2.0f);
        std::uint32_t const trail_id =
            game::AddParticleProxyEntity(w.tree(), w.tree().entity(id).box_,
                                         std::make_unique<game::ns_entitydata::ParticleProxyData>(
                                             game::ns_particles::ParticleSystem(nullptr, nullptr)));
        w.pebble(id).trail = trail_id;
        std::uint32_t const proxy = w.tree().AddPointBody(game::EGameItemSub::Character_PlayerProxy);
        {
            auto frame = w.s.Frame(2.0f + age, kStep);
            game::UpdatePlayerProxy(w.tree().entity(proxy), frame->info, frame->mutator);
        }
        bool const gone = age > 15.0f;
        EXPECT_EQ(std::count(w.removals().begin(), w.removals().end(), id), gone ? 1 : 0);
        EXPECT_EQ(std::count(w.removals().begin(), w.removals().end(), trail_id), gone ? 1 : 0);
    }
}

}  // namespace
