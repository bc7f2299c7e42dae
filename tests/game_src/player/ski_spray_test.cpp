// Each ski's snow spray from the rider's motion: none going straight, in the air or off the snow; in
// a turn the outer ski throws the full strength outward, along the ground and a little up, and the
// inner ski half; a board sprays from its one edge.

#include "game_src/player/ski_spray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game_src/player/player_motion.h"

namespace {

using V3 = math::Vec3<float>;

// Riding along +y on flat snow at 15 m/s, the skis' noses ahead.
game::PlayerMotion Riding(float turn_rate, V3 travel = {0.0f, 1.0f, 0.0f}) {
    game::PlayerMotion m;
    m.position_ = {0.0f, 0.0f, 0.85f};  // the snow reaches within 0.9 m: on the ground
    m.surface_ = game::TerrainContact(0.0f, {0.0f, 0.0f, 1.0f}, 100);
    m.heading_ = {0.0f, 1.0f, 0.0f};
    m.velocity_dir_ = game::NormalizeOrDefault(travel);
    m.speed_ = 15.0f;
    m.turn_rate_ = turn_rate;
    return m;
}

TEST(SkiSpray, TheOuterSkiOfATurnThrowsOutwardAndTheInnerOneHalf) {
    struct case_t {
        char const* what;
        game::PlayerMotion motion;
        float left;   // strength of the left ski (0)
        float right;  // of the right ski (1)
        float side;   // x of the direction: -1 thrown to the left, +1 to the right, 0 nothing thrown
    };
    float const full = game::kMaxSkiSprayStrength;
    game::PlayerMotion switched = Riding(0.5f);
    switched.riding_switch_ = 1;
    game::PlayerMotion board = Riding(-1.5f);
    board.sport_ = 3;
    game::PlayerMotion airborne = Riding(1.0f);
    airborne.position_.z = 3.0f;
    game::PlayerMotion water = Riding(1.0f);
    water.surface_.kind = game::kSurfaceWater;
    game::PlayerMotion tumbling = Riding(1.0f);
    tumbling.tumbling_ = 1;
    std::vector<case_t> const cases = {
        {"straight on", Riding(0.0f), 0.0f, 0.0f, 0.0f},
        {"a hard right turn: the left ski is outside", Riding(1.0f), full, 0.5f * full, -1.0f},
        {"a gentle left turn", Riding(-0.25f), 0.125f * full, 0.25f * full, 1.0f},
        {"a turn beyond the full rate", Riding(3.0f), full, 0.5f * full, -1.0f},
        // Travelling 15 degrees to the right of the skis: sliding to the right, sin 15 / 0.5 of full.
        {"a skid without a turn", Riding(0.0f, {0.258819f, 0.965926f, 0.0f}), 0.258819f * full,
         0.517638f * full, 1.0f},
        {"riding switch the rider's left ski is on the noses' right", switched, 0.25f * full, 0.5f * full,
         -1.0f},
        {"a board sprays from one edge", board, full, 0.0f, 1.0f},
        {"in the air", airborne, 0.0f, 0.0f, 0.0f},
        {"in water", water, 0.0f, 0.0f, 0.0f},
        {"tumbling", tumbling, 0.0f, 0.0f, 0.0f},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<game::ski_spray_t, 2> const spray = game::SkiSpray(c.motion);
        EXPECT_NEAR(spray[0].strength, c.left, 1e-4f);
        EXPECT_NEAR(spray[1].strength, c.right, 1e-4f);
        if (c.side == 0.0f)
            continue;
        for (game::ski_spray_t const& s : spray) {
            EXPECT_NEAR(math::length(s.direction), 1.0f, 1e-5f);
            EXPECT_NEAR(s.direction.x, c.side * 0.957826f, 1e-4f);  // outward, rising 0.3 in 1
            EXPECT_NEAR(s.direction.y, 0.0f, 1e-5f);
            EXPECT_NEAR(s.direction.z, 0.287348f, 1e-4f);
        }
    }
}

// The spray follows the ground: across a slope falling to the right it is thrown along the slope.
TEST(SkiSpray, TheSprayRunsAlongTheGroundAndRises) {
    game::PlayerMotion m = Riding(-1.0f);  // a left turn: thrown to the right, downhill
    V3 const normal = game::NormalizeOrDefault({0.5f, 0.0f, 1.0f});
    m.surface_ = game::TerrainContact(0.0f, normal, 100);
    std::array<game::ski_spray_t, 2> const spray = game::SkiSpray(m);
    V3 const downhill = game::NormalizeOrDefault({1.0f, 0.0f, -0.5f});
    V3 const want = game::NormalizeOrDefault(downhill + V3{0.0f, 0.0f, 0.3f});
    EXPECT_NEAR(spray[1].direction.x, want.x, 1e-4f);
    EXPECT_NEAR(spray[1].direction.z, want.z, 1e-4f);
    EXPECT_LT(spray[1].direction.z, 0.0f);  // still below the horizontal on a steep slope
}

}  // namespace
