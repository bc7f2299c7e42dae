// The skier's pose: feet, skis, hands, poles and the hip solver, alone on flat snow and riding.

#include "game_src/player/skier_posture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game_src/player/player_motion.h"
#include "game_src/player/player_step.h"
#include "game_src/player/posture_state.h"
#include "game_src/player/posture_weights.h"
#include "math_src/segment.h"
#include "misc_src/live_file.h"
#include "player_fixture.h"

namespace {

using V3 = math::Vec3<float>;
using V4 = math::Vec4<float>;
namespace pw = game::posture_weight;
// Turns degrees into radians, the unit in which the solver stores the torso angles that the hip
// tests read back.
constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;

// Facing north: first axis north, second west (the left), third up.
game::LimbFrame const kFrame{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};

// One rider at rest on flat snow at height 0, with no weights set. Each case builds its own, so
// weights from one case cannot leak into the next. The slope must stay declared before the
// terrain, because members are initialised in that order and the terrain is obtained from the
// slope.
struct Flat {
    test::Slope slope{0.0f};
    game::PlayerTerrain terrain = slope.Terrain();
    game::PlayerMotion m;
    game::PostureState p;
    Flat() {
        m.position_ = {200, 200, 0.8f};  // grounded: the snow within 0.9 below
        m.surface_ = game::TerrainContact(0.0f, {0, 0, 1}, 102);
    }
};

// Compares axis by axis with an absolute tolerance, so a point may be off by a little more than
// tol in straight distance.
void ExpectNear(V3 got, V3 want, char const* what, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

// Reads a tuned pose offset from the live settings rather than repeating its numbers here, so
// retuning a pose does not by itself break the tests.
V4 Key(char const* key) {
    return misc::live_file::get_vec4(key, {});
}

// Turns a tuned four-part offset into world space: x, y and z run along the frame's own axes, and
// w along the side axis, the only part that depends on which hand is asked for.
V3 Offset(V4 k, int side) {
    V3 const s = game::SideAxis(kFrame, side);
    return kFrame.first * k.x + kFrame.second * k.y + kFrame.third * k.z + s * k.w;
}

// The lateral distance grows from 0.225 to 0.325 with the turn weight. The drop to the ground is a
// separate step, limited to 0.3 and skipped when airborne or when the presses add up to enough:
// 0.03 on each end makes 0.06, past the 0.05 mark.
TEST(SkierFeet, AFootSpreadsWithTheTurnKeepsToTheGroundAndWithinReach) {
    struct case_t {
        char const* what;
        float base_z;      // the ground is at 0
        float body_z;  // the body reference height (grounded below 0.9)
        float turn;
        float press;  // nose and tail press each, their sum counts from 0.05
        V3 want_offset;  // from the base point, side 1
    };
    for (case_t const& k : {
             case_t{"straight: 0.225 to the left", 0.0f, 0.8f, 0.0f, 0.0f, {-0.225f, 0, 0}},
             case_t{"full turn: 0.325", 0.0f, 0.8f, 1.0f, 0.0f, {-0.325f, 0, 0}},
             case_t{"0.2 above while grounded lands", 0.2f, 0.8f, 0.0f, 0.0f, {-0.225f, 0, -0.2f}},
             case_t{"0.5 above drops 0.3", 0.5f, 0.8f, 0.0f, 0.0f, {-0.225f, 0, -0.3f}},
             case_t{"a press keeps it up", 0.5f, 0.8f, 0.0f, 0.03f, {-0.225f, 0, 0}},
             case_t{"airborne it stays", 0.5f, 5.0f, 0.0f, 0.0f, {-0.225f, 0, 0}},
         }) {
        Flat f;
        f.m.position_.z = k.body_z;
        f.p.weights_[pw::kTurnAmount].value_ = k.turn;
        f.p.weights_[pw::kNosePress].value_ = k.press;
        f.p.weights_[pw::kTailPress].value_ = k.press;
        V3 const base{200, 200, k.base_z};
        // Subtracting the base leaves only what the solver added, so one table serves bases of
        // different heights.
        ExpectNear(game::SolveSkierFeet(f.p, f.m, f.terrain, base, kFrame, 1) - base, k.want_offset, k.what);
    }
    Flat f;
    V3 const right = game::SolveSkierFeet(f.p, f.m, f.terrain, {200, 200, 0}, kFrame, 0);
    ExpectNear(right, {200.225f, 200, 0}, "side 0 to the right");
    V3 const deep{200, 200, -2.0f};  // two below the snow: set onto it, then drawn back to 1.5
    V3 const foot = game::SolveSkierFeet(f.p, f.m, f.terrain, deep, kFrame, 1);
    // Set onto the snow, the foot would be 2 up and 0.225 aside, about 2.01 from the base.
    // Shortened to 1.5 along that line it ends near -0.51, which is why the next check wants it
    // still under the snow: reach wins over ground contact.
    EXPECT_NEAR(math::length(foot - deep), 1.5f, 1e-4f);
    EXPECT_LT(foot.z, 0.0f);
}

TEST(SkierSkis, ASkiIsTheFramesForwardUnlessItsTipSinksThenItTilts) {
    Flat f;
    V3 const foot{200, 200, 0.5f};
    // The foot divides the 3.7 long ski unevenly, 2.035 ahead and 1.665 behind. At 0.5 above the
    // snow the level tip is clear, so no tilt mixes into these two checks.
    math::Line3<float> const ski = game::SolveSkierSkis(f.p, f.m, foot, f.terrain, 1, kFrame);
    ExpectNear(ski.end, foot + V3{0, 3.7f * 0.55f, 0}, "tip");
    ExpectNear(ski.start, foot - V3{0, 3.7f * 0.45f, 0}, "tail");

    // Pointing down so that the tip lies 0.5 under the snow: tip up and tail down by 0.4.
    game::LimbFrame const down{{0, 0.8f, -0.6f}, {-1, 0, 0}, {0, 0.6f, 0.8f}};
    // The tip lies 2.035 ahead on a frame falling 0.6 per unit, so 1.221 below the foot; a foot at
    // 0.721 puts it exactly at -0.5.
    V3 const high{200, 200, 3.7f * 0.55f * 0.6f - 0.5f};
    math::Line3<float> const tilted = game::SolveSkierSkis(f.p, f.m, high, f.terrain, 1, down);
    float const tip = -0.5f + 0.4f;
    float const tail = high.z + 3.7f * 0.45f * 0.6f - 0.4f;
    // Moving the ends by 0.4 leaves them at -0.1 and 1.32, only about 3.28 apart. Restoring the
    // length of 3.7 moves both ends again but keeps their middle at 0.61, so the middle is
    // compared and not the tip, which ends near -0.19.
    EXPECT_NEAR((tilted.start.z + tilted.end.z) * 0.5f, (tip + tail) * 0.5f, 1e-4f);
    EXPECT_NEAR(math::length(tilted.end - tilted.start), 3.7f, 1e-4f);
    EXPECT_GT(tilted.end.z, -0.5f);

    f.m.surface_.kind = game::kSurfaceWater;  // grounded on water: no tilt at all
    math::Line3<float> const on_water = game::SolveSkierSkis(f.p, f.m, high, f.terrain, 1, down);
    EXPECT_NEAR(on_water.end.z, -0.5f, 1e-4f);
}

TEST(SkierHands, AtRestAHandTakesTheBasicOffsetAndStaysWithinArmsReach) {
    Flat f;
    V3 const start{200, 200, 1.0f};
    V3 const shoulder{200, 200.4f, 2.1f};
    for (int side : {1, 0}) {
        V4 const basic = Key(side ? "skier.basic.hand_left" : "skier.basic.hand_right");
        V3 const want = start + game::SideAxis(kFrame, side) * 0.1f + Offset(basic, side);
        // Beyond arm's reach the solver would pull the hand in and the comparison below would fail
        // for a reason that lies in the tuning, so this stops the test first.
        ASSERT_LT(math::length(want - shoulder), 1.3775f) << "the tuned rest lies within reach";
        V3 const hand = game::SolveSkierHands(f.p, f.m, f.terrain, {}, shoulder, kFrame, side, {}, start);
        ExpectNear(hand, want, side ? "left" : "right");
    }
}

TEST(SkierHands, APolePlantPullsTheNamedHandThreeTowardThePointThenTheArmHoldsIt) {
    V3 const start{200, 200, 1.0f};
    V3 const shoulder{200, 200.4f, 2.1f};
    game::PostureParams params;
    // The point is about ten units away, far beyond the arm, so the hand can only be drawn toward
    // it and not arrive.
    params.pole_plant_point_ = shoulder + V3{0, 10, -1};
    struct case_t {
        std::uint8_t right;
        int side;
        bool pulled;
    };
    // Flag 1 names side 0 and flag 0 names side 1. Both sides are tried with both flags, so a
    // swapped side or a pull on both hands would show.
    for (case_t const& k : {case_t{1, 0, true}, case_t{1, 1, false}, case_t{0, 1, true}, case_t{0, 0, false}}) {
        Flat f;
        // The resting hand has to be solved before the plant weight is set, since it is the
        // reference for both outcomes.
        V3 const rest = game::SolveSkierHands(f.p, f.m, f.terrain, params, shoulder, kFrame, k.side, {}, start);
        f.p.weights_[pw::kPolePlant].value_ = 1.0f;
        params.pole_plant_right_ = k.right;
        V3 const hand = game::SolveSkierHands(f.p, f.m, f.terrain, params, shoulder, kFrame, k.side, {}, start);
        if (k.pulled) {
            // The resting hand is at most 1.3775 from the shoulder, so a pull of 3 takes it at
            // least 1.62 away. The arm limit therefore always applies here and the distance can be
            // checked as an equality.
            EXPECT_NEAR(math::length(hand - shoulder), 1.3775f, 1e-4f) << "pulled 3, then held at arm's length";
            EXPECT_GT(hand.y, rest.y + 0.5f);
        } else {
            ExpectNear(hand, rest, "the other hand stays");
        }
    }
}

TEST(SkierHands, TheWeaponPoseGoesToTheSideTheSteeringPointsAtCappedAtOne) {
    V3 const start{200, 200, 1.0f};
    V3 const shoulder{200, 200.4f, 2.1f};
    V4 const left = Key("skier.fire_weapon.hand_left");
    V4 const right = Key("skier.fire_weapon.hand_right");
    // With a zero left pose the hand would not move even at weight 0.5, and the exact comparison
    // at the end of the loop would misreport it.
    ASSERT_NE(left, V4{});
    struct case_t {
        float product;  // fire_weapon x steer_side_fast
        float left_weight;
        float right_weight;
    };
    // A positive product moves the left hand and a negative one the right. -2 is capped to a
    // weight of 1, and 0.05 is too small to move either hand.
    for (case_t const& k : {case_t{0.5f, 0.5f, 0.0f}, case_t{-2.0f, 0.0f, 1.0f}, case_t{0.05f, 0.0f, 0.0f}}) {
        Flat f;
        V3 const rest_l = game::SolveSkierHands(f.p, f.m, f.terrain, {}, shoulder, kFrame, 1, {}, start);
        V3 const rest_r = game::SolveSkierHands(f.p, f.m, f.terrain, {}, shoulder, kFrame, 0, {}, start);
        f.p.weights_[pw::kFireWeapon].value_ = 1.0f;
        f.p.weights_[pw::kSteerSideFast].value_ = k.product;
        V3 const hand_l = game::SolveSkierHands(f.p, f.m, f.terrain, {}, shoulder, kFrame, 1, {}, start);
        V3 const hand_r = game::SolveSkierHands(f.p, f.m, f.terrain, {}, shoulder, kFrame, 0, {}, start);
        // The rest and the pose both lie within reach here, so the offset shows unclamped.
        if (math::length(rest_l + Offset(left, 1) * k.left_weight - shoulder) < 1.3775f)
            ExpectNear(hand_l, rest_l + Offset(left, 1) * k.left_weight, "left");
        // The comparison is made only if the expected point is within reach; otherwise the arm
        // limit shortens it and the plain sum no longer holds.
        if (math::length(rest_r + Offset(right, 0) * k.right_weight - shoulder) < 1.3775f)
            ExpectNear(hand_r, rest_r + Offset(right, 0) * k.right_weight, "right");
        // Exact equality, with no tolerance: a hand whose weight is 0 must not shift at all. This
        // also covers the cases in which the reach condition skipped the comparison above.
        EXPECT_EQ(hand_l == rest_l, k.left_weight == 0.0f) << k.product;
        EXPECT_EQ(hand_r == rest_r, k.right_weight == 0.0f) << k.product;
    }
}

TEST(SkierPoles, APoleIsAlwaysTwoLongAndFollowsItsWantedTipHalfWayPerPose) {
    Flat f;
    // No block applies: the wanted tip is the grip, 0.5 under the snow, lifted onto it.
    V3 const grip{200, 200, -0.5f};
    V3 const wanted{200, 200, 0.0f};
    V3 previous = grip + V3{0, 2, 0};
    for (int frame = 0; frame < 5; ++frame) {
        V3 const mid = previous + (wanted - previous) * 0.5f;
        EXPECT_NEAR(math::length(mid - wanted), math::length(previous - wanted) * 0.5f, 1e-5f);
        // Each result is fed back as the previous tip, so the smoothing builds up from frame to
        // frame. In the first, the half-way point is 1 north and 0.25 above the grip; stretched to
        // a length of 2 that gives 1.94 and 0.49.
        V3 const end = game::SolveSkierPoles(f.p, f.m, previous, {}, f.terrain, grip, kFrame, 1);
        EXPECT_NEAR(math::length(end - grip), 2.0f, 1e-4f) << frame;
        ExpectNear(end, grip + (mid - grip) * (2.0f / math::length(mid - grip)), "toward the half-way point");
        previous = end;
    }
    // The tip's height over the grip runs about 0.49, 0.91, 1.24, 1.48 and 1.66, so the bound of
    // 1.5 is passed only in the fifth frame.
    EXPECT_GT(previous.z - grip.z, 1.5f) << "turned up toward the wanted tip";
}

TEST(SkierPoles, AWantedTipUnderTheSnowIsLiftedByAtMostTwoBeforeSmoothing) {
    struct case_t {
        float depth;   // of the grip (and so of the wanted tip) under the snow
        float lifted;  // by how much the wanted tip rises
    };
    // A depth of 0.04 is tolerated without any lift. At depth 3 the lift stops at 2: with the old
    // tip 4 to the side, the half-way point is 2 aside and 1 up from the grip, and the pole ends
    // about 1.79 aside and 0.89 up.
    for (case_t const& k : {case_t{0.04f, 0.0f}, case_t{1.0f, 1.0f}, case_t{3.0f, 2.0f}}) {
        Flat f;
        V3 const grip{200, 200, -k.depth};
        V3 const previous = grip + V3{4, 0, 0};
        V3 const mid = (previous + grip + V3{0, 0, k.lifted}) * 0.5f;
        V3 const end = game::SolveSkierPoles(f.p, f.m, previous, {}, f.terrain, grip, kFrame, 1);
        ExpectNear(end, grip + (mid - grip) * (2.0f / math::length(mid - grip)), "lifted, then half way");
    }
}

V3 Joint(game::PostureState const& p, int j) {
    return game::ComputeCharacterJointPosition(p, j);
}

// The hip point is the end of a body segment, held in double precision, and is narrowed to float
// to compare with the joints.
V3 HipPoint(game::PostureState const& p) {
    math::Vec3<double> const h = p.segments_[21].end_;
    return {static_cast<float>(h.x), static_cast<float>(h.y), static_cast<float>(h.z)};
}

// What holds for every skier pose: ski and pole lengths, arm's reach, hips and neck.
void ExpectSoundBody(game::PostureState const& p, char const* what) {
    // Joints come in pairs with side 0 first: ski ends at 0 to 3, ankles from 4, hips 6, shoulders
    // 8, wrists 10. Poles differ, taking two neighbouring indices per side from 14, hence the
    // doubled side.
    for (int side = 0; side < 2; ++side) {
        EXPECT_NEAR(math::length(Joint(p, side) - Joint(p, 2 + side)), 3.7f, 1e-3f) << what << ": ski " << side;
        EXPECT_NEAR(math::length(Joint(p, 15 + 2 * side) - Joint(p, 14 + 2 * side)), 2.0f, 1e-3f)
            << what << ": pole " << side;
        // An upper bound, unlike the fixed lengths around it, because a bent arm brings the wrist
        // closer to the shoulder.
        EXPECT_LE(math::length(Joint(p, 10 + side) - Joint(p, 8 + side)), 1.3775f + 1e-3f)
            << what << ": wrist within reach of the shoulder " << side;
        EXPECT_NEAR(math::length(Joint(p, 12 + side) - Joint(p, 10 + side)), 0.2f, 1e-3f) << what;
    }
    EXPECT_NEAR(math::length(Joint(p, 6) - Joint(p, 7)), 0.4f, 1e-3f) << what << ": hips";
    EXPECT_NEAR(math::length(Joint(p, 18) - HipPoint(p)), 1.2f, 1e-3f) << what << ": neck above the hip";
    EXPECT_NEAR(math::length(Joint(p, 8) - Joint(p, 9)), 0.5f, 1e-3f) << what << ": shoulders";
    EXPECT_EQ(p.has_pose_, 1);
}

TEST(SkierHip, AtRestTheHipTakesTheDefaultOffsetWithinReachOfTheBodyCentre) {
    Flat f;
    game::SolveSkierHip(f.p, f.m, f.terrain, {}, 0.0f, 0.0f);
    ExpectSoundBody(f.p, "at rest");
    math::Vec3<float> const o = misc::live_file::get_vec3("skier.default.hip", {});
    // Heading north, up z: forward +y; the torso side b = h x up = +x.
    V3 want = f.m.position_ + V3{o.y, o.x, o.z};
    // The hip is limited to a ball of radius 0.4 around this point, half a unit above the body
    // position. The expected value gets the same limit, so the check holds whichever side of it
    // the tuned offset falls.
    V3 const centre = f.m.position_ + V3{0, 0, 0.5f};
    if (math::length(want - centre) > 0.4f)
        want = centre + (want - centre) * (0.4f / math::length(want - centre));
    ExpectNear(HipPoint(f.p), want, "hip point");
    for (int side = 0; side < 2; ++side)
        EXPECT_NEAR(Joint(f.p, 4 + side).z, 0.0f, 1e-4f) << "the feet on the snow";
    EXPECT_LT(math::length(Joint(f.p, 4) - Joint(f.p, 6)), 1.5f) << "the knee bent";

    // A blend reaching far below leaves the hip 0.4 from the centre, straight below it.
    Flat deep;
    deep.p.weights_[pw::kCompression].value_ = 10.0f;
    // Ten times a tuned drop of more than 0.05 is over half a unit, enough to push against the
    // limit. A flatter tuning would leave the checks below without meaning.
    ASSERT_LT(misc::live_file::get_vec3("skier.compression.hip", {}).z, -0.05f);
    game::SolveSkierHip(deep.p, deep.m, deep.terrain, {}, 0.0f, 0.0f);
    EXPECT_NEAR(math::length(HipPoint(deep.p) - centre), 0.4f, 1e-4f);
    // With a distance of 0.4, lying at least 0.35 lower means within about 29 degrees of straight
    // down.
    EXPECT_LT(HipPoint(deep.p).z, centre.z - 0.35f);
}

TEST(SkierHip, TheTorsoBendsAtMostSixtyDegreesInTheAirAndEightyOnTheGround) {
    struct case_t {
        float grounded;
        float penalty;
        float want_degrees;
    };
    // The limit blends from 60 to 80 degrees with the grounded weight, so 0.5 gives 60 + 0.5 * 20
    // = 70, and no landing penalty means no bend. The weight alone decides this: the body height
    // is the same in all cases.
    for (case_t const& k : {case_t{0, 1, 60}, case_t{1, 1, 80}, case_t{0.5f, 1, 70}, case_t{1, 0, 0}}) {
        Flat f;
        f.p.weights_[pw::kGrounded].value_ = k.grounded;
        f.p.weights_[pw::kPenaltyLanding].value_ = k.penalty;
        game::SolveSkierHip(f.p, f.m, f.terrain, {}, 1.0f, 0.0f);  // a long step: the angles reach their targets
        EXPECT_NEAR(f.p.weights_[pw::kTorsoPitch].value_, k.want_degrees * kDegree, 1e-4f) << k.grounded;
        ExpectSoundBody(f.p, "bent");
    }
}

TEST(SkierHip, ThePolePlantSideFlipsTheTorsoRoll) {
    for (std::uint8_t right : {0, 1}) {
        Flat f;
        f.p.weights_[pw::kPolePlant].value_ = 0.5f;
        game::PostureParams params;
        params.pole_plant_right_ = right;
        game::SolveSkierHip(f.p, f.m, f.terrain, params, 1.0f, 0.0f);
        // The solver writes the roll back among the weights, in radians. Half a plant gives 22.5
        // degrees, negative when the right pole is planted.
        EXPECT_NEAR(f.p.weights_[pw::kTorsoRoll].value_, (right ? -22.5f : 22.5f) * kDegree, 1e-4f);
    }
}

// Only the flip angle differs between the three poses, so any difference between joints comes from
// the turn.
TEST(SkierHip, AFlipAngleBeyondTheDeadZoneTurnsTheWholePose) {
    auto const pose = [](float flip) {
        Flat f;
        f.m.flip_angle_ = flip;
        game::SolveSkierHip(f.p, f.m, f.terrain, {}, 0.0f, 0.0f);
        return f.p;
    };
    game::PostureState const upright = pose(0.0f);
    game::PostureState const small = pose(0.05f);
    game::PostureState const half = pose(std::numbers::pi_v<float>);
    // Samples from ski to head must match exactly: inside the dead zone the turn is left out
    // altogether, not merely made small.
    for (int j : {0, 4, 15, 18, 19})
        EXPECT_EQ(Joint(small, j), Joint(upright, j)) << j;
    EXPECT_LT(Joint(half, 19).z, Joint(half, 4).z) << "half a flip: the head below the feet";
    // Turning the body as a whole must keep every length, so the checks for an upright pose apply
    // unchanged.
    ExpectSoundBody(half, "upside down");
    EXPECT_EQ(half.tumbling_nodes_[19].position.z, Joint(half, 19).z) << "the tumbling body seeded from the turned pose";
}

TEST(SkierRide, EveryPoseOfARideKeepsTheBodyTogetherAndTheSkisOnTheSnow) {
    test::Slope const slope(15.0f);
    test::Rider r(slope, {200, 380}, test::DownTheSlope(12.0f, 15.0f));
    struct phase_t {
        char const* what;
        int frames;
        std::vector<std::pair<game::EControl, float>> inputs;
    };
    using enum game::EControl;
    // The phases run on one rider without a reset, so each starts from the pose and speed the last
    // one left. Their order matters: the final phase has a flight to land only because the jump
    // comes before it.
    for (phase_t const& k : {phase_t{"straight", 60, {}}, phase_t{"carve right", 60, {{SteerRight, 1.0f}}},
                             phase_t{"carve left", 60, {{SteerLeft, 1.0f}}}, phase_t{"take off", 5, {{Jump, 1.0f}}},
                             phase_t{"fly and land", 120, {}}}) {
        for (int i = 0; i < k.frames; ++i) {
            r.Frame(k.inputs);
            // A tumbling body is not held to the rules of a riding pose, so those frames are
            // passed over, though the ride goes on.
            if (r.m().tumbling_)
                continue;
            game::PostureState const& p = r.player.posture_;
            ExpectSoundBody(p, k.what);
            bool const grounded = game::IsGrounded(r.m());
            for (int side = 0; side < 2; ++side) {
                V3 const ankle = Joint(p, 4 + side);
                // The slope's height depends on y alone, so the ankle's x is not needed.
                float const ground = slope.Height(ankle.y);
                EXPECT_GT(ankle.z, ground - 0.01f) << k.what << ": ankle " << side << " frame " << i;
                if (grounded) {
                    // The upper bound holds only on the ground, since in flight the feet stay up
                    // with the body. Asking every frame brings the bound back as soon as the rider
                    // has landed.
                    EXPECT_LT(ankle.z, ground + 0.35f) << k.what << ": ankle " << side << " frame " << i;
                }
            }
        }
    }
}

}  // namespace
