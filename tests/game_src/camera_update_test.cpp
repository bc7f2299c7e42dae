/*
 * Checks camera behaviour from single formulas up to whole updates. The first cases pass
 * hand-worked inputs to functions for planes, yaw rate, pitch, distance, blending and replay
 * orbits; the next ones build small courses and half-pipes to test when a special view applies.
 * The CameraSession cases then run UpdateCamera on a session, handing each returned camera back in
 * as the previous one. There, preferences, player data and history events have to be in place
 * before the update that should react to them, and times rise within a test because camera state
 * carries over.
 */
#include "game_src/camera/camera_update.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game_src/character/character_models.h"
#include "game_src/session/game_data.h"
#include "game_src/events/game_event.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session_fixture.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "misc_src/live_file.h"

namespace {

// The corner index goes into each message because the caller checks eight corners in a loop.
void ExpectNear(math::Vec3<float> a, math::Vec3<float> b, float tolerance, int corner) {
    EXPECT_NEAR(a.x, b.x, tolerance) << corner;
    EXPECT_NEAR(a.y, b.y, tolerance) << corner;
    EXPECT_NEAR(a.z, b.z, tolerance) << corner;
}

// 90 degrees over a square view: the near plane at 1 m spans +-1 m, the far plane at 1000 m +-1000 m.
TEST(CameraUpdate, TheDefaultCameraSeesAlongPlusYWithZUp) {
    auto const corners = game::CameraFrustumCorners(game::MakeDefaultCamera());
    // The bits of k pick the corner: 4 chooses east or west, 2 up or down, 1 far or near. For
    // example k = 5 is east, down and far, so (1000, 1000, -1000).
    for (int k = 0; k < 8; ++k) {
        float const x = (k & 4) ? 1.0f : -1.0f;
        float const z = (k & 2) ? 1.0f : -1.0f;  // clip-space y is up, world z
        float const depth = (k & 1) ? 1000.0f : 1.0f;
        // The tolerance grows with depth, 1 mm on the near plane and 1 m on the far one, since
        // float error grows with the size of the coordinates.
        ExpectNear(corners[static_cast<std::size_t>(k)], {x * depth, depth, z * depth}, depth * 1e-3f, k);
    }
}

// Corners are found by undoing the view projection, which is impossible for this matrix. The
// comparison is exact because the eye itself is expected in all eight places.
TEST(CameraUpdate, ASingularCameraGivesCornersAtTheEye) {
    math::Camera degenerate;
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
    // Perspective 1 adds 5 to near and 20 to far, and view distance 1 adds 90 to far. Both
    // together turn {1, 480} into {6, 590}; view distance 2 adds nothing.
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
    // The rate climbs steeply: 0.01 at 15 degrees, 2 at 90 and 8 when the view is exactly
    // opposite. Beyond a full turn it stays at 16, as the 400 degree case shows.
    for (Case const c : {Case{0, 0.005f}, Case{15, 0.01f}, Case{30, 0.255f}, Case{90, 2.0f}, Case{180, 8.0f},
                         Case{270, 12.0f}, Case{360, 16.0f}, Case{400, 16.0f}})
        EXPECT_NEAR(game::ChaseYawRate(c.degrees), c.rate, 1e-5f) << c.degrees;
}

TEST(CameraUpdate, TheFollowPitchStaysWithinItsRangeAndRisesOffTheGround) {
    EXPECT_FLOAT_EQ(game::NextFollowPitch(87.0f, 120.0f, 40.0f, 1.0f), 88.0f);  // wanted above 88 stops there
    EXPECT_FLOAT_EQ(game::NextFollowPitch(50.0f, 52.0f, 4.0f, 0.1f), 60.0f);    // eye under 5 m: +10 at once
    // A quarter of the 10 degrees between 50 and 60 is covered, which gives 52.5.
    EXPECT_FLOAT_EQ(game::NextFollowPitch(50.0f, 60.0f, 40.0f, 0.25f), 52.5f);  // eased by dt
    // With a dt of 1 the easing would go all the way to -40, so the lower limit of 2 decides the
    // result.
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
    // Several factors ramp up over time. Half a second after boarding, the lift factor is halfway
    // from 1 to 1.5, so 37 * 1.25 = 46.25, and it fades the same way after leaving. A popup goes
    // towards 0.8 and is halfway at 0.15 s: 37 * 0.9 = 33.3. A setting outside the known range,
    // such as 7, counts as the normal one.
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
    // The last row fixes the order of the steps: the open menu adds its metres first and the
    // factors multiply the sum, (37 + 10) * 2 * 1.5 = 141. Multiplying first would give 121.
    for (Case const& c : cases)
        EXPECT_NEAR(game::ChaseDistance(c.in), c.want, 1e-3f) << c.what;
}

// The nearest zone counts: 1 inside a zone or within 10 m of its edge, 0 from 20 m.
TEST(CameraUpdate, TheZoneProximityIsThatOfTheNearestZone) {
    // The first two numbers of a zone are its centre and the last is its radius. From (0, -45) the
    // first zone's edge is 45 - 30 = 15 m away, halfway between 10 and 20, so the result is 0.5.
    std::vector<math::Vec4<float>> const zones = {{0, 0, 50, 30}, {100, 0, 80, 5}};
    struct Case {
        math::Vec2<float> at;
        float want;
    };
    for (Case const c : {Case{{0, 0}, 1.0f}, Case{{35, 0}, 1.0f}, Case{{0, -45}, 0.5f}, Case{{0, 55}, 0.0f},
                         Case{{80, 0}, 0.5f}, Case{{100, 12}, 1.0f}, Case{{100, -300}, 0.0f}})
        EXPECT_NEAR(game::CameraZoneProximity(c.at, zones), c.want, 1e-5f) << c.at.x << " " << c.at.y;
    // Without zones the answer is the same 0 as far away from one.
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
    // Here x is (7.2 * age - 0.1) * pi and the offset is 0.7 * strength * sin(x) / x. At age 0.1 /
    // 7.2 x passes 0, where the quotient has to be taken as its limit 1, so strength 2 gives 1.4.
    // At 3 s x is 21.5 pi and the offset is down to about -0.01.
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

// Needs a target different from the eye, because the direction is divided by its length.
math::Vec3<float> ViewOf(math::Camera const& c) {
    math::Vec3<float> const d = c.target - c.eye;
    return d / math::length(d);
}

// The rider's camera looks level along +x; the telescope 30 degrees down along +y from elsewhere.
TEST(CameraUpdate, TheTelescopeBlendMovesPositionHeadingPlanesAndLensTogether) {
    constexpr float kPi = 3.14159265f;
    math::Camera camera;
    camera.SetPerspective({640, 400}, {6, 500}, {0, 0, 10}, {10, 0, 10}, {0, 0, 1}, 60.0f);
    // Angles are in radians. Yaw turns from +x towards +y, and pitch is measured from straight up,
    // so pi / 2 is level and 2 pi / 3 is 30 degrees below the horizon.
    game::telescope_pose_t pose{.yaw = kPi / 2, .pitch = 2 * kPi / 3, .fov = 20.0f, .eye = {100, 50, 30}};
    math::Vec2<float> const mul{1.0f, 3.0f};

    // A blend of 0 has to give back the rider's view, or the picture would jump when the telescope
    // starts to take over.
    pose.blend = 0.0f;
    math::Camera const none = game::BlendTelescope(camera, pose, mul);
    ExpectNearVec(none.eye, camera.eye, "blend 0 eye");
    ExpectNearVec(none.target, camera.target, "blend 0 target");
    EXPECT_FLOAT_EQ(none.fov, 60.0f);

    pose.blend = 1.0f;
    math::Camera const full = game::BlendTelescope(camera, pose, mul);
    ExpectNearVec(full.eye, pose.eye, "blend 1 eye");
    ExpectNearVec(ViewOf(full), {0.0f, std::sqrt(3.0f) / 2, -0.5f}, "blend 1 view");
    // Once the view tilts down, the world's up is no longer perpendicular to it. The camera's up
    // has to be turned along with it and must not flip over.
    EXPECT_NEAR(math::dot(full.up, ViewOf(full)), 0.0f, 1e-4f);
    EXPECT_GT(full.up.z, 0.0f);
    EXPECT_FLOAT_EQ(full.fov, 20.0f);
    // At full blend the multiplier applies whole: near 6 * 1 and far 500 * 3.
    EXPECT_EQ(full.near_far, (math::Vec2<float>{6, 1500}));

    pose.blend = 0.5f;
    math::Camera const half = game::BlendTelescope(camera, pose, mul);
    ExpectNearVec(half.eye, {50, 25, 20}, "blend 0.5 eye");
    // Halfway between level, 6 pi / 12, and the telescope's 8 pi / 12. The angles are blended
    // rather than the targets, so the heading also lies exactly halfway, at pi / 4.
    float const polar = 7 * kPi / 12;
    ExpectNearVec(ViewOf(half), {std::sin(polar) * std::cos(kPi / 4), std::sin(polar) * std::sin(kPi / 4), std::cos(polar)},
                  "blend 0.5 view");
    EXPECT_FLOAT_EQ(half.fov, 40.0f);
    // Halfway between the rider's 500 and the telescope's 1500.
    EXPECT_NEAR(half.near_far.y, 1000.0f, 1e-3f);

    // Headings blend the shorter way round: from 170 to -170 degrees through 180.
    math::Camera west;
    west.SetPerspective({640, 400}, {6, 500}, {0, 0, 10},
                        {10 * std::cos(170 * kPi / 180), 10 * std::sin(170 * kPi / 180), 10}, {0, 0, 1}, 60.0f);
    // The two headings are 20 degrees apart through 180. A plain average of 170 and -170 would be
    // 0 and make the view face backwards.
    math::Camera const round =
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
    // Ground at height 0 lies far below the eye at 80 m, so the clearance rule leaves these cases
    // alone.
    auto const flat = [](math::Vec2<float>) { return 0.0f; };
    // At 75 m the orbit is halfway through 30 to 120, so the drop is 15 m and the aim is at 85.
    // The range {50, 50} has no width to divide by; it has to act as a step, with the full drop at
    // 60 m and the smallest at 40 m.
    for (Case const c : {Case{20, {30, 120}, 90}, Case{30, {30, 120}, 90}, Case{75, {30, 120}, 85},
                         Case{150, {30, 120}, 80}, Case{40, {50, 50}, 90}, Case{60, {50, 50}, 80}}) {
        // Yaw and pitch are in degrees here, unlike the radians of the telescope pose.
        game::replay_pose_t const pose{.focus = {0, 0, 100}, .yaw = 0, .pitch = 90, .distance = c.distance};
        math::Camera const cam = game::ReplayCamera(pose, flat, c.range, {6, 1000}, {640, 400});
        ExpectNearVec(cam.eye, {c.distance, 0, 80}, "eye");
        ExpectNearVec(cam.target, {0, 0, c.target_z}, "target");
        EXPECT_FLOAT_EQ(cam.fov, 60.0f);
        EXPECT_EQ(cam.near_far, (math::Vec2<float>{6, 1000}));
    }
    // Over high ground the eye keeps 15 m of clearance.
    math::Camera const high = game::ReplayCamera({.focus = {0, 0, 100}, .yaw = 90, .pitch = 90, .distance = 50},
                                           [](math::Vec2<float>) { return 90.0f; }, {30, 120}, {6, 1000}, {640, 400});
    // The orbit alone would put the eye at 80 m, below the ground at 90 m, so the height becomes
    // 90 + 15.
    ExpectNearVec(high.eye, {0, 50, 105}, "raised eye");
}

}  // namespace

namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;

// A half-pipe running 200 m along +y down a 20 % slope, 15 m wide on each side.
game::ns_sceneinfo_types::HalfpipeInfo StraightPipe() {
    game::ns_sceneinfo_types::HalfpipeInfo pipe;
    // The rect reaches 1.5 m further than the 15 m radius on every side, so a point can be inside
    // the rect and still outside the pipe.
    pipe.rect_min_ = {-16.5f, -16.5f};
    pipe.rect_max_ = {16.5f, 216.5f};
    for (float y : {0.0f, 50.0f, 100.0f, 150.0f, 200.0f})
        pipe.points_.push_back({V2{0.0f, y}, 15.0f});
    // Segments join neighbouring points, so there is one fewer than points: four 50 m pieces for
    // five points.
    for (std::size_t k = 1; k < pipe.points_.size(); ++k)
        pipe.segments_.push_back({pipe.points_[k - 1].first, pipe.points_[k].first});
    pipe.min_radius_ = pipe.max_radius_ = 15.0f;
    return pipe;
}

// The ground falls towards +y, so a larger y means further down the pipe.
float Slope(V2 p) {
    return -0.2f * p.y;
}

// The rect bounds the zone; within it the larger radius of each pair of points counts.
// A course running north: its start line across x = -5..5 at y = 0, then gates at y = 30 and y = 60
// offset east and west.
TEST(CameraUpdate, JustOverAStartLineTheViewTurnsTowardTheCourseAhead) {
    game::ChallengeInfo course;
    // Each gate is given by its two end points and the first gate is the start line. The middles
    // used below are (0, 0), (10, 30) and (-10, 60).
    course.gates_ = {{{-5, 0, 0}, {5, 0, 0}}, {{5, 30, 0}, {15, 30, 0}}, {{-15, 60, 0}, {-5, 60, 0}}};
    game::ChallengeInfo close_gates;  // straight north, the second gate 10 m after the line
    close_gates.gates_ = {{{-5, 0, 0}, {5, 0, 0}}, {{-5, 10, 0}, {5, 10, 0}}, {{5, 40, 0}, {15, 40, 0}}};
    // With only a start line there is no next gate to take a direction from.
    game::ChallengeInfo single_gate;
    single_gate.gates_ = {{{-5, 0, 0}, {5, 0, 0}}};
    float const north = std::numbers::pi_v<float> / 2.0f;
    float const to_first_gate = std::atan2(30.0f - 5.0f, 10.0f - 0.0f);  // from (0, 5)
    // This direction, about 72 degrees, decides whether the rider is heading down the course. It
    // differs from the heading to the gate, which depends on where the rider stands.
    float const along = std::atan2(30.0f, 10.0f);  // the course: start line middle to the next gate's
    float const degree = std::numbers::pi_v<float> / 180.0f;
    struct case_t {
        char const* what;
        std::vector<game::ChallengeInfo> challenges;
        math::Vec2<float> point;
        float heading;
        std::optional<float> expected;
    };
    // The rows close in on the limits from both sides: 19 m from the line's middle counts and 21 m
    // does not; 40 degrees off the course counts and 50 does not. At (0, 15) on the close course
    // the gate at y = 10 is behind, so the heading goes to the third gate's middle at (10, 40).
    case_t const cases[] = {
        {"just over the line, heading down the course", {course}, {0, 5}, north, to_first_gate},
        {"not yet over the line", {course}, {0, -5}, north, std::nullopt},
        {"more than 20 m from the line's middle", {course}, {0, 21}, north, std::nullopt},
        {"heading 50 degrees off the course", {course}, {0, 5}, along - 50.0f * degree, std::nullopt},
        {"heading 40 degrees off the course", {course}, {0, 5}, along + 40.0f * degree, to_first_gate},
        {"further on, the same gate is nearest", {course}, {0, 19}, north, std::atan2(30.0f - 19.0f, 10.0f)},
        {"a gate already passed is not ahead", {close_gates}, {0, 15}, north, std::atan2(40.0f - 15.0f, 10.0f)},
        {"a course of one gate has no direction", {single_gate}, {0, 5}, north, std::nullopt},
        {"the first challenge that fits counts", {single_gate, course}, {0, 5}, north, to_first_gate},
        {"no challenges", {}, {0, 5}, north, std::nullopt},
    };
    for (case_t const& c : cases) {
        std::optional<float> const got = game::ChallengeStartHeading(c.challenges, c.point, c.heading);
        // Has to be an assertion, because the check below dereferences both values.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
        if (got) {
            EXPECT_NEAR(*got, *c.expected, 1e-4f) << c.what;
        }
    }
}

TEST(CameraUpdate, APathZoneHoldsPointsNearItsCentreLine) {
    game::ns_sceneinfo_types::HalfpipeInfo narrowing;
    narrowing.rect_min_ = {-30, 290};
    narrowing.rect_max_ = {30, 410};
    // Between y = 300 and 350 the larger radius of 20 applies, so (18, 345) is inside. Between 350
    // and 400 both ends have radius 5, so (18, 375) is outside, although the rect still holds it.
    narrowing.points_ = {{{0, 300}, 20.0f}, {{0, 350}, 5.0f}, {{0, 400}, 5.0f}};
    // The first and third zones are the same, so a point in both shows that the lowest index is
    // returned.
    std::vector<game::ns_sceneinfo_types::HalfpipeInfo> const zones = {StraightPipe(), narrowing,
                                                                       StraightPipe()};
    struct Case {
        V2 at;
        std::optional<std::size_t> want;
    };
    // (16, 10) and (0, -16) lie within the rect's 16.5 m margin but more than 15 m from the centre
    // line, so the radius turns them away. (0, 230) already fails at the rect.
    for (Case const c : {Case{{0, 100}, 0}, Case{{14, 10}, 0}, Case{{16, 10}, std::nullopt},
                         Case{{0, 230}, std::nullopt}, Case{{18, 345}, 1}, Case{{18, 375}, std::nullopt},
                         Case{{0, -16}, std::nullopt}, Case{{100, 100}, std::nullopt}})
        EXPECT_EQ(game::FindPathZone(zones, c.at), c.want) << c.at.x << " " << c.at.y;
    EXPECT_EQ(game::FindPathZone({}, {0, 0}), std::nullopt);
}

// Each case is one update from a given state: whether the view is on after it, and where it looks.
TEST(CameraUpdate, ThePathFollowViewLooksBackUpThePipeFromBelowTheRider) {
    std::vector<game::ns_sceneinfo_types::HalfpipeInfo> const zones = {StraightPipe()};
    struct Case {
        char const* what;
        game::camera_path_follow_state_t before;
        game::path_follow_input_t in;
        bool want_on;
        V2 want_direction;
    };
    V2 const east{1, 0};
    V2 const north{0, 1};
    // The rider's centre is 1 m above the snow at its position. By default the skis point east,
    // across the pipe, so a refreshed direction can be told apart from the stored north.
    auto const rider = [&](V2 at, V2 eye, bool airborne = false, V2 ski = V2{1, 0}) {
        return game::path_follow_input_t{.position = at,
                                         .centre_height = Slope(at) + 1.0f,
                                         .ski_direction = ski,
                                         .eye = eye,
                                         .airborne = airborne};
    };
    // Entering needs all of it: a rider inside a zone, on the snow, before the last segment, with
    // the eye further down the pipe. Once on, only leaving the pipe ends the view. On the snow the
    // direction is taken from the skis again, so north turns into east; in the air it stays north.
    Case const cases[] = {
        {"enters with the camera further down", {}, rider({0, 20}, {0, 60}), true, east},
        {"not while the camera is up the pipe", {}, rider({0, 20}, {0, -30}), false, north},
        {"not in the air", {}, rider({0, 20}, {0, 60}, true), false, north},
        {"not on the last segment", {}, rider({0, 160}, {0, 190}), false, north},
        {"outside every zone", {}, rider({40, 20}, {0, 60}), false, north},
        {"stays on up the pipe", {.on = true, .direction = north}, rider({0, 20}, {0, -30}), true, east},
        {"stays on to the end", {.on = true, .direction = north}, rider({0, 160}, {0, 190}), true, east},
        {"keeps its direction in the air",
         {.on = true, .direction = north},
         rider({0, 20}, {0, 60}, true),
         true,
         north},
        {"ends on leaving the pipe",
         {.on = true, .direction = north},
         rider({0, 230}, {0, 260}),
         false,
         north},
    };
    for (Case const& c : cases) {
        // The update writes to the state, so it works on a copy and the table keeps its starting
        // values.
        game::camera_path_follow_state_t state = c.before;
        std::optional<game::path_follow_view_t> const view =
            game::UpdatePathFollow(zones, c.in, state, Slope);
        EXPECT_EQ(state.on, c.want_on) << c.what;
        EXPECT_EQ(view.has_value(), c.want_on) << c.what;
        if (!view)
            continue;
        EXPECT_EQ(state.direction, c.want_direction) << c.what;
        // 50 m down the pipe and 10 m along the kept direction, 30 m over the rider's centre (the
        // terrain there lies lower); aimed at the centre line 3 m below the rider, on the snow.
        V2 const eye = c.in.position + V2{0, 50} + c.want_direction * 10.0f;
        // For the first row the rider at (0, 20) has its centre at -4 + 1 = -3, so the eye is at
        // (10, 70, 27) and the target at (0, 23, -4.6).
        ExpectNearVec(view->eye, {eye.x, eye.y, c.in.centre_height + 30.0f}, c.what);
        ExpectNearVec(view->target, {0, c.in.position.y + 3.0f, Slope({0, c.in.position.y + 3.0f})}, c.what);
    }
    // Over terrain rising in front of the rider the eye keeps 4 m above the snow.
    game::camera_path_follow_state_t state{.on = true};
    auto const bump = [](V2 p) { return p.y > 60.0f ? 200.0f : 0.0f; };
    auto const view = game::UpdatePathFollow(zones, rider({0, 20}, {0, 60}), state, bump);
    ASSERT_TRUE(view.has_value());
    // The eye would be at 1 - 4 + 30 = 27 m, but it stands beyond y = 60 where the ground is at
    // 200, so it is lifted to 200 + 4.
    EXPECT_FLOAT_EQ(view->eye.z, 204.0f);
}

}  // namespace

