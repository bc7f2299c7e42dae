// The player record, its control predicates and the motion helpers.

#include "game_src/player/player_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game_src/player/player_state.h"
#include "game_src/player/posture_state.h"

namespace {

using V3 = math::Vec3<float>;
using game::EControl;
constexpr float kPi = std::numbers::pi_v<float>;

// `pressed` is a moment on the game clock, not a duration; the slot has no release time, as if
// still held.
game::control_slot_t Held(float value, float pressed) {
    return {.value = value, .activation_time = pressed, .release_time = std::nullopt};
}

// Pins the defaults that other tests lean on: the turn-kind test takes its speeds as fractions of
// the limit of 30, and its angles from the heading toward +y.
TEST(PlayerState, AFreshRecordStandsAboveTheOriginFacingNorthWithEveryControlIdle) {
    game::PlayerState const p;
    EXPECT_EQ(p.motion_.position_, (V3{0, 1, 270}));
    EXPECT_EQ(p.motion_.speed_, 0.0f);
    EXPECT_EQ(p.motion_.heading_, (V3{0, 1, 0}));
    EXPECT_EQ(p.motion_.sport_, 1);
    EXPECT_FLOAT_EQ(game::EffectiveLimit(p.motion_.top_speed_), 30.0f);
    for (game::control_slot_t const& s : p.controls_.slots) {
        EXPECT_FALSE(game::IsActive(s));
        EXPECT_FALSE(s.activation_time);
        EXPECT_FALSE(s.release_time);
    }
}

TEST(PlayerControls, AReleasedSlotKeepsItsPressTimeAndHoldsNoLonger) {
    game::control_slot_t s = Held(1.0f, 2.0f);
    // Pressed at 2.0 and asked at 2.5, so 0.5 s.
    EXPECT_FLOAT_EQ(game::HoldTime(s, 2.5f), 0.5f);
    s.value = 0.0f;
    s.release_time = 3.0f;
    EXPECT_EQ(*s.activation_time, 2.0f);
    // The press time of 2.0 is still stored, but the slot's value is 0, so the answer is 0 and not
    // 4 - 2 = 2 s.
    EXPECT_EQ(game::HoldTime(s, 4.0f), 0.0f);
}

// The same record is put to all four predicates twice, with only the rider's height changed, so a
// difference in the answers can come from nothing but being on the ground or off it.
TEST(PlayerControls, BrakingOnTheGroundSilencesSteeringButNotInTheAir) {
    game::control_record_t c;
    c[EControl::SteerRight] = Held(1.0f, 1.0f);
    c[EControl::SteerLeft] = Held(0.5f, 1.0f);
    // Pressed 0.1 s before the query at 2.0, recent enough to count as a tap; the other slots have
    // been held for a whole second by then.
    c[EControl::SharpTurn] = Held(1.0f, 1.9f);
    c[EControl::Brake] = Held(1.0f, 1.0f);
    struct case_t {
        char const* name;
        float z;
        bool silenced;
    };
    // With the ground at 100, the rider is 0.5 m above it in the first case and 3 m in the second.
    // The 0.5 m still counts as grounded.
    for (case_t const& k : {case_t{"grounded", 100.5f, true}, case_t{"airborne", 103.0f, false}}) {
        float const h = 100.0f;
        EXPECT_EQ(game::IsSteerRightHeld(c, k.z, h), !k.silenced) << k.name;
        EXPECT_EQ(game::IsSteerLeftHeld(c, k.z, h), !k.silenced) << k.name;
        EXPECT_EQ(game::SteerHoldTime(c, k.z, h, 2.0f) > 0.0f, !k.silenced) << k.name;
        EXPECT_EQ(game::IsSharpTurnTapAllowed(c, k.z, h, 2.0f), !k.silenced) << k.name;
    }
}

// The first case meets both conditions, and each of the others breaks one of them: 0.05 of the
// limit is too slow, and 50 degrees is too small an angle. The switch-over therefore lies between
// 1.5 and 6 m/s, and between 50 and 61 degrees.
TEST(PlayerControls, TheTurnKindIsAnOverTurnOnlyAtSpeedWithTheSkisFarOff) {
    struct case_t {
        float fraction;
        float degrees;
        game::ETurnKind kind;
    };
    for (case_t const& k : {case_t{0.2f, 61.0f, game::kOverTurn}, case_t{0.05f, 61.0f, game::kStandardTurn},
                            case_t{0.2f, 50.0f, game::kStandardTurn}}) {
        game::PlayerMotion m;
        // Fractions of the default top speed of 30: 0.2 gives 6 m/s and 0.05 gives 1.5 m/s.
        m.speed_ = 30.0f * k.fraction;
        float const a = k.degrees * kPi / 180.0f;
        // The heading stays at its default of +y, so turning the travel direction by `a` from +y
        // makes `a` the angle between skis and travel.
        m.velocity_dir_ = {std::sin(a), std::cos(a), 0.0f};
        EXPECT_EQ(game::GetTurnKind(m, {}, 1.0f), k.kind) << k.fraction << " " << k.degrees;
    }
}

// The caller passes the length along with the vector, and the two must agree. A length within
// rounding of one is stored untouched, error included; a zero length must not be divided by and
// gives a unit heading instead.
TEST(PlayerMotion, SetPlayerForwardNormalisesOnlyLengthsFarFromOne) {
    struct case_t {
        char const* name;
        V3 v;
        float length;
        bool switch_riding;
        V3 heading;
        float stored_length;
    };
    case_t const cases[] = {
        {"near one kept as given", {0, 1.00005f, 0}, 1.00005f, false, {0, 1.00005f, 0}, 1.00005f},
        {"length 2 normalised", {0, 2, 0}, 2.0f, false, {0, 1, 0}, 1.0f},
        {"riding switch stores the negation", {1, 0, 0}, 1.0f, true, {-1, 0, 0}, 1.0f},
        {"zero falls back", {0, 0, 0}, 0.0f, false, {0, 1, 0}, 1.0f},
    };
    for (case_t const& c : cases) {
        game::PlayerMotion m;
        m.riding_switch_ = c.switch_riding;
        game::SetPlayerForward(m, c.v, c.length);
        // Compared exactly, since the first case must keep 1.00005 and not be rounded to 1.
        EXPECT_EQ(m.heading_, c.heading) << c.name;
        EXPECT_FLOAT_EQ(m.heading_length_, c.stored_length) << c.name;
    }
}

// The argument is the time in seconds since the push began, or nothing when there was none.
// Progress starts at a small 0.01 rather than 0, peaks near 0.1745 s, and is back at exactly 0 by
// 0.35 s, the same value as for no push.
TEST(PlayerControls, TheSkatePushRisesAndEndsWithinAThirdOfASecond) {
    EXPECT_FLOAT_EQ(game::SkatePushProgress(0.0f), 0.01f);
    EXPECT_NEAR(game::SkatePushProgress(0.1745f), 1.0f, 1e-4f);
    EXPECT_EQ(game::SkatePushProgress(0.35f), 0.0f);
    EXPECT_EQ(game::SkatePushProgress(std::nullopt), 0.0f);
}

TEST(PlayerControls, AlternatingQuickTapsAtLowSpeedAreASkatePush) {
    game::PlayerMotion m;
    m.position_ = {0, 0, 0.6f};
    m.surface_ = game::TerrainContact(0.0f, {0, 0, 1}, 100);
    game::control_record_t c;
    // The first tap is complete, pressed at 1.0 and let go at 1.2; the opposite side follows at
    // 1.3 and is still down.
    c[EControl::SteerRight] = {.value = 0.0f, .activation_time = 1.0f, .release_time = 1.2f};
    c[EControl::SteerLeft] = Held(1.0f, 1.3f);
    EXPECT_TRUE(game::IsSkatePushGesture(m, c, 1.35f));
    // At 1.35 the second press is 0.05 s old and counts; at 1.45 it is 0.15 s old and does not.
    EXPECT_FALSE(game::IsSkatePushGesture(m, c, 1.45f)) << "the second tap is too old";
    // The time goes back to the one that passed above, so speed alone is what refuses the gesture.
    m.speed_ = 25.0f;
    EXPECT_FALSE(game::IsSkatePushGesture(m, c, 1.35f)) << "too fast";
}

TEST(PlayerMotion, TheSurfaceHelpersKeepVectorsOnThePlane) {
    float const a = 20.0f * kPi / 180.0f;
    // For 20 degrees this is about {0, -0.342, 0.940}: the normal leans the way the slope falls.
    V3 const n{0.0f, -std::sin(a), std::cos(a)};  // a slope falling toward -y
    // A flat heading toward -y becomes about {0, -0.940, -0.342}, which is still of unit length
    // and now lies in the plane.
    V3 const down = game::ProjectHeadingOntoSurface(n, {0.0f, -1.0f});
    EXPECT_NEAR(math::dot(down, n), 0.0f, 1e-6f);
    EXPECT_NEAR(down.z, -std::sin(a), 1e-5f);
    game::PlayerMotion m;
    m.position_ = {0, 0, 0.6f};
    m.surface_ = game::TerrainContact(0.0f, n, 100);
    EXPECT_NEAR(game::GetSlopePitch(m, {0, -1, 0}), a, 1e-4f) << "downhill is positive";
    EXPECT_NEAR(game::GetSlopePitch(m, {0, 1, 0}), -a, 1e-4f);
    // A velocity into the ground loses its normal part; one leaving it keeps everything.
    V3 const into = game::RemoveNormalComponent({0, 0, 1}, {3, 0, -4});
    EXPECT_EQ(into, (V3{0, 0, 4}));
    EXPECT_EQ(game::RemoveNormalComponent(n, V3{0, 0, 0}), (V3{0, 0, 0}));
}

// Between the bounds the target grows linearly and takes the sign of the compression: 2.25 gives
// (2.25 - 0.5) / (4 - 0.5) = 0.5. Equal bounds would make that divisor 0 and crossed ones make it
// negative, so both give 0.
TEST(PostureState, TheCompressionTargetNeverDividesByEmptyBounds) {
    struct case_t {
        char const* name;
        float c, min, max, target;
    };
    case_t const cases[] = {
        {"inside the dead zone", 0.4f, 0.5f, 4.0f, 0.0f},  {"full compression", 4.0f, 0.5f, 4.0f, 1.0f},
        {"full extension", -4.0f, 0.5f, 4.0f, -1.0f},     {"half way", 2.25f, 0.5f, 4.0f, 0.5f},
        {"bounds missing", 3.0f, 0.0f, 0.0f, 0.0f},        {"bounds crossed", 3.0f, 4.0f, 0.5f, 0.0f},
        {"bounds equal", -3.0f, 2.0f, 2.0f, 0.0f},
    };
    for (case_t const& k : cases) {
        float const t = game::CompressionTarget(k.c, k.min, k.max);
        EXPECT_TRUE(std::isfinite(t)) << k.name;
        EXPECT_FLOAT_EQ(t, k.target) << k.name;
    }
}

TEST(PostureState, WeightsEaseByTheirRateAndJumpAtRateOne) {
    game::SmoothedWeight w;
    game::EaseWeight(w, 1.0f, 0.13f, 0.13f, 1.0f / 60.0f);
    // The rate is meant per 1/80 s: a frame of 1/60 s holds 80/60 such steps, so the weight goes
    // from 0 to about 0.173.
    EXPECT_NEAR(w.value_, 0.13f * 80.0f / 60.0f, 1e-6f);
    game::EaseWeight(w, -1.0f, 1.0f, 1.0f, 1.0f / 60.0f);
    // Rate 1 over 80/60 steps would overshoot; the weight stops at the target exactly.
    EXPECT_FLOAT_EQ(w.value_, -1.0f);
    game::EaseWeight(w, 1.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(w.value_, -1.0f) << "no time, no change";
}

TEST(PostureState, JointsReadThePoseOrTheTumblingNodes) {
    game::PostureState p;
    game::PlayerMotion m;
    m.position_ = {10, 20, 30.9f};
    game::PoseUpright(p, m);
    V3 const ankles = game::ComputeCharacterJointPosition(p, 28);
    EXPECT_NEAR(ankles.x, 10.0f, 1e-5f);
    EXPECT_GT(game::ComputeCharacterJointPosition(p, 19).z, ankles.z + 1.5f) << "the head above the feet";
    // An index of 31 yields the zero vector instead of a read outside the joints.
    EXPECT_EQ(game::ComputeCharacterJointPosition(p, 31), (V3{0, 0, 0}));
    game::SeedTumblingBody(p);
    p.tumbling_nodes_[6].position = {1, 2, 3};
    p.tumbling_nodes_[7].position = {3, 2, 1};
    // Joint 29 of a tumbling body is the midpoint of nodes 6 and 7: {1, 2, 3} and {3, 2, 1} give
    // {2, 2, 2}.
    EXPECT_EQ(game::GetCharacterJointPosition(p, 29, true), (V3{2, 2, 2}));
    // Node 12 has not moved since the seeding, so the node and the pose must agree.
    EXPECT_EQ(game::GetCharacterJointPosition(p, 12, true), game::ComputeCharacterJointPosition(p, 12));
    for (game::TumblingLink const& l : p.tumbling_links_) {
        double const len = math::length_sq(p.tumbling_nodes_[l.a].position - p.tumbling_nodes_[l.b].position);
        // Nodes 6 and 7 were moved by hand above, so their links no longer have the seeded length.
        // Lengths are compared squared, as the link stores them.
        if (l.a != 6 && l.a != 7 && l.b != 6 && l.b != 7)
            EXPECT_NEAR(len, l.rest_length_sq, 1e-9) << int(l.a) << "-" << int(l.b);
    }
}

// A node's motion is the gap between its position and its previous one, and seeding takes that gap
// from the pose seeded before. The rise of 0.5 m is cut to 0.1, while the fall is kept in full.
TEST(PostureState, ASeededRiseImpliesAtMostATenthOfAMetre) {
    game::PostureState p;
    game::PlayerMotion m;
    m.position_ = {0, 0, 10};
    game::PoseUpright(p, m);
    game::SeedTumblingBody(p);
    m.position_.z += 0.5f;  // rose
    game::PoseUpright(p, m);
    game::SeedTumblingBody(p);
    EXPECT_NEAR(p.tumbling_nodes_[19].position.z - p.tumbling_nodes_[19].previous.z, 0.1, 1e-6);
    m.position_.z -= 1.0f;  // fell
    game::PoseUpright(p, m);
    game::SeedTumblingBody(p);
    // The fall is measured from the last seeded position, 10.5 to 9.5, and not from the shortened
    // previous point, which would give -0.9.
    EXPECT_NEAR(p.tumbling_nodes_[19].position.z - p.tumbling_nodes_[19].previous.z, -1.0, 1e-5);
}

}  // namespace
