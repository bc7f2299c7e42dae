// The snowboarder's hip solver: body angles from the posture weights, the frames of the board, the
// torso and the head, the hip point from the configured offsets, then the feet and hands and the
// assembly of the posed parts.

#include "game_src/player/boarder_posture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "game_src/player/player_motion.h"
#include "game_src/player/posture_rotation.h"
#include "game_src/player/posture_state.h"
#include "game_src/player/posture_weights.h"
#include "math_src/direction.h"
#include "math_src/segment.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

namespace pw = posture_weight;
using V3 = math::Vec3<float>;
using D3 = math::Vec3<double>;

constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;
constexpr float kStanceWidth = 1.2f;   // m between the feet
constexpr float kBoardLength = 3.1f;   // m
constexpr float kLegLength = 1.5f;     // m, ankle to hip at full stretch
constexpr float kArmLength = 1.45f;    // m, wrist to shoulder at full stretch
constexpr float kNeckHeight = 1.2f;    // m above the hip point along the torso's up
constexpr float kShoulderHalf = 0.25f; // m either side of the neck base along the torso line
constexpr float kHipHalf = 0.2f;       // m either side of the hip point along the torso line
constexpr float kFingers = 0.2f;       // m beyond the wrist
constexpr float kHipCentreHeight = 0.7f;  // m above the reference point: the centre the hip keeps near
constexpr float kHipReach = 0.6f;         // m

// The hip offsets with their weight factors (up to two posture weights, -1: none), in blending order.
struct hip_key_t {
    char const* key;
    int a;
    int b;
};
constexpr int kNone = -1;
// The rows are summed, so their order affects nothing but rounding. The size must match the number
// of rows: a row short would leave an entry with a null key and both factors pointing at weight 0.
constexpr std::array<hip_key_t, 31> kHipKeys{{
    {"boarder.default.hip", kNone, kNone},
    {"boarder.velocity_tilt.hip", pw::kVelocityTilt, kNone},
    {"boarder.sharp_turn.hip", pw::kSharpTurn, kNone},
    {"boarder.slide_turn.hip", pw::kSlideTurn, kNone},
    {"boarder.compression.hip", pw::kCompression, kNone},
    {"boarder.flying_shake.hip", pw::kFlying, pw::kSway2},
    {"boarder.jumping.hip", pw::kJumping, kNone},
    {"boarder.braking.hip", pw::kBraking, kNone},
    {"boarder.spin_trick_frw.hip", pw::kSpinTrickFrw, kNone},
    {"boarder.spin_trick_bkw.hip", pw::kSpinTrickBkw, kNone},
    {"boarder.spin_frw.hip", pw::kSpinFrw, kNone},
    {"boarder.spin_bkw.hip", pw::kSpinBkw, kNone},
    {"boarder.air_trick_in.hip", pw::kAirTrickIn, kNone},
    {"boarder.air_trick_out.hip", pw::kAirTrickOut, kNone},
    {"boarder.nose_press.hip", pw::kNosePress, kNone},
    {"boarder.tail_press.hip", pw::kTailPress, kNone},
    {"boarder.press_waggling.hip", pw::kPress, pw::kSway1},
    {"boarder.no_trick.hip", pw::kNoTrick, pw::kSway2},
    {"boarder.frontflip_trick.hip", pw::kFrontflipTrick, kNone},
    {"boarder.backflip_trick.hip", pw::kBackflipTrick, kNone},
    {"boarder.frontflip.hip", pw::kFrontflip, kNone},
    {"boarder.backflip.hip", pw::kBackflip, kNone},
    {"boarder.rodeo_left_frw.hip", pw::kBoardRodeoLeftFrw, kNone},
    {"boarder.rodeo_left_bkw.hip", pw::kBoardRodeoLeftBkw, kNone},
    {"boarder.rodeo_right_frw.hip", pw::kBoardRodeoRightFrw, kNone},
    {"boarder.rodeo_right_bkw.hip", pw::kBoardRodeoRightBkw, kNone},
    {"boarder.roll_left.hip", pw::kRollLeft, kNone},
    {"boarder.roll_right.hip", pw::kRollRight, kNone},
    {"boarder.low_speed.hip", pw::kLowSpeed, kNone},
    {"boarder.standing_animation0.hip", pw::kStandingAnimation0, pw::kSway7},
    {"boarder.standing_animation1.hip", pw::kStandingAnimation1, pw::kSway8},
}};

