// The skier's hip solver: body angles, hip point, then the limbs, the head and the body axes.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "game_src/player/player_motion.h"
#include "game_src/player/player_step.h"
#include "game_src/player/posture_rotation.h"
#include "game_src/player/posture_state.h"
#include "game_src/player/posture_weights.h"
#include "game_src/player/skier_posture.h"
#include "math_src/direction.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;
using D3 = math::Vec3<double>;
namespace pw = posture_weight;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegree = kPi / 180.0f;

// The hip offsets and the weights that scale them ("default" always counts fully).
struct hip_key_t {
    std::string_view key;
    int a;  // weight indices, -1 for none
    int b;
};
// Each row adds its offset times weight a times weight b, with -1 counting as 1, and the factors
// aren't normalised against each other, so active rows add up. A row's position is also its index
// into the HipOffsets array.
constexpr hip_key_t kHipKeys[] = {
    {"skier.default.hip", -1, -1},
    {"skier.compression.hip", pw::kCompression, -1},
    {"skier.velocity_tilt.hip", pw::kVelocityTilt, -1},  // times (1 - switch)
    {"skier.sharp_turn.hip", pw::kSharpTurn, -1},
    {"skier.slide_turn.hip", pw::kSlideTurn, -1},
    {"skier.low_speed.hip", pw::kLowSpeed, -1},
    {"skier.flying_shake.hip", pw::kFlying, pw::kSway6},
    {"skier.jumping.hip", pw::kJumping, -1},
    {"skier.spin.hip", pw::kSpin, -1},
    {"skier.spin_trick.hip", pw::kSpinTrick, -1},
    {"skier.air_trick_in.hip", pw::kAirTrickIn, -1},
    {"skier.air_trick_out.hip", pw::kAirTrickOut, -1},
    {"skier.no_trick.hip", pw::kNoTrick, pw::kSway2},
    {"skier.frontflip_trick.hip", pw::kFrontflipTrick, pw::kFlying},
    {"skier.backflip_trick.hip", pw::kBackflipTrick, pw::kFlying},
    {"skier.frontflip.hip", pw::kFrontflip, pw::kFlying},
    {"skier.backflip.hip", pw::kBackflip, pw::kFlying},
    {"skier.rodeo_left_frw.hip", pw::kRodeoLeftFrw, -1},
    {"skier.rodeo_left_bkw.hip", pw::kRodeoLeftBkw, -1},
    {"skier.rodeo_right_frw.hip", pw::kRodeoRightFrw, -1},
    {"skier.rodeo_right_bkw.hip", pw::kRodeoRightBkw, -1},
    {"skier.roll_left.hip", pw::kRollLeft, -1},
    {"skier.roll_right.hip", pw::kRollRight, -1},
    {"skier.nose_press.hip", pw::kNosePress, -1},
    {"skier.tail_press.hip", pw::kTailPress, -1},
    {"skier.press_waggling.hip", pw::kPress, pw::kSway3},
    {"skier.standing_animation0.hip", pw::kStandingAnimation0, pw::kSway6},
    {"skier.standing_animation1.hip", pw::kStandingAnimation1, pw::kSway7},
};
constexpr std::size_t kHipKeyCount = std::size(kHipKeys);

// The keys are looked up once, when the first pose asks for them; the static array then serves
// each later call, indexed like kHipKeys.
std::array<V3, kHipKeyCount> const& HipOffsets() {
    static std::array<V3, kHipKeyCount> const offsets = [] {
        std::array<V3, kHipKeyCount> o{};
        for (std::size_t k = 0; k < kHipKeyCount; ++k)
            o[k] = misc::live_file::get_vec3(kHipKeys[k].key, {});
        return o;
    }();
    return offsets;
}

