// The one-step motion of thrown and rolling objects: flight, sliding with friction, stopping, the
// speed cap with its drag, and sliding down a slope from rest.

#include "game_src/player/ballistic_step.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using V3 = math::Vec3<float>;

// One step's input and the expected result; the time step is the same for all cases and is not
// part of it.
struct case_t {
    char const* what;
    V3 position;
    V3 velocity;
    V3 normal;
    float ground;
    float friction;
    float cap;
    float max_angle;
    float drag;
    V3 want_position;
    V3 want_velocity;
};

TEST(BallisticStep, FliesSlidesAndStopsOverTheGround) {
    constexpr float t = 0.1f;
    V3 const up{0.0f, 0.0f, 1.0f};
    // Velocity changes first and the new velocity moves the object: gravity takes 9.82 * 0.1 =
    // 0.982, so the falling object ends at 5 - 0.0982 = 4.9018. Friction 0.5 costs 10 * 0.1 * 0.5
    // = 0.5 of the speed, which leaves 9.5. In the capped case (10, -0.982) is shortened to length
    // 5, giving (4.976, -0.489), and then only the horizontal part loses 1. On the slope, gravity
    // without its part along the normal is (0, 4.7136, -3.5352), and a tenth of that is the new
    // velocity.
    std::vector<case_t> const cases = {
        {"in the air only gravity acts", {0, 0, 5}, {10, 0, 0}, up, 0.0f, 0.5f, 100.0f, 1.0f, 0.0f,
         {1.0f, 0.0f, 4.9018f}, {10.0f, 0.0f, -0.982f}},
        {"on flat ground it slides and loses 10 t of speed per unit of friction", {0, 0, 0}, {10, 0, 0}, up, 0.0f,
         0.5f, 100.0f, 1.0f, 0.0f, {0.95f, 0.0f, 0.0f}, {9.5f, 0.0f, 0.0f}},
        {"friction beyond 1 counts as 1", {0, 0, 0}, {10, 0, 0}, up, 0.0f, 3.0f, 100.0f, 1.0f, 0.0f,
         {0.9f, 0.0f, 0.0f}, {9.0f, 0.0f, 0.0f}},
        {"slower than the loss it stops on the ground", {2, 3, -1}, {0.3f, 0, 0}, up, 0.0f, 1.0f, 100.0f, 1.0f, 0.0f,
         {2.0f, 3.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"leaving the ground within the angle it flies", {0, 0, 0}, {0, 0, 5}, up, 0.0f, 1.0f, 100.0f, 0.5f, 0.0f,
         {0.0f, 0.0f, 0.4018f}, {0.0f, 0.0f, 4.018f}},
        {"the cap shortens the speed, the drag the horizontal part", {0, 0, 5}, {10, 0, 0}, up, 0.0f, 0.0f, 5.0f,
         1.0f, 0.1f, {0.397606f, 0.0f, 4.951135f}, {3.97606f, 0.0f, -0.488649f}},
        {"at rest on a slope it starts down the fall line", {0, 0, 2}, {0, 0, 0}, {0, 0.6f, 0.8f}, 2.0f, 0.0f, 100.0f,
         1.0f, 0.0f, {0.0f, 0.047136f, 1.964648f}, {0.0f, 0.47136f, -0.35352f}},
    };
    for (case_t const& c : cases) {
        game::ballistic_point_t const r = game::PredictBallisticPoint(c.position, c.velocity, c.normal, c.ground, t,
                                                                      c.friction, c.cap, c.max_angle, c.drag);
        // Turns a vector into an array so that a failure can name the axis that is off.
        auto const axes = [](V3 v) { return std::array<float, 3>{v.x, v.y, v.z}; };
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(axes(r.position)[i], axes(c.want_position)[i], 1e-4f) << c.what << ", position axis " << i;
            EXPECT_NEAR(axes(r.velocity)[i], axes(c.want_velocity)[i], 1e-4f) << c.what << ", velocity axis " << i;
        }
    }
}

}  // namespace
