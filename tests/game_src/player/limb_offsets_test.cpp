// The rules the limb solvers share: keyed offsets in the limb frame, the side, turn-side, grab and
// stance rules, the tables and their guards, the ground helpers, the limb bend, and the turn of a
// whole pose.

#include "game_src/player/limb_offsets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game_src/player/player_motion.h"
#include "game_src/player/player_step.h"
#include "game_src/player/posture_rotation.h"
#include "game_src/player/posture_state.h"
#include "game_src/player/posture_weights.h"
#include "misc_src/live_file.h"
#include "player_fixture.h"

namespace {

using V3 = math::Vec3<float>;
using V4 = math::Vec4<float>;
using game::ELimbGuard;
using game::ELimbRule;
namespace pw = game::posture_weight;

// A rider heading north (+y): first axis north, second axis west (the left side), third up.
game::LimbFrame const kFrame{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
// Three different nonzero values, so a rule that returned the bare offset, or mixed up two axes,
// would miss the expected point.
V3 const kStart{10, 20, 30};

// Each axis is compared on its own with an absolute tolerance. Near 30 neighbouring floats lie
// about 2e-6 apart, so 1e-5 leaves room for a few rounding steps and no more.
void ExpectNear(V3 got, V3 want, char const* what, float tol = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

TEST(LimbOffsets, TheSideRulePicksTheKeyOfTheSideAndScalesItUnclamped) {
    // The side alone picks the key here: the negative weight at side 1 still reads a and turns the
    // whole offset round. Side 1 gives west 2 + 0.5 = 2.5, hence x = -2.5. For side 0, b.y is 0,
    // so x = 2 comes from w alone.
    V4 const a{1, 2, 3, 0.5f};
    V4 const b{-1, 0, 0.25f, 2};
    struct case_t {
        char const* what;
        int side;
        float w;
        V3 want;
    };
    // Side 1: x north, (y + w) west, z up. Side 0: S points east, so w goes east.
    for (case_t const& k : {case_t{"side 1", 1, 1.0f, kStart + V3{-2.5f, 1, 3}},
                            case_t{"side 1 over one", 1, 1.7f, kStart + V3{-2.5f, 1, 3} * 1.7f},
                            case_t{"side 1 negative", 1, -0.5f, kStart + V3{-2.5f, 1, 3} * -0.5f},
                            case_t{"side 0", 0, 1.0f, kStart + V3{2, -1, 0.25f}}}) {
        ExpectNear(game::ApplySideOffset(kFrame, k.side, a, b, kStart, k.w), k.want, k.what);
    }
}

// Side and sign together pick the key: side 1 with a positive weight or side 0 with a negative one
// takes a, the other two pairings take b. The magnitude then scales the key, so -0.3 moves the
// point by +0.3 along it.
TEST(LimbOffsets, TheTurnSideRuleSplitsASignedWeightBetweenTheKeysAndClampsIt) {
    // One nonzero component per key, so the direction of the result tells which key was read.
    V4 const a{1, 0, 0, 0};     // north
    V4 const b{0, 0, 1, 0};     // up
    V4 const aw{0, 0, 0, 1};    // along S
    struct case_t {
        char const* what;
        int side;
        float w;
        V4 key_a;
        V3 want;
    };
    for (case_t const& k : {
             case_t{"side 1 takes a", 1, 0.3f, a, kStart + V3{0, 0.3f, 0}},
             case_t{"side 0 takes b", 0, 0.3f, a, kStart + V3{0, 0, 0.3f}},
             case_t{"negative: side 1 takes b", 1, -0.3f, a, kStart + V3{0, 0, 0.3f}},
             case_t{"negative: side 0 takes a", 0, -0.3f, a, kStart + V3{0, 0.3f, 0}},
             case_t{"clamped to one", 1, 1.7f, a, kStart + V3{0, 1, 0}},
             case_t{"w along S of side 0", 0, -1.0f, aw, kStart + V3{1, 0, 0}},
         }) {
        ExpectNear(game::ApplyTurnSideOffset(kFrame, k.side, k.key_a, b, kStart, k.w), k.want, k.what);
    }
}

TEST(LimbOffsets, AGrabKeyPullsOntoItsPointOfTheSegmentAndAPlainKeyPutsItsZAlongTheSide) {
    math::Line3<float> const ski{{0, 0, 0}, {0, 4, 0}};
    // The nines must not show in a grab, which reads w alone. They do show when side 0 takes key a
    // as a plain key: x gives 9 north, while y runs 9 west and z 9 along S, which is east, so
    // those two cancel and {0, 9, 0} is left.
    V4 const grab{9, 9, 9, 0.5f};   // w 0.5: at weight 1 the point 0.75 of the way
    V4 const plain{1, 2, 3, 0.05f};  // w not above 0.05: no grab
    struct case_t {
        char const* what;
        int side;
        V4 a;
        V4 b;
        float w;
        V3 want;
    };
    for (case_t const& k : {
             case_t{"side 1 grabs at 0.75", 1, grab, plain, 1.0f, V3{0, 3, 0}},
             case_t{"half weight: half way to the point at 0.625", 1, grab, plain, 0.5f,
                    kStart + (V3{0, 2.5f, 0} - kStart) * 0.5f},
             case_t{"key a grabs only for side 1", 0, grab, plain, -1.0f, kStart + V3{0, 9, 0}},
             case_t{"side 0 grabs with key b", 0, plain, grab, 1.0f, V3{0, 3, 0}},
             case_t{"plain key: z along S, the third axis unused", 1, plain, grab, 1.0f,
                    kStart + V3{-2, 1, 0} + V3{-3, 0, 0}},
         }) {
        ExpectNear(game::ApplyTurnSideGrabOffset(kFrame, ski, k.side, k.a, k.b, kStart, k.w), k.want, k.what);
    }
}

TEST(LimbOffsets, TheStanceRuleBlendsByStanceAndMirrorsOnlyTheForwardPartWithTheMirrorFlag) {
    // At t = 1 the result is key a, and with b zero a t of 0.25 leaves a quarter of a. The 7 in w
    // would show up at once as a large sideways shift if the rule read it.
    V4 const a{1, 2, 3, 7};  // w ignored
    V4 const b{0, 0, 0, 0};
    struct case_t {
        char const* what;
        bool mirror;
        float w;
        float t;
        V3 want;
    };
    // With the mirror flag the weight's sign reaches x alone, while y and z are scaled by its
    // magnitude; without the flag the sign turns all three. The last two cases differ in nothing
    // but the flag.
    for (case_t const& k : {
             case_t{"front", true, 1.0f, 1.0f, kStart + V3{-2, 1, 3}},
             case_t{"blend", true, 1.0f, 0.25f, kStart + V3{-2, 1, 3} * 0.25f},
             case_t{"mirror: only x flips", true, -1.0f, 1.0f, kStart + V3{-2, -1, 3}},
             case_t{"signed: all flips", false, -1.0f, 1.0f, kStart + V3{2, -1, -3}},
         }) {
        ExpectNear(game::ApplyStanceOffsetPair(kFrame, a, b, k.mirror, kStart, k.w, k.t), k.want, k.what);
    }
}

// The sign of the weight still chooses the place on the board: (1 - 0.5) / 2 = 0.25, which is y =
// 1. The pull uses the magnitude, so a plain key at weight -2 is doubled without being turned
// round. Its z goes up here, not along the side as in the turn-side grab rule.
TEST(LimbOffsets, TheStanceGrabPullsByTheWeightMagnitudeUnclamped) {
    math::Line3<float> const board{{0, 0, 0}, {0, 4, 0}};
    V4 const grab{0, 0, 0, 0.5f};
    V4 const plain{1, 2, 3, 0};
    // Weight -1: grab point at 0.25 of the board, pulled fully; the plain key flips nothing.
    ExpectNear(game::ApplyStanceGrabOffsetPair(kFrame, board, grab, plain, kStart, -1.0f, 1.0f), {0, 1, 0}, "grab");
    ExpectNear(game::ApplyStanceGrabOffsetPair(kFrame, board, grab, plain, kStart, -2.0f, 0.0f),
               kStart + V3{-2, 1, 3} * 2.0f, "plain, pull 2");
}

// Keys read through the cache: any "<a>.<b>.<c>" value of the configuration serves.
float Weight1(game::PostureState const& p, int) {
    // The guards and the rule both see this one value, so a test case steers both blocks by
    // setting the leaning weight.
    return p.weights_[pw::kLeaning].value_;
}

TEST(LimbOffsets, ATableAppliesOnlyBlocksPastTheirGuardWithTheCachedKeys) {
    // The two blocks share keys, rule and weight and differ in guard and width, so the sum they
    // leave behind tells which of them ran.
    static game::LimbBlock const kTable[] = {
        game::MakeLimbBlock("ingame", "new_mountain_unlocked_text", "color", "color", ELimbRule::kSide, &Weight1,
                            ELimbGuard::kAbove),
        game::MakeLimbBlock("ingame", "new_mountain_unlocked_text", "color", "color", ELimbRule::kSide, &Weight1,
                            ELimbGuard::kMagnitude, game::EOffsetWidth::kThree),
    };
    V4 const key = misc::live_file::get_vec4("ingame.new_mountain_unlocked_text.color", {});
    // The four and three component offsets differ in w alone. With w at 0 the cases below could
    // not tell the two blocks apart, so the test stops here.
    ASSERT_GT(key.w, 0.5f) << "the borrowed key carries a fourth component";
    game::LimbCall const call{.frame = kFrame, .side = 1};
    // A zero start and weight 1 give the bare offset of one block, which the cases then scale by
    // their own weight.
    V3 const four = game::ApplySideOffset(kFrame, 1, key, key, {}, 1.0f);
    V3 const three = game::ApplySideOffset(kFrame, 1, {key.x, key.y, key.z, 0}, {}, {}, 1.0f);
    struct case_t {
        char const* what;
        float w;
        V3 want;
    };
    // Both guards are strict, so a weight of exactly 0.05 does nothing. Past the magnitude guard
    // the weight keeps its sign: -0.06 gives three * -0.06. When both blocks pass, their offsets
    // add up on the same point.
    for (case_t const& k : {
             case_t{"exactly 0.05 passes neither guard", 0.05f, {}},
             case_t{"-0.05 passes neither guard", -0.05f, {}},
             case_t{"-0.06 passes only the magnitude guard", -0.06f, three * -0.06f},
             case_t{"0.5 passes both", 0.5f, four * 0.5f + three * 0.5f},
         }) {
        game::PostureState p;
        p.weights_[pw::kLeaning].value_ = k.w;
        ExpectNear(game::RunLimbTable(kTable, p, call, kStart), kStart + k.want, k.what);
    }
}

TEST(LimbOffsets, APointIsLiftedAboveTheGroundByAtMostTheLiftAndContactsServeAsGround) {
    test::Slope const flat(0.0f);
    game::PlayerTerrain const terrain = flat.Terrain();
    game::PlayerMotion m;
    m.position_ = {200, 200, 0.6f};
    m.surface_ = game::TerrainContact(0.0f, {0, 0, 1}, 102);
    struct case_t {
        char const* what;
        float z;
        float lift;
        float want;
    };
    // The rise is the smaller of depth and lift: 3 below with a lift of 2 ends at -1. A point just
    // under the ground, here by 0.04, is left alone.
    for (case_t const& k : {case_t{"0.04 below stays", -0.04f, 2.0f, -0.04f},
                            case_t{"0.3 below rises 0.3", -0.3f, 2.0f, 0.0f},
                            case_t{"3 below rises by the lift", -3.0f, 2.0f, -1.0f},
                            case_t{"above stays", 0.5f, 2.0f, 0.5f}}) {
        V3 const got = game::LiftPointAboveGround(m, {200, 201, k.z}, terrain, k.lift);
        ExpectNear(got, {200, 201, k.want}, k.what);
    }
    // On a rail the contact is the ground; on snow the terrain, whatever the contact says.
    struct kind_t {
        std::int32_t kind;
        float ground;
    };
    // Contact at 1 and terrain at 0 make the source of the answer visible. The rider at z = 0.6
    // still counts as being on the contact.
    for (kind_t const& k : {kind_t{game::kSurfaceRail, 1.0f}, kind_t{game::kSurfaceWater, 1.0f},
                            kind_t{game::kSurfaceObjectTop, 1.0f}, kind_t{game::kSurfaceTerrain, 0.0f}}) {
        m.surface_.height = 1.0f;
        m.surface_.kind = k.kind;
        EXPECT_FLOAT_EQ(game::GroundReferenceHeight(m, terrain, {200, 201, 0}), k.ground) << k.kind;
    }
    // The contact height of 1 is left over from the loop, so the rider's own height is what
    // changes the answer from 1 to 0.
    m.surface_.kind = game::kSurfaceRail;
    m.position_.z = 5.0f;  // airborne: the terrain again
    EXPECT_FLOAT_EQ(game::GroundReferenceHeight(m, terrain, {200, 201, 0}), 0.0f);
}

TEST(LimbOffsets, TheLimbBendFollowsItsOwnFormulaAndVanishesWhenStretched) {
    V3 const root{0, 0, 0};
    V3 const up{0, 0, 1};
    struct case_t {
        char const* what;
        V3 end;
        V3 bend;
        float length;
        V3 want;
    };
    // The bend starts from the midpoint of root and end. Its height is not that of two straight
    // halves: two of 0.75 would give 0.559 at 1 apart, not 0.47871, and together it is lower
    // still, 0.43301. From the full length on, the midpoint itself is returned.
    for (case_t const& k : {
             case_t{"L 1.5, 1 apart", {1, 0, 0}, up, 1.5f, {0.5f, 0, 0.47871f}},
             case_t{"L 1.5, together", {0, 0, 0}, up, 1.5f, {0, 0, 0.43301f}},
             case_t{"the bend's length scales it", {1, 0, 0}, up * 2.0f, 1.5f, {0.5f, 0, 0.95743f}},
             case_t{"exactly stretched", {1.5f, 0, 0}, up, 1.5f, {0.75f, 0, 0}},
             case_t{"beyond its length", {3, 0, 0}, up, 1.5f, {1.5f, 0, 0}},
         }) {
        ExpectNear(game::PlaceLimbBend(root, k.end, k.bend, k.length), k.want, k.what, 1e-4f);
    }
}

TEST(PoseRotation, APointTurnsByTheNegatedAngleAndANonUnitAxisScalesIt) {
    constexpr float kQuarter = std::numbers::pi_v<float> / 2.0f;
    // The first argument is the centre. The point lies 1 east of it, and minus a quarter turn
    // about +z brings it 1 south, to {1, 0, 0}.
    ExpectNear(game::RotatePointAboutAxis({1, 1, 0}, {2, 1, 0}, {0, 0, 1}, kQuarter), {1, 0, 0}, "minus a quarter");
    // With an axis of length 2 the half-angle quaternion has a squared norm of 0.5 + 2 = 2.5
    // instead of 1. A caller that needs distances kept must pass a unit axis.
    V3 const scaled = game::RotatePointAboutAxis({}, {1, 0, 0}, {0, 0, 2}, kQuarter);
    EXPECT_GT(math::length(scaled), 1.5f) << "the quaternion of a long axis stretches";
}

TEST(PoseRotation, TurningThePoseMovesThePartsAndTheBodyAxesAndThePolesOnlyOnRequest) {
    game::PostureState p;
    game::PostureState const before = p;
    V3 const centre{0.5f, 0, 0};
    float const angle = 0.7f;
    game::RotatePostureAboutAxis(p, {0, 0, 1}, false, centre, angle);
    for (int k : {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 21}) {
        // Measured from the centre of the turn, since length and yaw are kept or shifted about
        // that point and not about the origin.
        math::Vec3<double> const s = before.segments_[k].start_ - math::Vec3<double>{0.5, 0, 0};
        math::Vec3<double> const t = p.segments_[k].start_ - math::Vec3<double>{0.5, 0, 0};
        EXPECT_NEAR(math::length(s), math::length(t), 1e-9) << k;
        // Neither yaw is wrapped, so the comparison needs a starting yaw above about -2.44, that
        // is 0.7 - pi.
        EXPECT_NEAR(std::atan2(s.y, s.x) - angle, std::atan2(t.y, t.x), 1e-6) << "turned by minus the angle: " << k;
    }
    for (int k : {2, 3, 17, 18, 19, 20})
        EXPECT_EQ(p.segments_[k].start_, before.segments_[k].start_) << k;
    // The body axes are directions, so the centre plays no part: y is sin(0.7) = 0.644. Turned
    // about x = 0.5 as a point, it would come out 1.5 times as large.
    EXPECT_NEAR(p.body_axes_[4].y, std::sin(0.7f), 1e-6f) << "(-1, 0, 0) turned by -0.7 about +z";
    for (int k : {1, 2, 3})
        EXPECT_EQ(p.body_axes_[k], before.body_axes_[k]) << k;
    // The opposite angle undoes the first turn for the parts that made it. The poles sat that one
    // out, so this call carries them away from where they began.
    game::RotatePostureAboutAxis(p, {0, 0, 1}, true, centre, -angle);
    EXPECT_NEAR(p.segments_[0].end_.y, before.segments_[0].end_.y, 1e-9) << "turned back";
    EXPECT_NE(p.segments_[2].start_, before.segments_[2].start_) << "the poles turn with the flag";
}

}  // namespace
