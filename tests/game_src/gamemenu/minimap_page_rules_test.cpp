// The map page's rules: what a tap selects, what the bottom centre button offers, the side buttons'
// targets, the camera easing, the track smoothing and the pin's long press and edges.

#include "game_src/gamemenu/minimap_page_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "util_src/exception.h"

namespace {

using namespace game::ns_gamemenu;

// ChooseTapSelection picks from five pairs of distance and index, in the order player, challenge,
// lift, top-trick spot, ski pass. A distance of 10.0 stands for a kind with nothing close. The
// reach ends just before 0.1: a challenge at exactly 0.1 selects nothing, although it is by far
// the nearest.
TEST(ChooseTapSelection, TheNearestKindWithinReachIsSelected) {
    struct row_t {
        char const* what;
        pick_candidates_t c;
        // Whole highlight_t values are compared, so a row also fails when a second kind is
        // selected besides the expected one.
        highlight_t expected;
    };
    // On a tie the challenge beats the lift, and the player is selected together with the
    // challenge. Player and challenge both at 0.03 set player_ and cidx_ 2, but with the player at
    // 0.01 and the challenge at 0.03 only the player is selected: being within reach is not
    // enough.
    row_t const rows[] = {
        {"nothing near", {{{0.2f, 0}, {0.3f, 1}, {0.15f, 2}, {10.0f, 0}, {10.0f, 0}}}, {}},
        {"exactly at the reach", {{{10.0f, 0}, {0.1f, 3}, {10.0f, 0}, {10.0f, 0}, {10.0f, 0}}}, {}},
        {"a lift", {{{10.0f, 0}, {0.05f, 1}, {0.02f, 4}, {10.0f, 0}, {10.0f, 0}}}, {.lidx_ = 4}},
        {"lift and challenge tie: the challenge",
         {{{10.0f, 0}, {0.02f, 1}, {0.02f, 4}, {10.0f, 0}, {10.0f, 0}}},
         {.cidx_ = 1}},
        {"player and challenge tie: both",
         {{{0.03f, 0}, {0.03f, 2}, {0.05f, 4}, {10.0f, 0}, {10.0f, 0}}},
         {.cidx_ = 2, .player_ = true}},
        {"the player alone",
         {{{0.01f, 0}, {0.03f, 2}, {10.0f, 0}, {10.0f, 0}, {10.0f, 0}}},
         {.player_ = true}},
        {"a top-trick spot", {{{10.0f, 0}, {10.0f, 0}, {10.0f, 0}, {0.04f, 3}, {0.05f, 1}}}, {.fidx_ = 3}},
        {"a ski pass", {{{10.0f, 0}, {10.0f, 0}, {10.0f, 0}, {0.09f, 3}, {0.05f, 2}}}, {.skipass_idx_ = 2}},
    };
    for (row_t const& r : rows)
        EXPECT_EQ(ChooseTapSelection(r.c), r.expected) << r.what;
}

// A situation becomes a label key, an optional number and an action, and the order of the cases
// decides. The same never ridden lift offers a pin when here is true, but on another open mountain
// it falls through to the pass label, with a count of 0 and no action.
TEST(ChooseLowerCenterCase, TheFirstMatchingCaseSetsLabelAndAction) {
    using L = lower_center_situation_t;
    L::lift_t const never_ridden{.required = 0, .first_same_required = 0, .rides = 0};
    L::lift_t const ridden{.required = 0, .first_same_required = 0, .rides = 3};
    // The two requirements differ so that the row shows which one is used: with 3 passes the count
    // is 7 - 3 = 4, not 9 - 3 = 6.
    L::lift_t const dear{.required = 9, .first_same_required = 7, .rides = 0};
    L::challenge_t const started{.required = 2, .starts = 1};
    // The trial flag changes only the label, from "Go to challenge" to "Go to trial"; the action
    // is GoChallenge for both.
    L::challenge_t const trial{.required = 0, .starts = 1, .trial = true};
    L::challenge_t const fresh{.required = 0, .starts = 0};
    // With 4 passes 9 - 4 = 5 are missing. Unlike a lift above the passes, which gets no action,
    // this challenge still offers a pin through PinChallengeStartStay.
    L::challenge_t const locked{.required = 9, .starts = 0};
    struct row_t {
        char const* what;
        L s;
        std::string_view key;
        // Set only with the missing-pass label. "Travel to {}" has a placeholder too, but its
        // count stays empty because what goes in there is no number of passes.
        std::optional<std::uint64_t> count;
        ELowerAction action;
    };
    row_t const rows[] = {
        {"another open mountain, nothing selected",
         {.here = false, .unlocked = true},
         "Travel to {}",
         {},
         ELowerAction::TravelMountain},
        {"a ridden lift",
         {.here = true, .unlocked = true, .passes = 1, .lift = ridden},
         "Ride lift",
         {},
         ELowerAction::RideLift},
        {"a lift never ridden here",
         {.here = true, .unlocked = true, .lift = never_ridden},
         "Place map pin at lift start",
         {},
         ELowerAction::PinLiftStart},
        {"a lift never ridden on another open mountain",
         {.here = false, .unlocked = true, .passes = 5, .lift = never_ridden},
         "+{} ski passes to unlock",
         0u,
         ELowerAction::None},
        {"a lift above the passes: the first lift of the name counts",
         {.here = true, .passes = 3, .lift = dear},
         "+{} ski passes to unlock",
         4u,
         ELowerAction::None},
        {"after a finished challenge",
         {.here = true, .challenge = L::challenge_t{.from_finish = true}},
         "Back to game",
         {},
         ELowerAction::BackAfterFinish},
        {"the player", {.here = true, .player = true}, "Back to game", {}, ELowerAction::BackToGame},
        {"a collected pass to travel to",
         {.here = true, .pass_ok = true, .pass_travels = true},
         "Go to ski pass",
         {},
         ELowerAction::GoSkipass},
        {"a collected pass without travel",
         {.here = true, .pass_ok = true},
         "Cannot go here",
         {},
         ELowerAction::Nothing},
        {"a started challenge",
         {.here = true, .passes = 2, .challenge = started},
         "Go to challenge",
         {},
         ELowerAction::GoChallenge},
        {"a started trial on another open mountain",
         {.unlocked = true, .challenge = trial},
         "Go to trial",
         {},
         ELowerAction::GoChallenge},
        {"a challenge never started here",
         {.here = true, .challenge = fresh},
         "Place map pin at challenge start",
         {},
         ELowerAction::PinChallengeStart},
        {"a challenge above the passes here",
         {.here = true, .passes = 4, .challenge = locked},
         "+{} ski passes to unlock",
         5u,
         ELowerAction::PinChallengeStartStay},
        {"a locked mountain",
         {.here = false, .unlocked = false, .player = true},
         "",
         {},
         ELowerAction::Nothing},
    };
    for (row_t const& r : rows) {
        lower_center_case_t const c = ChooseLowerCenterCase(r.s);
        EXPECT_FALSE(c.keep_label) << r.what;
        EXPECT_EQ(c.key, r.key) << r.what;
        EXPECT_EQ(c.count, r.count) << r.what;
        EXPECT_EQ(c.action, r.action) << r.what;
        // Grey goes with the missing-pass label, not with the action: the locked challenge is grey
        // although it can still be pinned, and "Cannot go here" is not grey although its action is
        // Nothing.
        EXPECT_EQ(c.grey, r.key == "+{} ski passes to unlock") << r.what;
    }
    // Here with nothing selected nothing matches: the label stays while the button fades out.
    L const idle{.here = true, .unlocked = true};
    EXPECT_TRUE(ChooseLowerCenterCase(idle).keep_label);
    EXPECT_FALSE(LowerCenterShown(idle));
    // On another mountain the button shows even with nothing selected, while here it takes a
    // selection such as the lift below.
    EXPECT_TRUE(LowerCenterShown(L{.here = false}));
    EXPECT_TRUE(LowerCenterShown(L{.here = true, .lift = ridden}));
}

// The result is the pair of next and previous key. At either end the current key itself comes
// back, so from 5 the next target is 5 again and not 0.
TEST(SideButtonTargets, TheListDoesNotWrap) {
    // The keys have gaps, so a target must be the neighbouring entry of the map; adding or
    // subtracting 1 would give keys that do not exist.
    boost::container::flat_map<std::uint64_t, std::string> const visible{{0, "a"}, {2, "b"}, {5, "c"}};
    EXPECT_EQ(SideButtonTargets(visible, 0), std::make_pair(std::uint64_t{2}, std::uint64_t{0}));
    EXPECT_EQ(SideButtonTargets(visible, 2), std::make_pair(std::uint64_t{5}, std::uint64_t{0}));
    EXPECT_EQ(SideButtonTargets(visible, 5), std::make_pair(std::uint64_t{5}, std::uint64_t{2}));
    // 3 lies between two keys but is not one itself. The current key must be in the map, which
    // also rules out an empty map.
    EXPECT_THROW(SideButtonTargets(visible, 3), util::exception);
    EXPECT_THROW(SideButtonTargets({}, 0), util::exception);
}

// One call moves the current camera a quarter of the remaining way to the target. The target is
// passed first and is itself changed, because its limits are written back into it.
TEST(EaseMinimapCamera, MovesAQuarterOfTheWayAndTurnsTheShortWay) {
    // The expected values build on the defaults of a fresh camera: position (0, 0), height 1200
    // and a fov of 60.
    minimap_camera_t target, current;
    target.pos_ = {400.0f, -800.0f};
    target.height_ = 2000.0f;
    target.fov_ = 200.0f;  // clamped to the range first
    target.polar_ = 1.0f;
    current.yaw_ = 0.1f;
    target.yaw_ = 2.0f * std::numbers::pi_v<float> - 0.3f;  // 0.4 clockwise the short way
    EaseMinimapCamera(target, current, {15.0f, 75.0f});
    EXPECT_FLOAT_EQ(target.fov_, 75.0f);
    // The step is measured to the clamped fov: 60 + 15 / 4 = 63.75. Measured to the requested 200
    // it would have been 95, outside the range.
    EXPECT_FLOAT_EQ(current.fov_, 60.0f + 0.25f * 15.0f);
    EXPECT_FLOAT_EQ(current.pos_.x, 100.0f);
    EXPECT_FLOAT_EQ(current.pos_.y, -200.0f);
    EXPECT_FLOAT_EQ(current.height_, 1200.0f + 0.25f * 800.0f);
    // A quarter of the short turn of -0.4 is -0.1, which brings the yaw to 0. The plain difference
    // of about 5.88 would have turned the camera the long way round, to about 1.57.
    EXPECT_NEAR(current.yaw_, 0.1f - 0.1f, 1e-5f);
    // The polar angle counts from straight up, so pi looks straight down and pi / 2 at the
    // horizon. The target's 1.0 would look above the horizon and is raised to 2.4, and the current
    // camera ends there as well.
    EXPECT_FLOAT_EQ(target.polar_, 2.4f);
    EXPECT_FLOAT_EQ(current.polar_, 2.4f);
}

// The mean covers the point itself and both neighbours: for p[1], x is (0 + 3 + 3) / 3 = 2 and y
// is (0 + 0 + 3) / 3 = 1. The end points stay where they are.
TEST(SmoothPolyline, InnerPointsTakeTheMeanOfTheirOldNeighbours) {
    std::vector<math::Vec3<float>> p{{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {9, 3, 3}};
    SmoothPolyline(p);
    EXPECT_EQ(p[0], (math::Vec3<float>{0, 0, 0}));
    EXPECT_EQ(p[1], (math::Vec3<float>{2, 1, 0}));
    // This shows that old values are used: x is (3 + 3 + 9) / 3 = 5. Reading the already smoothed
    // p[1] would give (2 + 3 + 9) / 3, about 4.67.
    EXPECT_EQ(p[2], (math::Vec3<float>{5, 2, 1}));
    EXPECT_EQ(p[3], (math::Vec3<float>{9, 3, 3}));
    // With two points there is no inner point, so nothing may move.
    std::vector<math::Vec3<float>> two{{0, 0, 0}, {1, 1, 1}};
    SmoothPolyline(two);
    EXPECT_EQ(two[1], (math::Vec3<float>{1, 1, 1}));
}

TEST(IsPinLongPress, AStillFingerBetweenFourAndSixTenthsGrabsThePin) {
    struct row_t {
        math::Vec2<float> pos;
        float age;
        bool grabs;
    };
    // The finger may drift by 0.01 of the screen but not by 0.02. The time window leaves out its
    // lower end: an age of exactly 0.4 does not grab, 0.59 does, and at 0.7 the moment has passed.
    row_t const rows[] = {
        {{0.5f, 0.5f}, 0.5f, true},  {{0.51f, 0.5f}, 0.5f, true}, {{0.52f, 0.5f}, 0.5f, false},
        {{0.5f, 0.5f}, 0.4f, false}, {{0.5f, 0.5f}, 0.7f, false}, {{0.5f, 0.5f}, 0.59f, true},
    };
    for (row_t const& r : rows)
        EXPECT_EQ(IsPinLongPress(r.pos, {0.5f, 0.5f}, r.age), r.grabs) << r.pos.x << " " << r.age;
}

// Both flags come from the distance to the closest border on either axis. At x = 0.95 that is
// 0.05, inside the outer tenth but outside the outer 0.02.
TEST(PinEdge, TheOuterTenthIsNearAndTheOuterTwoPercentTheEdge) {
    EXPECT_FALSE(PinEdge({0.5f, 0.5f}).near);
    EXPECT_TRUE(PinEdge({0.95f, 0.5f}).near);
    EXPECT_FALSE(PinEdge({0.95f, 0.5f}).at_edge);
    EXPECT_TRUE(PinEdge({0.5f, 0.01f}).at_edge);
    // A pin at the edge is near as well, so code that tests near first also catches the edge.
    EXPECT_TRUE(PinEdge({0.5f, 0.01f}).near);
}

// The result has three states: true for a tilt, false for a pinch and empty while the gesture is
// still undecided.
TEST(ClassifyTwoFingerGesture, FingersMovingTogetherTiltAndApartPinch) {
    std::array<math::Vec2<float>, 2> const start{math::Vec2<float>{0.4f, 0.5f},
                                                 math::Vec2<float>{0.6f, 0.5f}};
    auto moved = [&start](math::Vec2<float> d0, math::Vec2<float> d1) {
        return ClassifyTwoFingerGesture(start, {start[0] + d0, start[1] + d1});
    };
    // These are the parts of a 0.05 long move at 80 degrees to the x axis. Negating only the x
    // part gives 100 degrees, so the two cases below lie on either side of a right angle.
    float const c80 = 0.05f * std::cos(80.0f * std::numbers::pi_v<float> / 180.0f);
    float const s80 = 0.05f * std::sin(80.0f * std::numbers::pi_v<float> / 180.0f);
    EXPECT_EQ(moved({0.0f, 0.05f}, {0.0f, 0.05f}), std::optional<bool>(true));    // both down: a tilt
    EXPECT_EQ(moved({-0.05f, 0.0f}, {0.05f, 0.0f}), std::optional<bool>(false));  // apart: a pinch
    EXPECT_EQ(moved({0.05f, 0.0f}, {-0.05f, 0.0f}), std::optional<bool>(false));  // together: a pinch
    EXPECT_EQ(moved({0.05f, 0.0f}, {c80, s80}), std::optional<bool>(true));       // 80 degrees apart
    EXPECT_EQ(moved({0.05f, 0.0f}, {-c80, s80}), std::optional<bool>(false));     // 100 degrees apart
    // 0.004 is too short to have a direction worth comparing, so the long move of the other finger
    // decides nothing on its own.
    EXPECT_EQ(moved({0.0f, 0.004f}, {0.0f, 0.05f}), std::nullopt);                // one has hardly moved
}

// The step of (1.806856, 6.508480, 7.373938) is 10 long and is walked backwards from the point
// looked at. After 163 steps the eye stands at about (-194.5, -860.9).
TEST(CameraLookingAt, StepsBackAgainstTheViewUntilTheEyeHeight) {
    minimap_camera_t const from_zero = CameraLookingAt({100.0f, 200.0f}, 0.0f);
    // 1200 / 7.373938 rounds up to 163 steps.
    EXPECT_NEAR(from_zero.pos_.x, 100.0f - 163.0f * 1.806856f, 0.05f);
    EXPECT_NEAR(from_zero.pos_.y, 200.0f - 163.0f * 6.508480f, 0.1f);
    EXPECT_FLOAT_EQ(from_zero.fov_, 60.0f);
    // 163 whole steps would climb to about 1202, so the height is set to the eye height itself and
    // not to where the steps end.
    EXPECT_FLOAT_EQ(from_zero.height_, 1200.0f);
    // A mountain whose lowest ground is higher needs fewer steps.
    EXPECT_GT(CameraLookingAt({100.0f, 200.0f}, 600.0f).pos_.y, from_zero.pos_.y);
}

TEST(OrbitCamera, TheEyeCirclesThePivotAtItsHeightAndLooksAtIt) {
    minimap_camera_t cam;
    cam.pos_ = {100.0f, 0.0f};
    cam.height_ = 1200.0f;
    cam.fov_ = 40.0f;
    // Any value but 1 works here, so that the reset of radius_ to 1 further down can be seen.
    cam.radius_ = 7.0f;
    math::Vec3<float> const pivot{0.0f, 0.0f, 200.0f};
    float const quarter = 0.5f * std::numbers::pi_v<float>;
    // A positive angle turns counterclockwise seen from above, taking the eye from (100, 0) to (0,
    // 100) around the pivot.
    minimap_camera_t const turned = OrbitCamera(cam, pivot, quarter);
    EXPECT_NEAR(turned.pos_.x, 0.0f, 1e-3f);
    EXPECT_NEAR(turned.pos_.y, 100.0f, 1e-3f);
    EXPECT_FLOAT_EQ(turned.height_, 1200.0f);
    EXPECT_FLOAT_EQ(turned.fov_, 40.0f);
    EXPECT_FLOAT_EQ(turned.radius_, 1.0f);
    // The view now points from (0, 100, 1200) at the pivot: along -y, steeply down.
    EXPECT_NEAR(turned.yaw_, -quarter, 1e-5f);
    // The eye is 100 to the side and 1200 - 200 = 1000 above the pivot, so the view is about 0.1
    // short of straight down.
    EXPECT_NEAR(turned.polar_, std::numbers::pi_v<float> - std::atan2(100.0f, 1000.0f), 1e-5f);
    // Turning back by the same angle returns the eye.
    minimap_camera_t const back = OrbitCamera(turned, pivot, -quarter);
    EXPECT_NEAR(back.pos_.x, 100.0f, 1e-3f);
    EXPECT_NEAR(back.pos_.y, 0.0f, 1e-3f);
    // A pivot at the eye gives the fixed direction +y instead of a NaN.
    minimap_camera_t const degenerate = OrbitCamera(cam, {100.0f, 0.0f, 1200.0f}, 0.3f);
    // +y is a level direction, so the yaw and the polar angle are both a quarter turn.
    EXPECT_NEAR(degenerate.yaw_, quarter, 1e-6f);
    EXPECT_NEAR(degenerate.polar_, quarter, 1e-6f);
}

}  // namespace