// The offsets are read on the first call and kept, so later changes to the configured values do
// not reach the posture until the program restarts.
std::array<V3, kHipKeys.size()> const& HipOffsets() {
    static std::array<V3, kHipKeys.size()> const offsets = [] {
        std::array<V3, kHipKeys.size()> o{};
        for (std::size_t i = 0; i < kHipKeys.size(); ++i)
            o[i] = misc::live_file::get_vec3(kHipKeys[i].key, {});
        return o;
    }();
    return offsets;
}

// Unit v, or zero when v has no direction.
V3 UnitOrZero(V3 v) {
    return NormalizeOrDefault(v, {});
}

// The boarder's parts keep the length of the axis they are given.
void SetPart(PostureSegment& s, V3 start, V3 end, V3 axis) {
    SetPostureSegment(s, start, end, axis, EAxisLength::Given);
}

V3 Start(PostureSegment const& s) {
    return {static_cast<float>(s.start_.x), static_cast<float>(s.start_.y), static_cast<float>(s.start_.z)};
}

V3 End(PostureSegment const& s) {
    return {static_cast<float>(s.end_.x), static_cast<float>(s.end_.y), static_cast<float>(s.end_.z)};
}

// Packs a direction in x, y, z and the length in w. For a vector too short to have a direction the
// fallback takes its place, but w still holds the true, near-zero length.
math::Vec4<float> DirLen(V3 v, V3 fallback = {0.0f, 1.0f, 0.0f}) {
    auto const [dir, len] = math::NormalizeWithLength(v);
    V3 const d = len * len <= math::zero_length_sq ? fallback : dir;
    return {d.x, d.y, d.z, len};
}

// Eases the angle weight k (radians) toward the target in degrees.
float EaseAngle(PostureState& p, int k, float degrees, float dt) {
    // The eased angle lives in the weight slot between steps, in radians, and each call advances
    // it, so an angle must be eased once per step.
    EaseWeight(p.weights_[k], degrees * kDegrees, 0.13f, 0.13f, dt);
    return p.weights_[k].value_;
}

// The pivot of the flips and rolls: between the hips, a tenth of the way up to the shoulders.
V3 TurnCentre(PostureState const& p) {
    // Reads the thigh ends and the upper arm starts, so those four parts must be placed before
    // this is called.
    V3 const hips = (End(p.segments_[11]) + End(p.segments_[12])) * 0.5f;
    V3 const shoulders = (Start(p.segments_[15]) + Start(p.segments_[16])) * 0.5f;
    return hips + (shoulders - hips) * 0.1f;
}

}  // namespace

