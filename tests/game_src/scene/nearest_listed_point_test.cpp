/*
 * Checks the position and horizontal heading that FindNearestListedPoint gives for the upper end
 * of a lift. Distances run from the last point of smooth_curve_ to the listed spots; with none in
 * reach, the result lies 5 m further along the last segment and faces back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game_src/scene/scene_info.h"

namespace {

using V2 = math::Vec2<float>;

game::ns_scene::SceneInfo WithLift(std::vector<math::Vec3<float>> curve, std::vector<math::Vec4<float>> spots) {
    game::ns_scene::SceneInfo info;
    game::ns_sceneinfo_types::LiftInfo lift;
    lift.smooth_curve_ = std::move(curve);
    info.lifts_.push_back(lift);
    info.event_spots_ = std::move(spots);
    return info;
}

TEST(LiftExit, TheNearestSpotWithinThirtyMetresElseJustBeyondTheTop) {
    float const half_pi = 1.5707964f;
    struct case_t {
        char const* name;
        std::vector<math::Vec4<float>> spots;
        V2 pos;
        V2 dir;
    };
    // A spot's fourth number is an angle from +x: pi / 2 gives (0, 1) and 0 gives (1, 0). The 30 m
    // limit is inclusive, and on a tie the earlier spot stays.
    case_t const cases[] = {
        {"no spots", {}, {0, 105}, {0, -1}},
        {"a spot 30 m away", {{30, 100, 50, half_pi}}, {30, 100}, {0, 1}},
        {"a spot just past 30 m", {{30.01f, 100, 50, 0}}, {0, 105}, {0, -1}},
        {"the nearer of two", {{20, 100, 50, 0}, {10, 100, 50, 0}}, {10, 100}, {1, 0}},
        {"the first of equals", {{10, 100, 50, 0}, {-10, 100, 50, half_pi}}, {10, 100}, {1, 0}},
    };
    for (auto const& c : cases) {
        auto const info = WithLift({{0, 0, 0}, {0, 50, 20}, {0, 100, 50}}, c.spots);
        auto const exit = game::ns_scene::FindNearestListedPoint(info, 0);
        ASSERT_TRUE(exit) << c.name;
        EXPECT_NEAR(exit->pos_.x, c.pos.x, 1e-5f) << c.name;
        EXPECT_NEAR(exit->pos_.y, c.pos.y, 1e-5f) << c.name;
        EXPECT_NEAR(exit->dir_.x, c.dir.x, 1e-5f) << c.name;
        EXPECT_NEAR(exit->dir_.y, c.dir.y, 1e-5f) << c.name;
    }
}

TEST(LiftExit, ALiftWithoutALastSegmentFacesBackAlongY) {
    // Both points share x and y, so the segment has no horizontal direction; +y is taken instead,
    // giving y = 4 + 5 = 9.
    auto const info = WithLift({{4, 4, 0}, {4, 4, 9}}, {});
    auto const exit = game::ns_scene::FindNearestListedPoint(info, 0);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->pos_, (V2{4, 9}));
    EXPECT_EQ(exit->dir_, (V2{0, -1}));
}

}  // namespace