namespace {

// A mountain of flat snow at height 0 with its start at (100, 100) facing +y, and a rider there.
class CameraSession : public ::testing::Test {
protected:
    // Everything an update reads has to exist before the first frame, so the scene, its bounds,
    // the screen size and the player are set here. View distance 0 leaves the far plane
    // unextended. The player's centre is 1 m above the skis, and the perspective is left to each
    // test.
    CameraSession() {
        game::immortal_data_t& d = session_.immortal();
        d.scene_info_ = std::make_unique<game::ns_scene::SceneInfo>();
        d.scene_info_->start_position_ = {.pos_ = {100, 100}, .dir_ = {0, 1}};
        d.editor_scene_ = std::make_unique<game::EditorScene>();
        d.editor_scene_->world_min_ = {0.0f, 0.0f};
        d.editor_scene_->world_max_ = {1000.0f, 1000.0f};
        session_.context().game_data_.drawable_size_ = {640, 400};
        session_.context().preferences_.SetInt("view_distance", 0);
        game::PlayerState& player = d.players_[0];
        player.center_ = {100, 100, 1};
        player.motion_.position_ = {100, 100, 0};
        player.motion_.heading_ = {0, 1, 0};
    }

    // The returned camera is the input of the next call, and the session's camera state carries
    // over as well, so a result depends on the updates before it.
    math::Camera Update(float t) {
        auto frame = session_.Frame(t);
        camera_ = game::UpdateCamera(37.0f, camera_, frame->info, session_.state().camera_state_);
        return camera_;
    }

