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

}  // namespace
