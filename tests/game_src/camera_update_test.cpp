#include "game_src/camera_update.h"

#include <gtest/gtest.h>

#include "game_src/misc_immortal_data.h"

namespace {

void ExpectNear(math::Vec3<float> a, math::Vec3<float> b, float tolerance, int corner) {
    EXPECT_NEAR(a.x, b.x, tolerance) << corner;
    EXPECT_NEAR(a.y, b.y, tolerance) << corner;
    EXPECT_NEAR(a.z, b.z, tolerance) << corner;
}

// 90 degrees over a square view: the near plane at 1 m spans +-1 m, the far plane at 1000 m +-1000 m.
TEST(CameraUpdate, TheDefaultCameraSeesAlongPlusYWithZUp) {
    auto const corners = game::CameraFrustumCorners(game::MakeDefaultCamera());
    for (int k = 0; k < 8; ++k) {
        float const x = (k & 4) ? 1.0f : -1.0f;
        float const z = (k & 2) ? 1.0f : -1.0f;  // clip-space y is up, world z
        float const depth = (k & 1) ? 1000.0f : 1.0f;
        ExpectNear(corners[static_cast<std::size_t>(k)], {x * depth, depth, z * depth}, depth * 1e-3f, k);
    }
}

TEST(CameraUpdate, ASingularCameraGivesCornersAtTheEye) {
    Camera degenerate;
    degenerate.eye = {5, 6, 7};
    degenerate.view_projection = math::Mat4{};
    for (auto const& corner : game::CameraFrustumCorners(degenerate))
        EXPECT_EQ(corner, degenerate.eye);
}

TEST(CameraUpdate, NearAndFarPlanesGrowWithTheFollowCameraAndTheLongView) {
    struct Case {
        std::uint32_t perspective;
        std::uint32_t view_distance;
        math::Vec2<float> want;
    };
    for (Case const c : {Case{0, 0, {1, 480}}, Case{1, 0, {6, 500}}, Case{0, 1, {1, 570}}, Case{1, 1, {6, 590}},
                         Case{1, 2, {6, 500}}}) {
        math::Vec2<float> const nf = game::GetCameraNearFar({1, 480}, c.perspective, c.view_distance);
        EXPECT_EQ(nf, c.want) << c.perspective << " " << c.view_distance;
    }
    // The whole growth: near + 5, far + 110.
    EXPECT_EQ(game::GetCameraNearFar({0, 0}, 1, 1), (math::Vec2<float>{5, 110}));
}

TEST(CameraUpdate, TheChaseYawFollowsFasterTheFurtherItIsOff) {
    struct Case {
        float degrees;
        float rate;
    };
    for (Case const c : {Case{0, 0.005f}, Case{15, 0.01f}, Case{30, 0.255f}, Case{90, 2.0f}, Case{180, 8.0f},
                         Case{270, 12.0f}, Case{360, 16.0f}, Case{400, 16.0f}})
        EXPECT_NEAR(game::ChaseYawRate(c.degrees), c.rate, 1e-5f) << c.degrees;
}

TEST(CameraUpdate, TheFollowPitchStaysWithinItsRangeAndRisesOffTheGround) {
    EXPECT_FLOAT_EQ(game::NextFollowPitch(87.0f, 120.0f, 40.0f, 1.0f), 88.0f);  // wanted above 88 stops there
    EXPECT_FLOAT_EQ(game::NextFollowPitch(50.0f, 52.0f, 4.0f, 0.1f), 60.0f);    // eye under 5 m: +10 at once
    EXPECT_FLOAT_EQ(game::NextFollowPitch(50.0f, 60.0f, 40.0f, 0.25f), 52.5f);  // eased by dt
    EXPECT_FLOAT_EQ(game::NextFollowPitch(3.0f, -40.0f, 40.0f, 1.0f), 2.0f);
}

}  // namespace
