// The rider's snow spray in the world update: fast on a slope of special snow, a turning rider's
// proxy throws snow pebbles, each with a particle trail following it; slow, straight, on flat ground,
// on other ground or on a lift it throws none.

#include "game_src/world/snow_spray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../session_fixture.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/npc/npc_terrain_fixture.h"
#include "game_src/player/player_state.h"
#include "game_src/player/posture_state.h"
#include "game_src/renderers/particles/particle_proxy_data.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/world/snow_pebble_data.h"
#include "game_src/world/world_families.h"

namespace {

using V3 = math::Vec3<float>;

struct case_t {
    char const* what;
    float kmh;
    float turn_rate;  // rad/s: the spray strength grows with it, 0 going straight
    float slope;      // height gained per metre along +y
    unsigned char material;
    bool lift;
    bool thrown;
};

// Half a second of a rider at (100, 100) riding down the slope (towards -y) on the case's ground.
std::vector<std::uint32_t> PebblesThrown(case_t const& c, test::SessionFixture& s) {
    auto& d = s.immortal();
    d.editor_scene_ = test::MakeSlopeScene(c.slope);
    d.editor_scene_->grids_.material_idx_ =
        math::marray<unsigned char>({201, 201}, std::vector<unsigned char>(201 * 201, c.material));
    std::uint32_t const proxy = d.entity_tree_->AddPointBody(game::EGameItemSub::Character_PlayerProxy);
    if (c.lift) {
        game::GameEvent e;
        game::MakeEventLiftRide(e, 1, 0, 0.5f, {});
        s.history().PushEvent(std::move(e));
    }
    game::PlayerState& p = d.players_[0];
    float const ground = c.slope * 100.0f;
    p.motion_.position_ = {100.0f, 100.0f, ground + 0.85f};  // on the ground
    p.motion_.surface_ =
        game::TerrainContact(ground, game::NormalizeOrDefault({0.0f, -c.slope, 1.0f}), c.material);
    p.motion_.heading_ = {0.0f, -1.0f, 0.0f};
    p.motion_.velocity_dir_ = {0.0f, -1.0f, 0.0f};
    p.motion_.speed_ = c.kmh / 3.6f;
    p.motion_.turn_rate_ = c.turn_rate;
    p.posture_.has_pose_ = 1;
    game::PoseUpright(p.posture_, p.motion_);
    game::SyncPlayerSummary(p);
    d.players_[1] = p;
    for (int i = 0; i < 30; ++i) {
        auto frame = s.Frame(1.0f + static_cast<float>(i) / 60.0f);
        game::UpdatePlayerProxy(d.entity_tree_->entity(proxy), frame->info, frame->mutator);
    }
    return d.entity_tree_->subtype_list(game::EGameItemSub::Moving_SnowPebble);
}

TEST(SnowSpray, FastOnASlopeOfSpecialSnowATurnThrowsPebblesWithTrails) {
    std::vector<case_t> const cases = {
        {"fast in a turn on a steep slope of snow", 60.0f, 1.0f, 0.5f, 100, false, true},
        {"the same on the last special material", 60.0f, 1.0f, 0.5f, 199, false, true},
        {"at 39 km/h", 39.0f, 1.0f, 0.5f, 100, false, false},
        {"at 45 km/h going straight (spray strength 0)", 45.0f, 0.0f, 0.5f, 100, false, false},
        {"on flat ground", 60.0f, 1.0f, 0.0f, 100, false, false},
        {"on a 2 degree slope", 60.0f, 1.0f, 0.035f, 100, false, false},
        {"on ordinary ground below the special materials", 60.0f, 1.0f, 0.5f, 99, false, false},
        {"on grass", 60.0f, 1.0f, 0.5f, 202, false, false},
        {"during a lift ride", 60.0f, 1.0f, 0.5f, 100, true, false},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        test::SessionFixture s;
        std::uint64_t const cursor = s.immortal().random_cursor_;
        std::vector<std::uint32_t> const pebbles = PebblesThrown(c, s);
        EXPECT_EQ(!pebbles.empty(), c.thrown) << pebbles.size();
        if (!c.thrown)
            continue;
        EXPECT_GT(s.immortal().random_cursor_, cursor);  // the session's draws, so replays repeat
        game::EntityTree const& tree = *s.immortal().entity_tree_;
        EXPECT_EQ(tree.subtype_list(game::EGameItemSub::Particles_ParticlesProxy0).size(), pebbles.size());
        for (std::uint32_t const id : pebbles) {
            game::Entity const& e = tree.entity(id);
            auto const& pebble = dynamic_cast<game::ns_entitydata::SnowPebbleData const&>(*e.data_);
            EXPECT_GE(e.tag_, 1.0f);  // thrown at the session time
            EXPECT_FLOAT_EQ(pebble.size, 0.3f);
            EXPECT_FLOAT_EQ(pebble.drawn_size, 0.05f);
            // Off a ski of the rider, upward, at most 12 m/s times the strongest spray.
            EXPECT_NEAR(pebble.position.x, 100.0f, 0.6f);
            EXPECT_NEAR(pebble.position.y, 100.0f, 1.5f);
            EXPECT_NEAR(e.box_.max.x - e.box_.min.x, 0.1f, 1e-4f);
            EXPECT_GT(pebble.launch_direction.z, 0.0f);
            EXPECT_GT(pebble.speed, 0.0f);
            EXPECT_LE(pebble.speed, 12.0f * 0.4f + 1e-4f);
            // Its trail follows it.
            ASSERT_TRUE(pebble.trail.has_value());
            auto const& trail = dynamic_cast<game::ns_entitydata::ParticleProxyData const&>(
                *tree.entity(*pebble.trail).data_);
            EXPECT_EQ(tree.entity(*pebble.trail).subtype_, game::EGameItemSub::Particles_ParticlesProxy0);
            EXPECT_EQ(trail.target_id, id);
            EXPECT_EQ(trail.target_sub_type, game::EGameItemSub::Moving_SnowPebble);
        }
    }
}

}  // namespace
