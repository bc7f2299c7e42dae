// A grindable net rail under the rider's feet: it bends down fully within 1/16 s of contact and
// springs back in the same time once the feet leave it.

#include <gtest/gtest.h>

#include "game_src/player/player_motion.h"
#include "game_src/player/player_state.h"
#include "game_src/player/posture_state.h"
#include "game_src/renderers/net_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/world/world_families.h"
#include "game_src/session_fixture.h"

namespace {

using V3 = math::Vec3<float>;

struct NetPoleBend : ::testing::Test {
    test::SessionFixture s;
    game::Entity rail;
    game::ns_entitydata::NetPole* pole = nullptr;

    void SetUp() override {
        auto data = std::make_unique<game::ns_entitydata::NetPole>();
        pole = data.get();
        rail.data_ = std::move(data);
        rail.subtype_ = game::EGameItemSub::Net_Proxy_HardPole_Railable0;
        rail.shapes_.push_back({.geometry = math::Capsule{{40, 50, 1}, {60, 50, 1}, 0.4f}});
        StandAt({50, 50, 1.4f});
    }

    // The rider stands upright with its feet at `feet`.
    void StandAt(V3 feet) {
        game::PlayerState& player = s.immortal().players_[0];
        player.motion_.position_ = feet + player.motion_.up_ * (0.9f * player.motion_.up_length_);
        game::PoseUpright(player.posture_, player.motion_);
    }

    float Step(float t, float dt) {
        auto frame = s.Frame(t, dt);
        game::UpdateNetPole(rail, frame->info, frame->mutator);
        return pole->draw_lift;
    }
};

TEST_F(NetPoleBend, BendsFullyAfterASixteenthOfASecondAndSpringsBack) {
    float const dt = 1.0f / 64.0f;
    float t = 1.0f;
    std::vector<float> down;
    for (int i = 0; i < 5; ++i)
        down.push_back(Step(t += dt, dt));
    EXPECT_FLOAT_EQ(down[0], -0.0625f);
    EXPECT_FLOAT_EQ(down[2], -0.1875f);
    EXPECT_FLOAT_EQ(down[3], -0.25f);  // 1/16 s of contact
    EXPECT_FLOAT_EQ(down[4], -0.25f);  // and no further

    StandAt({50, 55, 1.4f});  // 5 m beside the rail
    std::vector<float> up;
    for (int i = 0; i < 5; ++i)
        up.push_back(Step(t += dt, dt));
    EXPECT_FLOAT_EQ(up[0], -0.1875f);
    EXPECT_FLOAT_EQ(up[3], 0.0f);  // back after 1/16 s
    EXPECT_FLOAT_EQ(up[4], 0.0f);
}

}  // namespace
