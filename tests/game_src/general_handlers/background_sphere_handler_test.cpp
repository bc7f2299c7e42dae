#include "game_src/general_handlers/background_sphere_handler.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace {

constexpr float kHalfFov = 15.0f * std::numbers::pi_v<float> / 180.0f;

math::Camera MainCamera() {
    math::Camera main;
    main.SetPerspective({1280.0f, 720.0f}, {6.0f, 500.0f}, {100.0f, 50.0f, 30.0f}, {100.0f, 150.0f, 30.0f},
                        {0.0f, 0.0f, 1.0f}, 60.0f);
    return main;
}

// The sky turns with the main camera but sees through a 30-degree lens from the origin: a direction
// 15 degrees above the view axis lies on the top edge, and one at the lens's half width (by the
// aspect of the render size, square when that size is zero) on the right edge.
TEST(BackgroundSphereCamera, LooksAlongTheMainViewThroughANarrowLensAtTheRenderAspect) {
    struct Case {
        math::Vec2<float> render_size;
        float aspect;
    };
    for (Case const c : {Case{{640.0f, 400.0f}, 1.6f}, Case{{400.0f, 800.0f}, 0.5f}, Case{{0.0f, 0.0f}, 1.0f},
                         Case{{640.0f, 0.0f}, 1.0f}}) {
        math::Camera const sky = game::BackgroundSphereCamera(MainCamera(), c.render_size);
        EXPECT_FLOAT_EQ(sky.fov, 30.0f);
        EXPECT_EQ(sky.near_far, (math::Vec2<float>{6.0f, 500.0f}));
        EXPECT_EQ(sky.eye, (math::Vec3<float>{0.0f, 0.0f, 0.0f}));

        math::Vec2<float> const ahead = sky.WorldToScreen({0.0f, 100.0f, 0.0f});
        EXPECT_NEAR(ahead.x, 0.5f, 1e-4f) << c.aspect;
        EXPECT_NEAR(ahead.y, 0.5f, 1e-4f) << c.aspect;
        math::Vec2<float> const top = sky.WorldToScreen({0.0f, 100.0f, 100.0f * std::tan(kHalfFov)});
        EXPECT_NEAR(top.y, 0.0f, 1e-3f) << c.aspect;
        math::Vec2<float> const right = sky.WorldToScreen({100.0f * std::tan(kHalfFov) * c.aspect, 100.0f, 0.0f});
        EXPECT_NEAR(right.x, 1.0f, 1e-3f) << c.aspect;
    }
}

}  // namespace