// Sums signed contributions in degrees, each scaled by its posture weights, and clamps every angle
// to its range. Nothing is stored: the solver eases most of the results itself. Terms multiplied
// by d swap sides with the direction sign; the others keep their side whichever way the rider
// goes.
boarder_angles_t BoarderAngleTargets(PostureState const& p, PostureParams const& params) {
    auto const w = [&](int k) { return p.weights_[k].value_; };
    float const d = w(pw::kDirectionSign);
    float const flying = w(pw::kFlying);
    // The torso may bend further on the ground than in the air: the pitch limit runs from 60 to 90
    // degrees and the roll limit from 45 to 70. Half grounded gives 75 and 57.5.
    float const pitch_limit = std::clamp(30.0f * w(pw::kGrounded) + 60.0f, 60.0f, 90.0f);
    float const roll_limit = std::clamp(25.0f * w(pw::kGrounded) + 45.0f, 45.0f, 70.0f);
    boarder_angles_t a;

    // The clamp cuts strong tricks: a full frontflip trick with d and flying at 1 asks for 90
    // degrees and gets 80.
    a.hip_yaw = std::clamp(-60.0f * w(pw::kBraking) * w(pw::kSteerSide) - 90.0f * d * w(pw::kSteerSide) * w(pw::kRail) +
                               d * flying *
                                   (-10.0f * w(pw::kSpinTrickFrw) + 10.0f * w(pw::kSpinTrickBkw) -
                                    50.0f * w(pw::kAirTrickIn) - 60.0f * w(pw::kAirTrickOut) +
                                    90.0f * w(pw::kFrontflipTrick) - 80.0f * w(pw::kBackflip) -
                                    20.0f * w(pw::kRollLeft) - 20.0f * w(pw::kRollRight)) -
                               20.0f * w(pw::kNoTrick) * w(pw::kSway3) + 80.0f * d * w(pw::kAirSteer),
                           -80.0f, 80.0f);

    // Clamped from below at 0, so the push bends the torso one way and a negative product adds
    // nothing.
    float const push = std::clamp(d * w(pw::kStaking) * w(pw::kStakingCurve) * 30.0f, 0.0f, 30.0f);
    // In the air a full backflip and a full jump with d = 1 ask for -70 degrees, which the limit
    // of 60 cuts to -60.
    a.torso_pitch = std::clamp(
        push - 20.0f * w(pw::kPress) * w(pw::kSway3) + 5.0f * w(pw::kSway3) * flying +
            10.0f * w(pw::kNoTrick) * w(pw::kSway1) +
            d * (30.0f * w(pw::kCompression) + 30.0f * w(pw::kPenaltyLanding) - 20.0f * w(pw::kJumping) -
                 50.0f * w(pw::kBackflip) - 10.0f * w(pw::kSpinBkw) + 10.0f * w(pw::kSpinTrickFrw) +
                 10.0f * w(pw::kSpinTrickBkw) - 10.0f * w(pw::kAirTrickIn) + 20.0f * w(pw::kAirTrickOut) -
                 20.0f * w(pw::kNosePress) - 20.0f * w(pw::kTailPress)),
        -pitch_limit, pitch_limit);

    // The sign follows the planted side and is not mirrored by d.
    float const plant = params.pole_plant_right_ ? -30.0f : 30.0f;
    // The rodeo terms exceed the limit on purpose of the sum: in the air, half the weight of a
    // right rodeo already asks for -45 degrees, the full roll allowed there.
    a.torso_roll = std::clamp(
        30.0f * w(pw::kTurnFrw) - 30.0f * w(pw::kTurnBkw) - 10.0f * w(pw::kSpinFrw) - 20.0f * w(pw::kSpinBkw) -
            20.0f * w(pw::kSpinTrickFrw) - 10.0f * w(pw::kSpinTrickBkw) - 30.0f * w(pw::kAirTrickIn) -
            20.0f * w(pw::kAirTrickOut) - 30.0f * w(pw::kNoTrick) * w(pw::kSway2) - 60.0f * w(pw::kFrontflip) -
            35.0f * w(pw::kBoardRodeoLeftFrw) - 15.0f * w(pw::kBoardRodeoLeftBkw) -
            90.0f * w(pw::kBoardRodeoRightFrw) - 90.0f * w(pw::kBoardRodeoRightBkw) -
            60.0f * flying * w(pw::kRollLeft) - 60.0f * flying * w(pw::kRollRight) + plant * w(pw::kPolePlant) -
            45.0f * w(pw::kFireWeapon) * w(pw::kSteerSideFast),
        -roll_limit, roll_limit);

    // On the ground the torso is turned by -30 degrees times d; full braking adds the same amount
    // with the opposite sign and brings it back to straight.
    a.torso_yaw = std::clamp(
        d * (30.0f * w(pw::kBraking) - 30.0f * w(pw::kGrounded) - 10.0f * w(pw::kTurnFrw) +
             20.0f * w(pw::kTurnBkw) + 30.0f * w(pw::kSpinBkw) - 10.0f * w(pw::kAirTrickIn) -
             20.0f * w(pw::kAirTrickOut) + 40.0f * w(pw::kBoardRodeoLeftFrw) + 40.0f * w(pw::kBoardRodeoLeftBkw) -
             60.0f * w(pw::kRollLeft) - 60.0f * w(pw::kRollRight) + 20.0f * w(pw::kFrontflip) -
             80.0f * w(pw::kBackflip) - 45.0f * w(pw::kFireWeapon)) -
            60.0f * w(pw::kNoTrick) * w(pw::kSway3),
        -80.0f, 80.0f);

    // The two turn terms have the opposite sign to those of the torso roll, so board and torso
    // tilt against each other in a turn. The sharp and slide turn terms count only together with
    // the slow turn weight.
    a.board_roll = std::clamp(
        30.0f * w(pw::kTurnBkw) - 30.0f * w(pw::kTurnFrw) - 30.0f * w(pw::kSharpTurn) * w(pw::kTurnSlow) -
            30.0f * w(pw::kSlideTurn) * w(pw::kTurnSlow) - 20.0f * w(pw::kAirTrickIn) - 30.0f * w(pw::kAirTrickOut) +
            20.0f * w(pw::kNoTrick) * w(pw::kSway1) - 10.0f * w(pw::kSpinFrw) - 10.0f * w(pw::kSpinBkw) -
            10.0f * w(pw::kSpinTrickFrw) - 15.0f * w(pw::kSpinTrickBkw) - 10.0f * w(pw::kFrontflip) +
            50.0f * w(pw::kBackflip) - 30.0f * w(pw::kBoardRodeoLeftFrw) - 30.0f * w(pw::kBoardRodeoLeftBkw) -
            20.0f * w(pw::kBoardRodeoRightFrw) - 20.0f * w(pw::kBoardRodeoRightBkw),
        -60.0f, 60.0f);

    // The trick terms follow d, the roll term does not: a full air trick gives 30 or -30 degrees,
    // a right roll gives -30 for either direction.
    a.head_bend = std::clamp(-10.0f * d * w(pw::kSpinTrickBkw) + 30.0f * d * w(pw::kAirTrickIn) +
                                 10.0f * w(pw::kNoTrick) * w(pw::kSway1) - 30.0f * w(pw::kRollRight),
                             -80.0f, 80.0f);

    // A left rodeo reaches the limit of 30 degrees at a weight of 0.375 already, as 80 x 0.375 =
    // 30.
    a.head_tilt = std::clamp(
        -20.0f * w(pw::kSpinTrickBkw) + 10.0f * w(pw::kSpinFrw) + 10.0f * w(pw::kSpinBkw) - 30.0f * w(pw::kFrontflip) +
            30.0f * w(pw::kBackflip) - 10.0f * w(pw::kAirTrickIn) + 10.0f * w(pw::kNoTrick) * w(pw::kSway1) +
            d * (80.0f * w(pw::kBoardRodeoLeftFrw) + 80.0f * w(pw::kBoardRodeoLeftBkw) -
                 30.0f * w(pw::kBoardRodeoRightFrw) - 30.0f * w(pw::kBoardRodeoRightBkw)) +
            50.0f * w(pw::kRollLeft),
        -30.0f, 30.0f);
    return a;
}