    test::SessionFixture session_;
    math::Camera camera_;
};

// A new scene snaps the chase camera in front of the start, 45 degrees up at the base distance,
// and the follow camera behind it, whatever the cameras did before.
TEST_F(CameraSession, ANewSceneSnapsTheCameraToTheStartInEitherMode) {
    // At 45 degrees the 37 m split evenly into about 26.2 m ahead of the start and 26.2 m up.
    float const d = 37.0f / std::sqrt(2.0f);
    struct Case {
        std::uint32_t perspective;
        V3 eye;
    };
    float t = 1.0f;
    for (Case const c : {Case{0, {100, 100 + d, d}}, Case{1, {100, 70, 20}}}) {
        session_.context().preferences_.SetInt("perspective", static_cast<std::int32_t>(c.perspective));
        // Far from the start on purpose: a camera that snapped to the rider instead of the start
        // would fail.
        session_.immortal().players_[0].center_ = {400, 700, 1};  // wherever the rider was before
        Update(t);
        // The event lies between the two updates, so the first one leaves an ordinary camera
        // behind and the second is the one that has to snap.
        session_.history().PushEmpty(game::EEvent::NewScene, t + 0.5f);
        math::Camera const camera = Update(t + 1.0f);
        ExpectNearVec(camera.eye, c.eye, "eye");
        ExpectNearVec(camera.target, {100, 100, 0}, "target");
        // Both modes share one session, so the second has to run later than all the times of the
        // first.
        t += 2.0f;
    }
}

// The chase camera stays down the slope from a rider going along +y and looks back up at it.
TEST_F(CameraSession, TheChaseCameraWaitsAheadOfTheRider) {
    session_.context().preferences_.SetInt("perspective", 0);
    session_.history().PushEmpty(game::EEvent::NewScene, 0.5f);
    game::PlayerState& player = session_.immortal().players_[0];
    player.velocity_ = {0, 5, 0};
    // Two seconds in steps of 1/60 s. Centre and skis move together at the 5 m/s given as
    // velocity, from y = 100 to 110, so position and speed agree for any smoothing.
    for (int k = 1; k <= 120; ++k) {
        float const t = 1.0f + static_cast<float>(k) / 60.0f;
        player.center_ = {100, 100 + 5 * (t - 1), 1};
        player.motion_.position_ = {100, 100 + 5 * (t - 1), 0};
        Update(t);
    }
    // Bounds are used instead of exact positions, because the result has been eased over 120
    // updates.
    EXPECT_GT(camera_.eye.y, player.center_.y + 20.0f);
    EXPECT_NEAR(camera_.eye.x, 100.0f, 1.0f);
    EXPECT_LT(camera_.target.y, camera_.eye.y);
    EXPECT_GE(camera_.eye.z, 20.0f);
}

// A recorded run of two keys 2 s apart: the skis slide 20 m along +x at height 500.
game::GhostRecorder TwoKeyRun() {
    game::GhostRecorder run;
    run.valid = true;
    for (float x : {0.0f, 20.0f}) {
        // The middle of the skis is 1 m ahead of their rear end, so the run's focus goes from x =
        // 1 at 0 s to x = 21 at 2 s.
        game::CharacterParts parts;
        parts.push_back({.from = {x, 0, 500}, .to = {x + 2, 0, 500}, .up = {0, 0, 1}, .kind = 0});
        run.track.times.push_back(x / 10.0f);
        run.track.parts.push_back(parts);
    }
    return run;
}

// The replay camera orbits the replayed rider at the replay time while a kept run is replayed.
TEST_F(CameraSession, AReplayOrbitsTheReplayedRiderAtTheReplayTime) {
    session_.state().ghost_best_[2] = TwoKeyRun();
    struct Case {
        char const* what;
        std::uint32_t id;
        std::uint8_t store;
        float replay_time;
        bool ended;
        std::optional<V3> want;
    };
    // At 1 s the run is halfway, with the skis from 10 to 12 and the focus at 11. Times outside
    // the run hold its first or last key, so -3 s gives 1 and 9 s gives 21. A run that is not
    // kept, store 0 or an ended replay gives no focus.
    Case const cases[] = {
        {"half-way", 2, 1, 1.0f, false, V3{11, 0, 500}},
        {"before the start", 2, 1, -3.0f, false, V3{1, 0, 500}},
        {"after the end", 2, 1, 9.0f, false, V3{21, 0, 500}},
        {"from the other store", 2, 2, 1.0f, false, V3{11, 0, 500}},
        {"a run not kept", 3, 1, 1.0f, false, std::nullopt},
        {"no store", 2, 0, 1.0f, false, std::nullopt},
        {"ended", 2, 1, 1.0f, true, std::nullopt},
    };
    float t = 1.0f;
    for (Case const& c : cases) {
        game::GameEvent e;
        game::MakeEventReplayStarted(e, "run", c.id, c.store, t);
        session_.history().PushEvent(std::move(e));
        if (c.ended)
            session_.history().PushEmpty(game::EEvent::ReplayEnded, t + 0.1f);
        // The position comes from this replay time and not from the session time passed to the
        // frame.
        session_.state().replay_.time = c.replay_time;
        auto frame = session_.Frame(t + 0.5f);
        std::optional<V3> const focus = game::ReplayFocus(frame->info);
        ASSERT_EQ(focus.has_value(), c.want.has_value()) << c.what;
        if (focus)
            ExpectNearVec(*focus, *c.want, c.what);
        // Closes the replay after the frame has been read, so the next case does not begin with
        // one still running.
        session_.history().PushEmpty(game::EEvent::ReplayEnded, t + 0.6f);
        t += 1.0f;
    }

    // The update places the camera on the orbit: over the run, well above the flat snow.
    session_.context().preferences_.SetInt("perspective", 1);
    game::GameEvent e;
    game::MakeEventReplayStarted(e, "run", 2, 1, t);
    session_.history().PushEvent(std::move(e));
    session_.state().replay_.time = 1.0f;
    session_.state().replay_.yaw = 30.0f;
    math::Camera const camera = Update(t + 0.5f);
    // The tuned numbers are read from the live file instead of being written out, so the expected
    // camera stays in step when they are changed.
    math::Vec2<float> const mul = misc::live_file::get_vec2("camera.replaycam.nearfar_mul", {});
    math::Vec2<float> const nf =
        game::GetCameraNearFar(misc::live_file::get_vec2("camera.near_far.gq3", {}), 1, 0);
    // Taken after the update: only yaw and time were set here, so pitch and distance are whatever
    // the session holds by then.
    game::replay_view_t const& r = session_.state().replay_;
    // The expected camera orbits the focus at 1 s, (11, 0, 500). Flat ground at 0 lies so far
    // below that the clearance does not matter, and the planes are the follow camera's, multiplied
    // one by one.
    math::Camera const want = game::ReplayCamera(
        {.focus = {11, 0, 500}, .yaw = r.yaw, .pitch = r.pitch, .distance = r.distance},
        [](V2) { return 0.0f; }, misc::live_file::get_vec2("camera.replaycam.dist_focus_range", {}),
        {nf.x * mul.x, nf.y * mul.y}, {640, 400});
    ExpectNearVec(camera.eye, want.eye, "replay eye");
    ExpectNearVec(camera.target, want.target, "replay target");
    EXPECT_EQ(camera.near_far, want.near_far);
}

}  // namespace