// A short-hand view of the posture's weights. It holds a reference, so Angle changes the posture
// itself and the eased angles carry over to the next pose.
struct Pose {
    PostureState& p;
    float v(int k) const { return p.weights_[k].value_; }
    // Eases angle weight k toward the target given in degrees, clamped.
    float Angle(int k, float degrees, float lo, float hi, float dt) {
        // The clamp works in degrees, before the conversion to radians. A target of 150 with
        // limits of -80 and 80 eases toward 80 degrees, about 1.396 rad. The caller gets the eased
        // value, not the target.
        EaseWeight(p.weights_[k], std::clamp(degrees, lo, hi) * kDegree, 0.13f, 0.13f, dt);
        return p.weights_[k].value_;
    }
};

V3 Normalized(V3 v, V3 fallback) {
    return NormalizeOrDefault(v, fallback);
}

// Packs a vector as unit direction in x, y, z and length in w: {0, 0, 2} becomes {0, 0, 1, 2}. A
// vector too short to normalise gets +Y as direction, so the division by its length is never used
// there.
math::Vec4<float> DirLen(V3 v) {
    float const len_sq = math::length_sq(v);
    float const len = std::sqrt(len_sq);
    V3 const d = len_sq <= math::zero_length_sq ? V3{0.0f, 1.0f, 0.0f} : v / len;
    return {d.x, d.y, d.z, len};
}

V3 Point(PostureSegment const& s, bool end) {
    D3 const d = end ? s.end_ : s.start_;
    return {static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z)};
}

// Between the hips, a tenth of the way toward the shoulders.
V3 TurnCentre(PostureState const& p) {
    // Reads the thighs' hip ends (11, 12) and the upper arms' shoulder ends (15, 16), so those
    // segments must be written before this is called, with start and end in that order.
    V3 const hips = (Point(p.segments_[11], true) + Point(p.segments_[12], true)) * 0.5f;
    V3 const shoulders = (Point(p.segments_[15], false) + Point(p.segments_[16], false)) * 0.5f;
    return hips + (shoulders - hips) * 0.1f;
}

}  // namespace

