#include "game_src/camera_update.h"

#include <cmath>
#include <vector>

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

namespace {

// Each case changes one input of the normal setting's 37 m (or combines a few); the factors multiply.
TEST(CameraUpdate, TheChaseDistanceFollowsTheSettingMenuLiftPopupAndScreen) {
    struct Case {
        char const* what;
        game::chase_distance_input_t in;
        float want;
    };
    using In = game::chase_distance_input_t;
    Case const cases[] = {
        {"normal", In{}, 37.0f},
        {"near", In{.camera_distance = 0}, 27.75f},
        {"very far", In{.camera_distance = 3}, 74.0f},
        {"unknown setting", In{.camera_distance = 7}, 37.0f},
        {"menu open 1.5 s", In{.menu_open_for = 1.5f}, 42.0f},
        {"menu open long", In{.menu_open_for = 30.0f}, 47.0f},
        {"far camera switch", In{.far_camera = true}, 74.0f},
        {"portrait", In{.portrait = true}, 55.5f},
        {"lift boarded 0.5 s ago", In{.lift_time = 0.5f, .riding = true}, 46.25f},
        {"riding a lift", In{.lift_time = 5.0f, .riding = true}, 55.5f},
        {"lift left 0.5 s ago", In{.lift_time = 0.5f}, 46.25f},
        {"lift left long ago", In{.lift_time = 60.0f}, 37.0f},
        {"far setting ignores the lift", In{.camera_distance = 2, .lift_time = 5.0f, .riding = true}, 48.1f},
        {"top to bottom challenge", In{.top_to_bottom = true}, 46.25f},
        {"very far ignores the challenge", In{.camera_distance = 3, .top_to_bottom = true}, 74.0f},
        {"popup opening", In{.popup_time = 0.15f, .popup_open = true}, 33.3f},
        {"popup open", In{.popup_time = 5.0f, .popup_open = true}, 29.6f},
        {"popup closed", In{.popup_time = 5.0f}, 37.0f},
        {"distance lesson at 40 s", In{.tutorial_play_time = 40.0f}, 32.375f},
        {"screen ratio", In{.screen_ratio_factor = 1.3f}, 48.1f},
        {"menu, switch and portrait", In{.menu_open_for = 3.0f, .far_camera = true, .portrait = true}, 141.0f},
    };
    for (Case const& c : cases)
        EXPECT_NEAR(game::ChaseDistance(c.in), c.want, 1e-3f) << c.what;
}

// The nearest zone counts: 1 inside a zone or within 10 m of its edge, 0 from 20 m.
TEST(CameraUpdate, TheZoneProximityIsThatOfTheNearestZone) {
    std::vector<math::Vec4<float>> const zones = {{0, 0, 50, 30}, {100, 0, 80, 5}};
    struct Case {
        math::Vec2<float> at;
        float want;
    };
    for (Case const c : {Case{{0, 0}, 1.0f}, Case{{35, 0}, 1.0f}, Case{{0, -45}, 0.5f}, Case{{0, 55}, 0.0f},
                         Case{{80, 0}, 0.5f}, Case{{100, 12}, 1.0f}, Case{{100, -300}, 0.0f}})
        EXPECT_NEAR(game::CameraZoneProximity(c.at, zones), c.want, 1e-5f) << c.at.x << " " << c.at.y;
    EXPECT_EQ(game::CameraZoneProximity({0, 0}, {}), 0.0f);
}

// A damped swing: full strength where x passes 0, through 0 at x = pi, small after 3 s.
TEST(CameraUpdate, ALandingBumpSwingsAndDiesAway) {
    constexpr float kPi = 3.14159265f;
    struct Case {
        float strength;
        float age;
        float want;
    };
    for (Case const c : {Case{1.0f, 0.0f, 0.7f * std::sin(-0.1f * kPi) / (-0.1f * kPi)},
                         Case{2.0f, 0.1f / 7.2f, 1.4f}, Case{1.0f, 1.1f / 7.2f, 0.0f},
                         Case{1.0f, 3.0f, 0.7f * std::sin(21.5f * kPi) / (21.5f * kPi)}, Case{0.0f, 0.5f, 0.0f}})
        EXPECT_NEAR(game::BumpOffset(c.strength, c.age), c.want, 1e-4f) << c.strength << " " << c.age;
}

void ExpectNearVec(math::Vec3<float> a, math::Vec3<float> b, char const* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

math::Vec3<float> ViewOf(Camera const& c) {
    math::Vec3<float> const d = c.target - c.eye;
    return d / math::length(d);
}

// The rider's camera looks level along +x; the telescope 30 degrees down along +y from elsewhere.
TEST(CameraUpdate, TheTelescopeBlendMovesPositionHeadingPlanesAndLensTogether) {
    constexpr float kPi = 3.14159265f;
    Camera camera;
    camera.SetPerspective({640, 400}, {6, 500}, {0, 0, 10}, {10, 0, 10}, {0, 0, 1}, 60.0f);
    game::telescope_pose_t pose{.yaw = kPi / 2, .pitch = 2 * kPi / 3, .fov = 20.0f, .eye = {100, 50, 30}};
    math::Vec2<float> const mul{1.0f, 3.0f};

    pose.blend = 0.0f;
    Camera const none = game::BlendTelescope(camera, pose, mul);
    ExpectNearVec(none.eye, camera.eye, "blend 0 eye");
    ExpectNearVec(none.target, camera.target, "blend 0 target");
    EXPECT_FLOAT_EQ(none.fov, 60.0f);

    pose.blend = 1.0f;
    Camera const full = game::BlendTelescope(camera, pose, mul);
    ExpectNearVec(full.eye, pose.eye, "blend 1 eye");
    ExpectNearVec(ViewOf(full), {0.0f, std::sqrt(3.0f) / 2, -0.5f}, "blend 1 view");
    EXPECT_NEAR(math::dot(full.up, ViewOf(full)), 0.0f, 1e-4f);
    EXPECT_GT(full.up.z, 0.0f);
    EXPECT_FLOAT_EQ(full.fov, 20.0f);
    EXPECT_EQ(full.near_far, (math::Vec2<float>{6, 1500}));

    pose.blend = 0.5f;
    Camera const half = game::BlendTelescope(camera, pose, mul);
    ExpectNearVec(half.eye, {50, 25, 20}, "blend 0.5 eye");
    float const polar = 7 * kPi / 12;
    ExpectNearVec(ViewOf(half), {std::sin(polar) * std::cos(kPi / 4), std::sin(polar) * std::sin(kPi / 4), std::cos(polar)},
                  "blend 0.5 view");
    EXPECT_FLOAT_EQ(half.fov, 40.0f);
    EXPECT_NEAR(half.near_far.y, 1000.0f, 1e-3f);

    // Headings blend the shorter way round: from 170 to -170 degrees through 180.
    Camera west;
    west.SetPerspective({640, 400}, {6, 500}, {0, 0, 10},
                        {10 * std::cos(170 * kPi / 180), 10 * std::sin(170 * kPi / 180), 10}, {0, 0, 1}, 60.0f);
    Camera const round =
        game::BlendTelescope(west, {.blend = 0.5f, .yaw = -170 * kPi / 180, .pitch = kPi / 2, .eye = {0, 0, 10}}, mul);
    ExpectNearVec(ViewOf(round), {-1, 0, 0}, "shortest way");
}

// Level orbit 'distance' m east of a focus at 100 m: the eye sits 20 m below the orbit point and
// the aim drops from 10 to 20 m below the focus as the orbit widens over the focus range.
TEST(CameraUpdate, TheReplayCameraAimsFurtherBelowTheRunAsItOrbitsWider) {
    struct Case {
        float distance;
        math::Vec2<float> range;
        float target_z;
    };
    auto const flat = [](math::Vec2<float>) { return 0.0f; };
    for (Case const c : {Case{20, {30, 120}, 90}, Case{30, {30, 120}, 90}, Case{75, {30, 120}, 85},
                         Case{150, {30, 120}, 80}, Case{40, {50, 50}, 90}, Case{60, {50, 50}, 80}}) {
        game::replay_pose_t const pose{.focus = {0, 0, 100}, .yaw = 0, .pitch = 90, .distance = c.distance};
        Camera const cam = game::ReplayCamera(pose, flat, c.range, {6, 1000}, {640, 400});
        ExpectNearVec(cam.eye, {c.distance, 0, 80}, "eye");
        ExpectNearVec(cam.target, {0, 0, c.target_z}, "target");
        EXPECT_FLOAT_EQ(cam.fov, 60.0f);
        EXPECT_EQ(cam.near_far, (math::Vec2<float>{6, 1000}));
    }
    // Over high ground the eye keeps 15 m of clearance.
    Camera const high = game::ReplayCamera({.focus = {0, 0, 100}, .yaw = 90, .pitch = 90, .distance = 50},
                                           [](math::Vec2<float>) { return 90.0f; }, {30, 120}, {6, 1000}, {640, 400});
    ExpectNearVec(high.eye, {0, 50, 105}, "raised eye");
}

}  // namespace