// Builds the pose from the ground up: frames, feet, hip point, legs, board, arms, head. Later
// parts are derived from earlier ones, so the order matters. The body is solved without the flip
// and roll, which then turn the finished posture as a whole. The posture weights must be up to
// date for this step before the call, since the target angles and the hip offsets are computed
// from them.
void SolveBoarderHip(PostureState& p, PlayerMotion const& m, PlayerTerrain const& terrain,
                     PostureParams const& params, float dt) {
    auto const w = [&](int k) { return p.weights_[k].value_; };
    boarder_angles_t const target = BoarderAngleTargets(p, params);
    V3 const h = m.heading_;
    V3 const u = m.up_;
    // Carries the length of the up axis, so the height of the hip offsets stretches with it, while
    // the rotations below use the plain axis u.
    V3 const up = m.up_ * m.up_length_;
    V3 const pos = m.position_;
    float const d = w(pw::kDirectionSign);

    // Frames: the side axis, the board's forward and side, the torso's up, line and chest.
    V3 const s = UnitOrZero(math::cross(u, h));
    p.body_axes_[9] = {u.x, u.y, u.z, m.up_length_};
    float const hip_yaw = EaseAngle(p, pw::kHipYaw, target.hip_yaw, dt);
    // The hip yaw turns the board's forward away from the heading; feet, knees and the board's
    // roll are measured from f and bs, the hip offsets still from the heading.
    V3 const f = NormalizeOrDefault(RotateAboutAxis(h, u, hip_yaw));
    V3 const bs = UnitOrZero(math::cross(u, f));
    float const torso_pitch = EaseAngle(p, pw::kTorsoPitch, target.torso_pitch, dt);
    float const torso_roll = EaseAngle(p, pw::kTorsoRoll, target.torso_roll, dt);
    p.torso_up_ = RotateAboutTwoAxes(u, s, h, torso_pitch, torso_roll);
    float const torso_yaw = EaseAngle(p, pw::kTorsoYaw, target.torso_yaw, dt);
    // With no pitch, roll or yaw, tf is the heading and chest equals the side axis s, so the rider
    // faces across the direction of travel. The yaw is applied about the already tilted torso
    // axis.
    V3 const tf = RotateAboutAxis(UnitOrZero(math::cross(s, p.torso_up_)), p.torso_up_, torso_yaw);
    V3 const chest = UnitOrZero(math::cross(p.torso_up_, tf));
    // Comes after tf and chest are fixed, so the waggle moves the torso's up alone and with it the
    // neck, shoulders and head. If the sum has no direction the former axis stays.
    if (w(pw::kWaggling) > 0.05f) {
        V3 const waggled{p.torso_up_.x + params.waggle_.x, p.torso_up_.y + params.waggle_.y, p.torso_up_.z};
        p.torso_up_ = NormalizeOrDefault(waggled, p.torso_up_);
    }
    V3 const T = p.torso_up_;

    float const g = w(pw::kGrounded);
    // The edges' sides, a quarter turned toward the hip's up; the length says how far the rider leans
    // onto that edge (0 in the air).
    auto const edge_axis = [&](V3 a, float amount) {
        // The quarter turn yields a direction with its own length, which is then replaced by the
        // lean.
        math::Vec4<float> axis = DirLen(TurnTowardQuarter(a, p.hip_up_, 1.0f));
        axis.w = g * std::clamp(amount, 0.0f, 1.0f);
        return axis;
    };
    // The two edges take the lean with opposite signs and negative amounts clamp to 0, so at most
    // one carries load: on the ground a lean of 0.4 gives 0 here and 0.4 on the other edge.
    p.body_axes_[2] = edge_axis(-s, -w(pw::kLeaning));
    p.body_axes_[3] = edge_axis(s, w(pw::kLeaning));

    // Feet on the board, 1.2 m apart about their midpoint.
    V3 const base = GetPlayerFeetPoint(m);
    LimbFrame const foot_frame{f, bs, up};
    // Maps the direction sign from [-1, 1] to [0, 1]. The feet, and later the hands, get t and 1 -
    // t, so they trade roles as the direction changes and share equally at 0.5 halfway through.
    float const t = std::clamp((d + 1.0f) * 0.5f, 0.0f, 1.0f);
    V3 const foot1 = SolveBoarderFeet(p, m, terrain, base, foot_frame, 1, t);
    V3 const foot0 = SolveBoarderFeet(p, m, terrain, base, foot_frame, 0, 1.0f - t);
    // The feet are solved one by one and may end up at another distance, so the stance is brought
    // back to the fixed width. The start belongs to foot 1, the left one.
    math::Line3<float> const stance = math::segment_set_length3({foot1, foot0}, kStanceWidth);
    V3 const ankle_l = stance.start;
    V3 const ankle_r = stance.end;

    // Hip point: the blended offsets in the frame of the heading, near the centre of the body.
    auto const& offsets = HipOffsets();
    V3 hip = pos;
    for (std::size_t i = 0; i < kHipKeys.size(); ++i) {
        // A missing weight counts as 1, so the default row applies in full. A row with two weights
        // needs both: 0.5 and 0.4 move the hip by 0.2 of the offset.
        float const factor = (kHipKeys[i].a == kNone ? 1.0f : w(kHipKeys[i].a)) *
                             (kHipKeys[i].b == kNone ? 1.0f : w(kHipKeys[i].b));
        V3 const o = offsets[i];
        hip = hip + (h * o.x + s * o.y + up * o.z) * factor;
    }
    V3 const centre = pos + u * kHipCentreHeight;
    V3 const off_centre = hip - centre;
    float const off_sq = math::length_sq(off_centre);
    // Many offsets can add up, so the sum is held inside a sphere of 0.6 m around the centre. A
    // hip 1.5 m straight above the position is 0.8 m off and comes down to 1.3 m. The root is
    // taken of more than 0.36 here, so the division cannot hit zero.
    if (off_sq > kHipReach * kHipReach)
        hip = centre + off_centre * (kHipReach / std::sqrt(off_sq));

    // Legs: the knees bend toward the chest side of the board.
    V3 const hip_l = hip - tf * kHipHalf;
    V3 const hip_r = hip + tf * kHipHalf;
    // For a leg standing along the up axis the cross product gives bs, which is also the fallback
    // when ankle and hip coincide or the leg lies along f.
    auto const knee_of = [&](V3 ankle, V3 hip_point) {
        V3 const dir = math::direction_or_default({ankle, hip_point}, bs);
        V3 const bend = NormalizeOrDefault(math::cross(dir, f), bs);
        return PlaceLimbBend(ankle, hip_point, bend, kLegLength);
    };
    V3 const knee_l = knee_of(ankle_l, hip_l);
    V3 const knee_r = knee_of(ankle_r, hip_r);
    // The axis is square to both the bone and the line across the legs; s steps in when those two
    // are parallel.
    auto const leg_axis = [&](V3 from, V3 to, V3 across) {
        V3 const dir = NormalizeOrDefault(to - from, p.hip_up_);
        return NormalizeOrDefault(math::cross(dir, across), s);
    };
    SetPart(p.segments_[9], ankle_l, knee_l, leg_axis(ankle_l, knee_l, ankle_r - ankle_l));
    SetPart(p.segments_[10], ankle_r, knee_r, leg_axis(ankle_r, knee_r, ankle_r - ankle_l));
    // The thighs are given from hip to knee and with the line across reversed as well. The two
    // sign changes cancel, so the thigh axes face the same side as those of the shins.
    SetPart(p.segments_[11], knee_l, hip_l, leg_axis(hip_l, knee_l, knee_l - knee_r));
    SetPart(p.segments_[12], knee_r, hip_r, leg_axis(hip_r, knee_r, knee_l - knee_r));

    // The board: the stance stretched to the board's length, rolled onto its edge.
    math::Line3<float> const board = math::segment_set_length3(stance, kBoardLength);
    V3 const k = NormalizeOrDefault(board.end - board.start);
    // The roll uses the target directly, without easing, so the board follows its weights at once.
    V3 const roll = RotateAboutAxis(bs, k, target.board_roll * kDegrees);
    V3 const board_axis = NormalizeOrDefault(math::cross(roll, k));
    SetPart(p.segments_[0], board.start, board.end, board_axis);
    // A snowboard is a single part, so both board slots hold the same segment.
    p.segments_[1] = p.segments_[0];

    // Arms: the hands start at the hips; the grabs reach for the board just beside its edge.
    V3 const neck = hip + T * kNeckHeight;
    V3 const shoulder_l = neck + tf * kShoulderHalf;
    V3 const shoulder_r = neck - tf * kShoulderHalf;
    // The board's ends shifted 0.3 m along its rolled side, so the line to grab tilts with the
    // edge.
    math::Line3<float> const grab{board.start + roll * 0.3f, board.end + roll * 0.3f};
    // Each hand gets a frame whose first axis points to its own side, tf for the left and -tf for
    // the right, along with its hip as the starting point.
    V3 const wrist_l = SolveBoarderHands(p, m, terrain, params, shoulder_l, hip_l, {tf, chest, T}, 1, t, grab);
    V3 const wrist_r = SolveBoarderHands(p, m, terrain, params, shoulder_r, hip_r, {-tf, chest, T}, 0, 1.0f - t, grab);
    // Both arms use the same reference -tf; an arm stretched along it has no cross product and
    // takes tf.
    auto const arm_axis = [&](V3 from, V3 to) {
        V3 const dir = NormalizeOrDefault(to - from, T);
        return NormalizeOrDefault(math::cross(dir, -tf), tf);
    };
    auto const place_arm = [&](V3 wrist, V3 shoulder, bool left, int upper, int fore, int hand) {
        V3 const dir = math::direction_or_default({wrist, shoulder}, -tf);
        // The factors are swapped between the arms, so the elbows bend to mirrored sides.
        V3 const bend = left ? math::cross(T, dir) : math::cross(dir, T);
        V3 const elbow = PlaceLimbBend(wrist, shoulder, bend, kArmLength);
        // The fingers continue the line of the forearm, so the hand never kinks at the wrist.
        V3 const tip = wrist + NormalizeOrDefault(wrist - elbow) * kFingers;
        SetPart(p.segments_[upper], shoulder, elbow, arm_axis(shoulder, elbow));
        SetPart(p.segments_[fore], elbow, wrist, arm_axis(elbow, wrist));
        // The hand rolls with its forearm.
        SetPart(p.segments_[hand], tip, wrist, arm_axis(elbow, wrist));
    };
    // The slots are upper arm, forearm and hand. The upper arm must start at the shoulder, because
    // the turn centre reads the shoulders from the starts of slots 15 and 16.
    place_arm(wrist_l, shoulder_l, true, 15, 13, 4);
    place_arm(wrist_r, shoulder_r, false, 16, 14, 5);

    // Head, eased only now that the limbs are placed.
    float const head_bend = EaseAngle(p, pw::kHeadBend, target.head_bend, dt);
    float const head_tilt = EaseAngle(p, pw::kHeadTilt, target.head_tilt, dt);
    // The target is 0, so the head turn is driven back to straight from whatever value its slot
    // holds.
    float const head_turn = EaseAngle(p, pw::kHeadTurn, 0.0f, dt);
    V3 const dh = RotateAboutAxis(RotateAboutAxis(T, chest, head_bend), tf, head_tilt);
    V3 const turned = RotateAboutAxis(chest, dh, head_turn);
    // The double cross product removes the part of the facing direction that runs along the head,
    // which leaves an axis square to it even after the bend and tilt.
    V3 const head_axis = NormalizeOrDefault(math::cross(math::cross(dh, turned), dh), turned);
    // These heights are measured along the bent head axis from the neck, with the upper end as the
    // start of each part.
    SetPart(p.segments_[6], neck + dh * 0.4f, neck, head_axis);
    SetPart(p.segments_[7], neck + dh * 0.39f, neck + dh * 0.35f, head_axis);
    SetPart(p.segments_[8], neck + dh * 0.6f, neck + dh * 0.3f, head_axis);
    SetPart(p.segments_[21], neck, hip, chest);

    // The axes are stored as direction and length, and before the flip and roll are applied below.
    p.body_axes_[0] = DirLen(h);
    p.body_axes_[1] = {m.velocity_dir_.x, m.velocity_dir_.y, m.velocity_dir_.z, m.speed_};
    p.body_axes_[4] = DirLen(tf);
    p.body_axes_[5] = DirLen(tf);
    p.body_axes_[6] = DirLen(-tf);
    p.body_axes_[7] = DirLen(p.hip_up_);
    p.body_axes_[8] = DirLen(T);

    // Flips and rolls turn the assembled parts last, because the limbs were solved for the body
    // without them. Angles up to 0.05 rad, about 3 degrees, are skipped. The flip goes first about
    // the side axis, and the roll then goes about the heading itself, not about a flipped one.
    if (std::fabs(m.flip_angle_) > 0.05f)
        RotatePostureAboutAxis(p, -s, false, TurnCentre(p), m.flip_angle_);
    if (std::fabs(m.roll_angle_) > 0.05f)
        RotatePostureAboutAxis(p, h, false, TurnCentre(p), m.roll_angle_);

    p.board_basis_[1] = h * 5.0f;
    // The pose is marked present once the parts are placed and turned, and the tumbling body is
    // seeded after that, from the finished posture.
    p.has_pose_ = 1;
    SeedTumblingBody(p);
}

}  // namespace game
