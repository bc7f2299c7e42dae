// The snowboarder's pose: the hip solver's body on its board, and the feet and hands it asks for.

#include "game_src/player/boarder_posture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game_src/player/player_motion.h"
#include "game_src/player/player_step.h"
#include "game_src/player/posture_state.h"
#include "game_src/player/posture_weights.h"
#include "misc_src/live_file.h"

namespace {

namespace pw = game::posture_weight;
using V3 = math::Vec3<float>;

// The pose is stored in double precision while the motion and the tuning keys are float, so points
// are narrowed before they are compared.
V3 Narrow(math::Vec3<double> v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

V3 Start(game::PostureState const& p, int k) {
    return Narrow(p.segments_[k].start_);
}

V3 End(game::PostureState const& p, int k) {
    return Narrow(p.segments_[k].end_);
}

bool Finite(V3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A rider on flat ground at height 0 (the terrain without grids), resting at the riding height.
game::PlayerMotion Rider(float z = 0.6f) {
    // The feet point of an upright rider lies 0.9 below its position, so at the default height of
    // 0.6 it is 0.3 under the ground, and a correct pose has to lift the board to height 0.
    game::PlayerMotion m;
    m.sport_ = 3;
    m.position_ = {10.0f, 20.0f, z};
    return m;
}

// A situation of the rider: weights set by index, the motion changed as the situation needs.
struct situation_t {
    char const* name;
    std::vector<std::pair<int, float>> weights;
    float z = 0.6f;
    V3 up{0.0f, 0.0f, 1.0f};
    V3 heading{0.0f, 1.0f, 0.0f};
    float flip = 0.0f;
    float roll = 0.0f;
};

// These poses are shared by the tests of properties that must hold in any situation, such as fixed
// lengths. A new entry is therefore checked by all of them.
std::vector<situation_t> Situations() {
    std::vector<std::pair<int, float>> everything;
    for (int k = 0; k < game::kWeightCount; ++k)
        everything.emplace_back(k, 0.7f);
    // Designated initialisers must follow the order of the fields in situation_t. Fields left out
    // keep their defaults: no weights, riding height, upright, heading along +y.
    return {
        {.name = "standing"},
        {.name = "toe-side carve",
         .weights = {{pw::kDirectionSign, 1}, {pw::kGrounded, 1}, {pw::kTurnFrw, 1}, {pw::kTurnSlow, 1},
                     {pw::kSharpTurn, 1}, {pw::kLeaning, 1}}},
        {.name = "heel-side braking switch",
         .weights = {{pw::kDirectionSign, -1}, {pw::kGrounded, 1}, {pw::kTurnBkw, 1}, {pw::kBraking, 1},
                     {pw::kSteerSide, -1}}},
        {.name = "grab in the air",
         .weights = {{pw::kDirectionSign, 1}, {pw::kFlying, 1}, {pw::kAirTrickIn, 1}},
         .z = 6.0f},
        {.name = "rodeo turned by flip and roll",
         .weights = {{pw::kDirectionSign, 1}, {pw::kFlying, 1}, {pw::kBoardRodeoRightFrw, 1}},
         .z = 6.0f,
         .flip = 2.0f,
         .roll = -1.0f},
        {.name = "across a tilted slope",
         .weights = {{pw::kDirectionSign, 1}, {pw::kGrounded, 1}, {pw::kTurnBkw, 0.6f}},
         .up = {0.2873479f, -0.1915653f, 0.9384637f},
         .heading = {0.9578263f, 0.0f, -0.2873479f}},
        {.name = "every weight at 0.7", .weights = everything, .z = 3.0f},
    };
}

// Solves one pose from a fresh state, so nothing carries over from one situation to the next. With
// the default dt of 0, weights that ease over time stay as they were set.
game::PostureState Posed(situation_t const& s, float dt = 0.0f) {
    game::PostureState p;
    // Weights are applied in list order, so a later entry for the same index replaces an earlier
    // one.
    for (auto const& [k, v] : s.weights)
        p.weights_[k].value_ = v;
    game::PlayerMotion m = Rider(s.z);
    m.up_ = s.up;
    m.heading_ = s.heading;
    m.flip_angle_ = s.flip;
    m.roll_angle_ = s.roll;
    game::SolveBoarderHip(p, m, game::PlayerTerrain{}, game::PostureParams{}, dt);
    return p;
}

TEST(BoarderPosture, PosesARiderStandingAcrossItsBoard) {
    game::PostureState posture;
    game::PlayerMotion const motion = Rider();
    game::SolveBoarderHip(posture, motion, game::PlayerTerrain{}, game::PostureParams{}, 0.0f);

    EXPECT_EQ(posture.has_pose_, 1);
    // The board lies along the heading on the ground, under both ankles.
    V3 const tail = Start(posture, 0);
    V3 const nose = End(posture, 0);
    // The 3.1 is made up of the stance of 1.2 and 0.95 of board beyond each foot.
    EXPECT_NEAR(math::length(nose - tail), 3.1f, 1e-4f);
    EXPECT_NEAR(math::dot(game::NormalizeOrDefault(nose - tail), motion.heading_), 1.0f, 1e-5f);
    EXPECT_NEAR(tail.z, 0.0f, 1e-5f);
    EXPECT_NEAR(nose.z, 0.0f, 1e-5f);
    // The head is the highest point, above the hips.
    EXPECT_GT(Start(posture, 6).z, End(posture, 11).z + 1.0f);
    // A rider that was never a skier keeps the default lower-body up.
    EXPECT_EQ(posture.hip_up_, (V3{0, 0, 1}));
    // The second basis vector is the heading stretched to length 5, not a unit vector.
    EXPECT_EQ(posture.board_basis_[1], motion.heading_ * 5.0f);
}

TEST(BoarderPosture, TheFeetStayAStanceApartOnABoardOfFixedLength) {
    for (situation_t const& s : Situations()) {
        game::PostureState const p = Posed(s);
        // Parts 9 and 10 start at the left and right foot; part 0 is the board, from tail to nose.
        V3 const left = Start(p, 9);
        V3 const right = Start(p, 10);
        V3 const tail = Start(p, 0);
        V3 const nose = End(p, 0);
        ASSERT_TRUE(Finite(left) && Finite(right) && Finite(tail) && Finite(nose)) << s.name;
        // Each foot starts 0.6 from the feet point, on opposite sides, which gives 1.2. The ground
        // and reach corrections may move the feet, but the final pose must have the full stance
        // again.
        EXPECT_NEAR(math::length(right - left), 1.2f, 1e-4f) << s.name;
        EXPECT_NEAR(math::length(nose - tail), 3.1f, 1e-4f) << s.name;
        // The board is centred between the feet, so both midpoints must coincide even when the
        // feet were moved.
        EXPECT_LT(math::length((tail + nose) * 0.5f - (left + right) * 0.5f), 1e-4f) << s.name;
        // The board runs from the left foot's end to the right foot's.
        EXPECT_NEAR(math::length(left - tail), 0.95f, 1e-4f) << s.name;

        // Parts 0 and 1 both describe the one board. They are compared without tolerance, because
        // the second has to hold exactly the same values as the first.
        game::PostureSegment const& a = p.segments_[0];
        game::PostureSegment const& b = p.segments_[1];
        EXPECT_EQ(a.start_, b.start_) << s.name;
        EXPECT_EQ(a.end_, b.end_) << s.name;
        EXPECT_EQ(a.axis_, b.axis_) << s.name;
        EXPECT_EQ(a.axis_length_, b.axis_length_) << s.name;
    }
}

TEST(BoarderPosture, EveryPartHasAUnitCrossAxisAndTheLimbsKeepTheirLengths) {
    for (situation_t const& s : Situations()) {
        game::PostureState const p = Posed(s);
        for (int k : {0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 21}) {
            game::PostureSegment const& seg = p.segments_[k];
            // The tolerance of 1e-9 is finer than float rounding near 1, which is about 6e-8, so
            // the axes have to be normalised in double precision.
            EXPECT_NEAR(math::length(seg.axis_), 1.0, 1e-9) << s.name << " part " << k;
            EXPECT_TRUE(Finite(Narrow(seg.start_)) && Finite(Narrow(seg.end_))) << s.name << " part " << k;
        }
        // The neck base sits 1.2 above the hip point, the fingertips 0.2 beyond the wrists.
        EXPECT_NEAR(math::length(Start(p, 21) - End(p, 21)), 1.2f, 1e-4f) << s.name;
        // Parts 4 and 5 are the hands, from wrist to fingertips.
        EXPECT_NEAR(math::length(End(p, 4) - Start(p, 4)), 0.2f, 1e-4f) << s.name;
        EXPECT_NEAR(math::length(End(p, 5) - Start(p, 5)), 0.2f, 1e-4f) << s.name;
    }
}

TEST(BoarderPosture, AHandEndsAtMostAnArmFromItsShoulder) {
    for (situation_t const& s : Situations()) {
        game::PostureState const p = Posed(s);
        // Part 13 ends at the hand whose shoulder is the start of part 15; 14 and 16 are the other
        // pair. This is the same arm length that SolveBoarderHands enforces.
        EXPECT_LE(math::length(End(p, 13) - Start(p, 15)), 1.3775f + 1e-4f) << s.name;
        EXPECT_LE(math::length(End(p, 14) - Start(p, 16)), 1.3775f + 1e-4f) << s.name;
    }
}

TEST(BoarderPosture, WithoutWeightsTheHipSitsAtTheDefaultOffsetNearTheBodyCentre) {
    game::PostureState const p = Posed({.name = "standing"});
    game::PlayerMotion const m = Rider();
    // The offset is read from the tuning file instead of being written out here, so the test keeps
    // holding when the shipped value is tuned.
    V3 const o = misc::live_file::get_vec3("boarder.default.hip", {});
    // The frame is the heading (0, 1, 0), the side u x h = (-1, 0, 0) and the up (0, 0, 1).
    V3 expected = m.position_ + V3{-o.y, o.x, o.z};
    // The body centre is 0.7 above the position, and the hip may be at most 0.6 away from it. The
    // expected value repeats that limit, because a tuned offset may lie on either side of it.
    V3 const centre = m.position_ + V3{0.0f, 0.0f, 0.7f};
    if (math::length(expected - centre) > 0.6f)
        expected = centre + game::NormalizeOrDefault(expected - centre) * 0.6f;
    // The hip point is not stored by itself; it is the middle between the ends of parts 11 and 12.
    V3 const hip = (End(p, 11) + End(p, 12)) * 0.5f;
    EXPECT_LT(math::length(hip - expected), 1e-5f);
}

TEST(BoarderPosture, AHipPushedFarOffStaysWithinReachOfTheBodyCentre) {
    // A compression far beyond its range pushes the hip along its offset; the centre holds it.
    V3 const o = misc::live_file::get_vec3("boarder.compression.hip", {});
    // With a key near zero even a weight of 40 might not reach the limit, and the check below
    // would then fail for a reason that has nothing to do with the clamp.
    ASSERT_GT(math::length(o), 0.1f) << "the shipped compression moves the hip";
    game::PostureState const p = Posed({.name = "squashed", .weights = {{pw::kCompression, 40.0f}}});
    V3 const centre = Rider().position_ + V3{0.0f, 0.0f, 0.7f};
    V3 const hip = (End(p, 11) + End(p, 12)) * 0.5f;
    EXPECT_NEAR(math::length(hip - centre), 0.6f, 1e-5f);
}

// The weights of 5 and -5 are far beyond their normal size, so each result is the limit itself:
// pitch 60 in the air and 90 on the ground, roll 45 and 70.
TEST(BoarderPosture, TorsoPitchAndRollReachFurtherOnTheGround) {
    struct case_t {
        char const* name;
        int weight;
        float value;
        float grounded;
        float pitch;
        float roll;
    };
    for (case_t const& c : {case_t{"crouched in the air", pw::kCompression, 5.0f, 0.0f, 60.0f, 0.0f},
                            case_t{"crouched on the ground", pw::kCompression, 5.0f, 1.0f, 90.0f, 0.0f},
                            case_t{"stretched in the air", pw::kCompression, -5.0f, 0.0f, -60.0f, 0.0f},
                            case_t{"leaning in the air", pw::kTurnFrw, 5.0f, 0.0f, 0.0f, 45.0f},
                            case_t{"leaning on the ground", pw::kTurnFrw, 5.0f, 1.0f, 0.0f, 70.0f}}) {
        game::PostureState p;
        p.weights_[pw::kDirectionSign].value_ = 1.0f;
        p.weights_[pw::kGrounded].value_ = c.grounded;
        p.weights_[c.weight].value_ = c.value;
        game::boarder_angles_t const a = game::BoarderAngleTargets(p, game::PostureParams{});
        // The expected zeros matter too: compression must not roll the torso, and a turn must not
        // pitch it.
        EXPECT_FLOAT_EQ(a.torso_pitch, c.pitch) << c.name;
        EXPECT_FLOAT_EQ(a.torso_roll, c.roll) << c.name;
    }
}

TEST(BoarderPosture, TheHeadTurnEasesBackToZeroWhateverElseHappens) {
    // Taken by value, because the loop adds a weight to its own copy.
    for (situation_t s : Situations()) {
        // Added last, so it also overrides the 0.7 that the situation with every weight gives to
        // the head turn.
        s.weights.emplace_back(pw::kHeadTurn, 0.5f);
        float const dt = 1.0f / 60.0f;
        game::PostureState const p = Posed(s, dt);
        // One frame at 60 per second removes 0.13 * 80 / 60 = 0.173 of the value, so 0.5 becomes
        // about 0.413. The other weights must not change that.
        EXPECT_FLOAT_EQ(p.weights_[pw::kHeadTurn].value_, 0.5f * (1.0f - 0.13f * 80.0f * dt)) << s.name;
    }
}

// --- The limbs

// A frame turned away from the world axes, so that a component on the wrong axis shows.
game::LimbFrame const kFrame{{0.6f, 0.8f, 0.0f}, {-0.8f, 0.6f, 0.0f}, {0.0f, 0.0f, 1.0f}};

// Turns an offset given along the frame's axes into world space: (1, 0, 0) becomes (0.6, 0.8, 0).
V3 InFrame(float x, float y, float z) {
    return kFrame.first * x + kFrame.second * y + kFrame.third * z;
}

V3 Key(std::string const& key) {
    return misc::live_file::get_vec3("boarder." + key, {});
}

TEST(BoarderFeet, TheStanceBlendTakesTheFrontKeyAtOneAndTheBackKeyAtZero) {
    // High in the air: no ground and no reach limit gets in the way.
    game::PlayerMotion const m = Rider(50.0f);
    V3 const base = game::GetPlayerFeetPoint(m);
    V3 const front = Key("turn_frw.foot_front");
    V3 const back = Key("turn_frw.foot_back");
    V3 const jump_front = Key("jumping.foot_front");
    V3 const jump_back = Key("jumping.foot_back");
    V3 const brake_front = Key("braking.foot_front");
    // If the front and back keys were equal, the cases below would pass even when the solver mixed
    // them up. These assertions make sure the shipped keys can tell right from wrong.
    ASSERT_GT(math::length(front - back), 0.05f) << "the shipped turn moves the two feet differently";
    ASSERT_GT(math::length(jump_front - jump_back), 0.05f);
    ASSERT_GT(math::length(brake_front), 0.05f);

    // Only the first axis changes sign, the one along which the two feet stand apart.
    auto const mirrored = [](V3 k) { return InFrame(-k.x, k.y, k.z); };
    struct case_t {
        char const* name;
        std::vector<std::pair<int, float>> weights;
        int side;
        float t;
        V3 offset;
    };
    // The side decides where the foot starts, and t decides which key moves it: front at 1, back
    // at 0, half of each at 0.5. The jump is the exception, where the side picks the key and t =
    // 0.3 must have no effect. A negative direction flips only x in a turn, but all three axes
    // when braking.
    for (case_t const& c : std::vector<case_t>{
             {"front foot riding regular", {{pw::kTurnFrw, 1}, {pw::kDirectionSign, 1}}, 1, 1.0f,
              InFrame(front.x, front.y, front.z)},
             {"the same foot riding switch", {{pw::kTurnFrw, 1}, {pw::kDirectionSign, 1}}, 1, 0.0f,
              InFrame(back.x, back.y, back.z)},
             {"halfway through the change", {{pw::kTurnFrw, 1}, {pw::kDirectionSign, 1}}, 0, 0.5f,
              InFrame(front.x + back.x, front.y + back.y, front.z + back.z) * 0.5f},
             {"a negative weight mirrors along the board only", {{pw::kTurnFrw, 1}, {pw::kDirectionSign, -1}}, 1,
              1.0f, mirrored(front)},
             {"a negative signed weight negates the offset",
              {{pw::kBraking, 1}, {pw::kSteerSide, 1}, {pw::kDirectionSign, -1}}, 1, 1.0f,
              InFrame(-brake_front.x, -brake_front.y, -brake_front.z)},
             {"the jump crouch ignores the stance on side 1", {{pw::kJumping, 1}, {pw::kDirectionSign, 1}}, 1, 0.3f,
              InFrame(jump_front.x, jump_front.y, jump_front.z)},
             {"and on side 0", {{pw::kJumping, 1}, {pw::kDirectionSign, 1}}, 0, 0.3f,
              InFrame(jump_back.x, jump_back.y, jump_back.z)},
         }) {
        game::PostureState p;
        for (auto const& [k, v] : c.weights)
            p.weights_[k].value_ = v;
        V3 const foot = game::SolveBoarderFeet(p, m, game::PlayerTerrain{}, base, kFrame, c.side, c.t);
        // Side 1 starts at -0.6 along the first axis and side 0 at +0.6.
        V3 const start = base + kFrame.first * (c.side == 1 ? -0.6f : 0.6f);
        EXPECT_LT(math::length(foot - (start + c.offset)), 1e-5f) << c.name;
    }
}

TEST(BoarderFeet, AFootKeepsToTheGroundAndWithinReachOfTheFeetPoint) {
    struct case_t {
        char const* name;
        float base_z;          // the feet point; the ground lies at 0
        float surface_height;  // grounded when above base_z
        V3 expected;           // relative to the base point with x, y on the board's line
    };
    // A grounded foot follows the ground down by at most 0.3, so from 0.5 it stops at 0.2 above
    // it. The reach limit comes last and wins over the ground: (0.6, 0, 3) has length 3.06 and
    // shrinks to about (0.29, 0, 1.47), which leaves the foot at height -1.53, still below the
    // surface.
    for (case_t const& c : {
             case_t{"in the air", 2.0f, 0.0f, {0.6f, 0.0f, 0.0f}},
             case_t{"grounded 0.2 above lands", 0.2f, 0.5f, {0.6f, 0.0f, -0.2f}},
             case_t{"grounded 0.5 above drops by 0.3", 0.5f, 0.6f, {0.6f, 0.0f, -0.3f}},
             case_t{"airborne 0.5 above stays", 0.5f, 0.0f, {0.6f, 0.0f, 0.0f}},
             case_t{"below the ground rises onto it", -0.5f, 0.0f, {0.6f, 0.0f, 0.5f}},
             // Raised 3 m onto the ground, then drawn back to 1.5 from the feet point.
             case_t{"far below the ground", -3.0f, 0.0f, V3{0.6f, 0.0f, 3.0f} * (1.5f / std::sqrt(9.36f))},
         }) {
        // Adding 0.9 puts the feet point exactly at base_z.
        game::PlayerMotion m = Rider(c.base_z + 0.9f);
        // This height only decides whether the rider counts as grounded. The foot lands on the
        // terrain at 0, as in the second case, where the surface is given as 0.5.
        m.surface_.height = c.surface_height;
        V3 const base = game::GetPlayerFeetPoint(m);
        game::LimbFrame const frame{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        // Without weights no key moves the feet, so only the ground and the reach limit can change
        // them, and the differing t values of the two calls do not matter.
        game::PostureState const p;
        V3 const side0 = game::SolveBoarderFeet(p, m, game::PlayerTerrain{}, base, frame, 0, 0.0f);
        V3 const side1 = game::SolveBoarderFeet(p, m, game::PlayerTerrain{}, base, frame, 1, 1.0f);
        EXPECT_LT(math::length(side0 - (base + c.expected)), 1e-5f) << c.name;
        // The other foot must mirror the first in x and match it in height.
        EXPECT_LT(math::length(side1 - (base + V3{-c.expected.x, c.expected.y, c.expected.z})), 1e-5f) << c.name;
        EXPECT_LE(math::length(side0 - base), 1.5f + 1e-5f) << c.name;
    }
}

TEST(BoarderHands, AHandOutOfReachIsDrawnBackToAnArmFromTheShoulder) {
    game::PlayerMotion const m = Rider(50.0f);
    V3 const shoulder{10.0f, 20.0f, 51.0f};
    // This pose is added even when all weights are zero, so the expected hand position has to
    // include it.
    V3 const ground_pose = Key("basic_ground.hand_front");
    // A full-length board of 3.1 at the height of the feet point, 50 - 0.9 = 49.1, centred under
    // the rider.
    math::Line3<float> const board{{10.0f, 18.45f, 49.1f}, {10.0f, 21.55f, 49.1f}};
    struct case_t {
        char const* name;
        V3 start;  // relative to the shoulder
        bool clamped;
    };
    for (case_t const& c : {case_t{"beside the hip", {0.1f, -0.2f, -0.8f}, false},
                            case_t{"far out to the side", {3.0f, 0.0f, 0.0f}, true},
                            case_t{"far below", {0.0f, 0.5f, -4.0f}, true}}) {
        game::PostureState const p;
        V3 const hand = game::SolveBoarderHands(p, m, game::PlayerTerrain{}, game::PostureParams{}, shoulder,
                                                shoulder + c.start, kFrame, 1, 1.0f, board);
        V3 const free = shoulder + c.start + InFrame(ground_pose.x, ground_pose.y, ground_pose.z);
        if (c.clamped) {
            EXPECT_NEAR(math::length(hand - shoulder), 1.3775f, 1e-5f) << c.name;
            // The distance alone would accept any point on a sphere around the shoulder; the dot
            // product of 1 demands that the hand was drawn straight back along its own line.
            EXPECT_NEAR(math::dot(game::NormalizeOrDefault(hand - shoulder), game::NormalizeOrDefault(free - shoulder)), 1.0f, 1e-5f)
                << c.name;
        } else {
            // Guards the premise of the case: a tuned ground pose that pushed the hand out of
            // reach would make the unclamped expectation wrong.
            ASSERT_LE(math::length(free - shoulder), 1.3775f) << c.name;
            EXPECT_LT(math::length(hand - free), 1e-5f) << c.name;
        }
    }
}

TEST(BoarderHands, AGrabPullsTheHandOntoTheBoard) {
    // A grab key's fourth float picks the board point: (w_key w 0.5 + 0.5) of the way from its start.
    math::Vec4<float> const grab = misc::live_file::get_vec4("boarder.air_trick_in.hand_front", {});
    // With a fourth float near zero the key would not pull the hand to the board, and there would
    // be no grab to test.
    ASSERT_GT(std::fabs(grab.w), 0.05f) << "the shipped grab reaches for the board";
    game::PlayerMotion const m = Rider(50.0f);
    V3 const shoulder{10.0f, 20.0f, 51.0f};
    math::Line3<float> const board{{10.5f, 18.9f, 50.2f}, {10.5f, 21.1f, 50.2f}};
    game::PostureState p;
    // At full weight the hand must end on the board itself, wherever it started; a partial weight
    // would leave it somewhere on the way.
    p.weights_[pw::kAirTrickIn].value_ = 1.0f;
    p.weights_[pw::kDirectionSign].value_ = 1.0f;
    V3 const hand = game::SolveBoarderHands(p, m, game::PlayerTerrain{}, game::PostureParams{}, shoulder,
                                            shoulder + V3{0.2f, 0.0f, -0.9f}, kFrame, 1, 1.0f, board);
    // The fourth float runs from -1 at the board's start to 1 at its end: 0.5 would give 0.75 of
    // the way, which is y = 18.9 + 2.2 * 0.75 = 20.55.
    V3 const target = board.start + (board.end - board.start) * (grab.w * 0.5f + 0.5f);
    // The board's ends are about 1.45 from the shoulder, beyond the arm's 1.3775, so a grab key
    // close to -1 or 1 would be clamped short of the target.
    ASSERT_LE(math::length(target - shoulder), 1.3775f);
    EXPECT_LT(math::length(hand - target), 1e-4f);
}

}  // namespace