// Works from the inside out: eased body angles give the hip and torso axes, the feet are placed
// from the base point, the weighted offsets give the hip point, and knees, skis, arms, head and
// poles hang between those. The order matters: hands need the finished skis for grabs, poles need
// the grips, and the final flip and roll need all segments. Weights are read as they stand; only
// the six hip and torso angles are eased here.
void SolveSkierHip(PostureState& posture, PlayerMotion const& m, PlayerTerrain const& terrain,
                   PostureParams const& params, float dt, float t) {
    Pose w{posture};
    V3 const h = m.heading_;
    V3 const u = m.up_;
    // U keeps the up vector's length, so hip offsets along it and the hand frame scale with
    // up_length_; u serves as rotation axis and for the fixed 0.5 lift of the hip centre.
    V3 const U = m.up_ * m.up_length_;
    V3 const P = m.position_;

    // 1-6: the body angles and frames.
    V3 const s = Normalized(math::cross(h, U), {});
    float const dir = w.v(pw::kDirectionSign);
    float const steer = w.v(pw::kSteerSide);
    // Rail and braking can add up past the limit: with both weights, steer and dir at 1 the sum is
    // -150 degrees, which is held at -80.
    float const hip_yaw = w.Angle(pw::kHipYaw,
                                  dir * steer * w.v(pw::kRail) * -70.0f + w.v(pw::kBraking) * steer * dir * -80.0f +
                                      dir * w.v(pw::kAirSteer) * 80.0f,
                                  -80.0f, 80.0f, dt);
    // The hip's forward axis. Feet, skis and hip offsets follow it, while the torso angles and the
    // hand frame stay with the unturned heading h.
    V3 const f = Normalized(RotateAboutAxis(h, u, hip_yaw), {0.0f, 1.0f, 0.0f});
    // Speed and a penalty landing pull in opposite directions: at full weight they give -50 + 90 =
    // 40 degrees, and the landing alone is cut from 90 to 80.
    float const hip_pitch = w.Angle(pw::kHipPitch, w.v(pw::kVelocity) * -50.0f + w.v(pw::kPenaltyLanding) * 90.0f,
                                    -80.0f, 80.0f, dt);
    float const hip_roll = w.Angle(pw::kHipRoll,
                                   w.v(pw::kLeaning) * 20.0f + w.v(pw::kRodeoRightFrw) * 30.0f +
                                       w.v(pw::kRodeoRightBkw) * 30.0f,
                                   -20.0f, 20.0f, dt);
    posture.hip_up_ = RotateAboutTwoAxes(u, s, h, hip_pitch, hip_roll);
    V3 const hs = Normalized(math::cross(f, posture.hip_up_), f * -1.0f);

    float const flying = w.v(pw::kFlying);
    float const grounded = w.v(pw::kGrounded);
    float const sw = w.v(pw::kSwitch);
    // The torso may pitch further on the ground than in the air: 80 degrees at full grounded
    // weight, 70 at half, 60 when it is zero.
    float const limit = std::clamp(20.0f * grounded + 60.0f, 60.0f, 80.0f);
    // With all weights at zero the target is 0: the constant -20 is cancelled by the staking term,
    // which rests at +20. Full staking swings that term to -20, for a total of -40. The sine terms
    // run on game time, so their phase carries on from pose to pose.
    float const pitch_deg =
        -20.0f - 20.0f * w.v(pw::kVelocity) - 20.0f * sw * grounded - 20.0f * w.v(pw::kCompression) +
        90.0f * w.v(pw::kPenaltyLanding) +
        std::clamp(20.0f - w.v(pw::kStaking) * w.v(pw::kStakingCurve) * 40.0f, -20.0f, 20.0f) +
        50.0f * std::sin(2.0f * t) * w.v(pw::kWaggling) + 20.0f * std::sin(2.0f * t) * w.v(pw::kPress) +
        5.0f * std::sin(2.4f * t) * flying + 40.0f * w.v(pw::kJumping) - 10.0f * (1.0f - sw) * w.v(pw::kVelocityTilt) -
        30.0f * flying * w.v(pw::kFrontflip) + 120.0f * flying * w.v(pw::kBackflip) - 30.0f * w.v(pw::kSpinTrick) -
        20.0f * w.v(pw::kAirTrickIn) - 10.0f * w.v(pw::kAirTrickOut) - 20.0f * w.v(pw::kNoTrick) * w.v(pw::kSway3) +
        90.0f * flying * w.v(pw::kBackflipTrick) -
        20.0f * flying *
            (w.v(pw::kRodeoLeftFrw) + w.v(pw::kRodeoLeftBkw) + w.v(pw::kRodeoRightFrw) + w.v(pw::kRodeoRightBkw)) -
        30.0f * flying * (w.v(pw::kRollLeft) + w.v(pw::kRollRight)) - 10.0f * w.v(pw::kNosePress) +
        40.0f * w.v(pw::kTailPress) - 20.0f * w.v(pw::kFireWeapon);
    float const torso_pitch = w.Angle(pw::kTorsoPitch, pitch_deg, -limit, limit, dt);
    float const roll_deg = 10.0f * sw * grounded + 20.0f * w.v(pw::kLeaning) - 20.0f * w.v(pw::kAirTrickIn) +
                           45.0f * (w.v(pw::kRodeoLeftFrw) + w.v(pw::kRodeoLeftBkw)) -
                           45.0f * (w.v(pw::kRodeoRightFrw) + w.v(pw::kRodeoRightBkw)) +
                           20.0f * (w.v(pw::kRollLeft) + w.v(pw::kRollRight)) + 10.0f * w.v(pw::kNosePress) +
                           (params.pole_plant_right_ ? -45.0f : 45.0f) * w.v(pw::kPolePlant) -
                           30.0f * w.v(pw::kFireWeapon) * w.v(pw::kSteerSideFast);
    float const torso_roll = w.Angle(pw::kTorsoRoll, roll_deg, -45.0f, 45.0f, dt);
    V3 torso_up = RotateAboutTwoAxes(u, s, h, torso_pitch, torso_roll);
    // The waggle shifts only x and y, which changes the vector's length. It must be normalised
    // again, because the neck is placed 1.2 along torso_up and would otherwise drift away from the
    // hip.
    if (w.v(pw::kWaggling) > 0.05f) {
        torso_up.x += params.waggle_.x;
        torso_up.y += params.waggle_.y;
        torso_up = Normalized(torso_up, torso_up);
    }
    posture.torso_up_ = torso_up;
    float const yaw_deg = -20.0f * w.v(pw::kSpin) - 10.0f * w.v(pw::kLeaning) -
                          60.0f * w.v(pw::kBraking) * steer - 60.0f * steer * w.v(pw::kRail) * dir +
                          30.0f * sw * grounded;
    float const torso_yaw = w.Angle(pw::kTorsoYaw, yaw_deg, -45.0f, 45.0f, dt);
    // tf is the torso's forward axis, square to torso_up and then yawed about it. b, a quarter
    // turn from torso_up about tf, is the torso's side axis that carries the shoulders.
    V3 const tf = RotateAboutAxis(Normalized(math::cross(torso_up, s), {0.0f, 1.0f, 0.0f}), torso_up, torso_yaw);
    V3 const b = RotateAboutAxis(torso_up, tf, kPi / 2.0f);

    // 7: the sides turned a quarter toward the hip's up while turning.
    float const turn_slow = w.v(pw::kTurnSlow);
    // The sign of turn_slow picks the side, so at most one of the two axes turns at a time.
    // Grounded at 1 and turn_slow at -0.5 turn axis 2 by 0.5 and axis 3 by 0; in the air neither
    // turns.
    posture.body_axes_[2] =
        DirLen(TurnTowardQuarter(hs, posture.hip_up_, grounded * std::clamp(-turn_slow, 0.0f, 1.0f)));
    posture.body_axes_[3] =
        DirLen(TurnTowardQuarter(hs * -1.0f, posture.hip_up_, grounded * std::clamp(turn_slow, 0.0f, 1.0f)));
    posture.body_axes_[9] = {u.x, u.y, u.z, m.up_length_};

    // 8-10: feet, hip point, hips.
    V3 const base = GetPlayerFeetPoint(m);
    LimbFrame const foot_frame{f, hs, posture.hip_up_};
    std::array<V3, 2> ankle{SolveSkierFeet(posture, m, terrain, base, foot_frame, 1),
                            SolveSkierFeet(posture, m, terrain, base, foot_frame, 0)};
    std::array<V3, kHipKeyCount> const& offsets = HipOffsets();
    V3 H = P;
    for (std::size_t k = 0; k < kHipKeyCount; ++k) {
        float factor = kHipKeys[k].a < 0 ? 1.0f : w.v(kHipKeys[k].a);
        if (kHipKeys[k].b >= 0)
            factor *= w.v(kHipKeys[k].b);
        // Riding switch fades this one offset out: at sw = 1 it adds nothing.
        if (kHipKeys[k].a == pw::kVelocityTilt)
            factor *= 1.0f - sw;
        V3 const o = offsets[k];
        // Offsets are in body axes: x along the hip's forward, y along the torso's side axis, z
        // along the scaled up vector.
        H = H + (f * o.x + b * o.y + U * o.z) * factor;
    }
    V3 const C = P + u * 0.5f;
    V3 const from_centre = H - C;
    float const centre_sq = math::length_sq(from_centre);
    // Keeps the hip point within 0.4 of C however many offsets add up; 0.16 is 0.4 squared. A hip
    // 0.8 away is pulled half way back. The test also keeps a zero distance out of the division.
    if (centre_sq > 0.16f)
        H = C + from_centre * (0.4f / std::sqrt(centre_sq));
    std::array<V3, 2> const hip{H + hs * 0.2f, H - hs * 0.2f};

    // 11-13: knees, skis and legs; index 0 the left (side 1), 1 the right (side 0).
    std::array<V3, 2> knee;
    for (int i = 0; i < 2; ++i) {
        V3 const d = math::direction_or_default({ankle[i], hip[i]}, posture.hip_up_);
        // The knee bends square to both the leg line and the hip's side axis. If those two are
        // parallel the cross product vanishes and the hip's forward axis takes over.
        knee[i] = PlaceLimbBend(ankle[i], hip[i], Normalized(math::cross(d, hs), f), 1.5f);
    }
    std::array<math::Line3<float>, 2> ski;
    for (int i = 0; i < 2; ++i) {
        V3 const l = math::direction_or_default({ankle[i], hip[i]}, posture.hip_up_);
        ski[i] = SolveSkierSkis(posture, m, ankle[i], terrain, 1 - i, {f, hs, l});
        V3 const k = math::unit_direction(ski[i]);
        // The double cross product, negated, is the leg direction with its part along the ski
        // removed, so the ski's axis points from the ski toward the leg. A leg along +Z over a ski
        // along +Y gives +Z.
        V3 const across = Normalized(math::cross(math::cross(l, k), k), {0.0f, -1.0f, 0.0f}) * -1.0f;
        SetPostureSegment(posture.segments_[i], ski[i].start, ski[i].end, across);
        SetPostureSegment(posture.segments_[9 + i], ankle[i], knee[i], hs);
        SetPostureSegment(posture.segments_[11 + i], knee[i], hip[i], hs);
    }

    // 14-17: shoulders, hands, elbows, arms.
    V3 const N = H + torso_up * 1.2f;
    std::array<V3, 2> const shoulder{N + b * 0.25f, N - b * 0.25f};
    LimbFrame const hand_frame{h, b, U};
    std::array<V3, 2> wrist;
    for (int i = 0; i < 2; ++i) {
        // The grab line is the ski moved 0.1 outward, to the same side as that leg's hip.
        V3 const shift = hs * (i == 0 ? 0.1f : -0.1f);
        math::Line3<float> const grab{ski[i].start + shift, ski[i].end + shift};
        wrist[i] = SolveSkierHands(posture, m, terrain, params, shoulder[i], hand_frame, 1 - i, grab, hip[i]);
    }
    // An axis square to both the torso and the limb part, used for arms, hands and poles; a part
    // parallel to the torso falls back to tf.
    auto const across_part = [&](V3 start, V3 end) {
        V3 const d = math::direction_or_default({start, end}, {0.0f, 1.0f, 0.0f});
        return Normalized(math::cross(torso_up, d), tf);
    };
    std::array<V3, 2> grip;
    for (int i = 0; i < 2; ++i) {
        V3 const d = math::direction_or_default({wrist[i], shoulder[i]}, torso_up);
        V3 const bend =
            Normalized(RotateAboutAxis(math::cross(b, d), i == 0 ? d : d * -1.0f, 30.0f * kDegree), tf * -1.0f);
        V3 const elbow = PlaceLimbBend(wrist[i], shoulder[i], bend, 1.45f);
        SetPostureSegment(posture.segments_[15 + i], shoulder[i], elbow, across_part(shoulder[i], elbow));
        V3 const forearm_axis = across_part(elbow, wrist[i]);
        SetPostureSegment(posture.segments_[13 + i], elbow, wrist[i], forearm_axis);
        // The hand reaches 0.2 past the wrist in line with the forearm, and the pole is gripped at
        // its middle, 0.1 from the wrist.
        V3 const tip = wrist[i] + math::direction_or_default({elbow, wrist[i]}, {0.0f, 1.0f, 0.0f}) * 0.2f;
        SetPostureSegment(posture.segments_[4 + i], tip, wrist[i], forearm_axis);
        grip[i] = (wrist[i] + tip) * 0.5f;
    }

    // 18: the head.
    float const bend_deg = std::clamp(20.0f * (1.0f - sw) * w.v(pw::kVelocityTilt) - 60.0f * w.v(pw::kFrontflip) -
                                          15.0f * w.v(pw::kSpin) + 30.0f * w.v(pw::kAirTrickIn) -
                                          20.0f * (w.v(pw::kRodeoLeftFrw) + w.v(pw::kRodeoLeftBkw)) -
                                          90.0f * (w.v(pw::kRodeoRightFrw) + w.v(pw::kRodeoRightBkw)) +
                                          30.0f * (w.v(pw::kRollLeft) - w.v(pw::kRollRight)) -
                                          10.0f * w.v(pw::kTailPress),
                                      -25.0f, 25.0f);
    float const tilt_deg = std::clamp(-60.0f * (w.v(pw::kRodeoRightFrw) + w.v(pw::kRodeoRightBkw)) +
                                          30.0f * (w.v(pw::kRollLeft) - w.v(pw::kRollRight)) -
                                          30.0f * w.v(pw::kNosePress),
                                      -30.0f, 30.0f);
    // Unlike the torso angles, the head angles are only clamped, not eased again. Full switch
    // turns the head 80 degrees; a signed spin of 1 on top brings that to 60.
    float const turn_deg = std::clamp(-20.0f * w.v(pw::kSpinSigned) + 80.0f * sw, -80.0f, 80.0f);
    V3 const dh = RotateAboutAxis(RotateAboutAxis(torso_up, b, bend_deg * kDegree), tf, tilt_deg * kDegree);
    V3 const v = RotateAboutAxis(Normalized(math::cross(dh, b), tf), dh, turn_deg * kDegree);
    // The look direction v with its part along dh removed, so the axis stays square to the head's
    // own line.
    V3 const head_axis = Normalized(math::cross(math::cross(dh, v), dh), tf);
    SetPostureSegment(posture.segments_[6], N + dh * 0.4f, N, head_axis);
    SetPostureSegment(posture.segments_[7], N + dh * 0.39f, N + dh * 0.35f, head_axis);
    SetPostureSegment(posture.segments_[8], N + dh * 0.6f, N + dh * 0.3f, head_axis);

    // 19-21: poles, torso, body axes.
    std::array<V3*, 2> const pole_end{&posture.pole_end_left_, &posture.pole_end_right_};
    // pole_end_left_ and pole_end_right_ go in as the previous tips and are overwritten with the
    // new ones. They are state between poses, so solving twice in one frame would move the poles
    // twice.
    for (int i = 0; i < 2; ++i) {
        *pole_end[i] = SolveSkierPoles(posture, m, *pole_end[i], params, terrain, grip[i], hand_frame, 1 - i);
        SetPostureSegment(posture.segments_[2 + i], grip[i], *pole_end[i], across_part(grip[i], *pole_end[i]));
    }
    SetPostureSegment(posture.segments_[21], N, H, tf);
    posture.body_axes_[0] = DirLen(f);
    // Written directly rather than through DirLen, so the travel direction survives a speed of
    // zero instead of turning into +Y.
    posture.body_axes_[1] = {m.velocity_dir_.x, m.velocity_dir_.y, m.velocity_dir_.z, m.speed_};
    posture.body_axes_[4] = DirLen(hs);
    posture.body_axes_[5] = DirLen(b);
    posture.body_axes_[6] = DirLen(hs * -1.0f);
    posture.body_axes_[7] = DirLen(torso_up);
    posture.body_axes_[8] = DirLen(torso_up);

    // 22-23: a flip or roll turns the whole pose; the tumbling body starts from it.
    if (std::fabs(m.flip_angle_) > 0.05f)
        RotatePostureAboutAxis(posture, s, true, TurnCentre(posture), m.flip_angle_);
    // The roll follows the flip, about the heading, and takes its centre afresh from the segments
    // as the flip left them.
    if (std::fabs(m.roll_angle_) > 0.05f)
        RotatePostureAboutAxis(posture, h, true, TurnCentre(posture), m.roll_angle_);
    posture.has_pose_ = 1;
    SeedTumblingBody(posture);
}

}  // namespace game
