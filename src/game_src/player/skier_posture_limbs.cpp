// The skier's limb solvers: feet, skis, hands and poles.

#include <algorithm>
#include <cmath>

#include "game_src/player/player_motion.h"
#include "game_src/player/player_step.h"
#include "game_src/player/posture_state.h"
#include "game_src/player/posture_weights.h"
#include "game_src/player/skier_posture.h"
#include "math_src/remap.h"
#include "math_src/segment.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;
using enum ELimbRule;
using enum ELimbGuard;
namespace pw = posture_weight;

template <int A>
float W(PostureState const& p, int) {
    return p.weights_[A].value_;
}
template <int A, int B>
float W(PostureState const& p, int) {
    return p.weights_[A].value_ * p.weights_[B].value_;
}
template <int A, int B, int C>
float W(PostureState const& p, int) {
    return p.weights_[A].value_ * p.weights_[B].value_ * p.weights_[C].value_;
}
float One(PostureState const&, int) {
    return 1.0f;
}
// The weapon pose goes to the side the steering points to, at most 1.
float FireWeapon(PostureState const& p, int side) {
    float const w = W<pw::kFireWeapon, pw::kSteerSideFast>(p, side);
    return std::min(side ? w : -w, 1.0f);
}

constexpr LimbBlock Block(std::string_view state, std::string_view a, std::string_view b, ELimbRule rule,
                          limb_weight_fn weight, ELimbGuard guard, limb_weight_fn guard_value = nullptr) {
    return MakeLimbBlock("skier", state, a, b, rule, weight, guard, EOffsetWidth::kFour, guard_value);
}

constexpr std::string_view kFootL = "foot_left", kFootR = "foot_right", kFootIn = "foot_inner",
                           kFootOut = "foot_outer";
LimbBlock const kFeet[] = {
    Block("water", kFootL, kFootR, kSide, &W<pw::kWater>, kAbove),
    Block("standing_animation0", kFootL, kFootR, kSide, &W<pw::kStandingAnimation0, pw::kSway3>, kMagnitude),
    Block("standing_animation1", kFootL, kFootR, kSide, &W<pw::kStandingAnimation1, pw::kSway2>, kMagnitude),
    Block("railing", kFootIn, kFootOut, kTurnSide, &W<pw::kRail, pw::kDirectionSign, pw::kSteerSide>, kMagnitude),
    Block("staking", "foot_active", "foot_passive", kTurnSide, &W<pw::kStakingSide, pw::kStaking>, kMagnitude),
    Block("braking", kFootIn, kFootOut, kTurnSide, &W<pw::kBraking, pw::kDirectionSign, pw::kSteerSide>,
          kMagnitude),
    Block("sharp_turn", kFootIn, kFootOut, kTurnSide, &W<pw::kSharpTurn, pw::kTurnSlow>, kMagnitude),
    Block("slide_turn", kFootIn, kFootOut, kTurnSide, &W<pw::kSlideTurn, pw::kTurnSlow>, kMagnitude),
    Block("leaning", kFootIn, kFootOut, kTurnSide, &W<pw::kLeaning, pw::kGrounded>, kMagnitude),
    Block("switch", kFootIn, kFootOut, kTurnSide, &W<pw::kSwitch, pw::kGrounded>, kAbove),
    Block("flying", kFootL, kFootR, kSide, &W<pw::kFlying>, kAbove),
    Block("spin_trick", kFootIn, kFootOut, kTurnSide, &W<pw::kSpinTrick, pw::kSpinSigned>, kMagnitude),
    Block("air_trick_in", kFootL, kFootR, kSide, &W<pw::kAirTrickIn>, kAbove),
    Block("air_trick_out", kFootL, kFootR, kSide, &W<pw::kAirTrickOut>, kAbove),
    Block("no_trick", kFootL, kFootR, kSide, &W<pw::kNoTrick, pw::kSway1>, kAbove),
    Block("frontflip", kFootL, kFootR, kSide, &W<pw::kFrontflip>, kAbove),
    Block("backflip", kFootL, kFootR, kSide, &W<pw::kBackflip>, kAbove),
    Block("frontflip_trick", kFootL, kFootR, kSide, &W<pw::kFrontflipTrick>, kAbove),
    Block("backflip_trick", kFootL, kFootR, kSide, &W<pw::kBackflipTrick>, kAbove),
    Block("rodeo_left_frw", kFootIn, kFootOut, kTurnSide, &W<pw::kRodeoLeftFrw>, kAbove),
    Block("rodeo_left_bkw", kFootIn, kFootOut, kTurnSide, &W<pw::kRodeoLeftBkw>, kAbove),
    Block("rodeo_right_frw", kFootIn, kFootOut, kTurnSide, &W<pw::kRodeoRightFrw>, kAbove),
    Block("rodeo_right_bkw", kFootIn, kFootOut, kTurnSide, &W<pw::kRodeoRightBkw>, kAbove),
    Block("roll_left", kFootIn, kFootOut, kTurnSide, &W<pw::kRollLeft>, kAbove),
    Block("roll_right", kFootIn, kFootOut, kTurnSide, &W<pw::kRollRight>, kAbove),
    Block("nose_press", kFootIn, kFootOut, kTurnSide, &W<pw::kNosePress>, kAbove),
    Block("tail_press", kFootIn, kFootOut, kTurnSide, &W<pw::kTailPress>, kAbove),
    Block("spin", kFootIn, kFootOut, kTurnSide, &W<pw::kSpinSigned>, kMagnitude),
    Block("flying_shake", kFootL, kFootR, kTurnSide, &W<pw::kSway1, pw::kFlying>, kMagnitude),
    Block("jumping", kFootL, kFootR, kSide, &W<pw::kJumping>, kAbove),
};

constexpr std::string_view kSkiL = "ski_left", kSkiR = "ski_right", kSkiIn = "ski_inner", kSkiOut = "ski_outer";
LimbBlock const kSkis[] = {
    Block("water", kSkiL, kSkiR, kSide, &W<pw::kWater>, kAbove),
    Block("staking", "ski_active", "ski_passive", kTurnSide, &W<pw::kStakingSide, pw::kStaking>, kMagnitude),
    Block("sharp_turn", kSkiIn, kSkiOut, kTurnSide, &W<pw::kSharpTurn, pw::kLeaning>, kMagnitude),
    Block("slide_turn", kSkiIn, kSkiOut, kTurnSide, &W<pw::kSlideTurn, pw::kLeaning>, kMagnitude),
    Block("waggling", kSkiL, kSkiR, kSide, &W<pw::kSway0, pw::kWaggling>, kMagnitude),
    Block("press_waggling", kSkiL, kSkiR, kSide, &W<pw::kSway6, pw::kPress>, kMagnitude),
    Block("flying", kSkiL, kSkiR, kSide, &W<pw::kFlying>, kAbove),
    Block("flying_shake", kSkiL, kSkiR, kSide, &W<pw::kFlying, pw::kSway5>, kMagnitude),
    Block("jumping", kSkiL, kSkiR, kSide, &W<pw::kJumping>, kAbove),
    Block("spin_trick", kSkiIn, kSkiOut, kTurnSide, &W<pw::kSpinTrick, pw::kSpinSigned>, kMagnitude),
    Block("air_trick_in", kSkiL, kSkiR, kSide, &W<pw::kAirTrickIn>, kAbove),
    Block("air_trick_out", kSkiL, kSkiR, kSide, &W<pw::kAirTrickOut>, kAbove),
    Block("no_trick", kSkiL, kSkiR, kSide, &W<pw::kNoTrick, pw::kSway2>, kAbove),
    Block("frontflip", kSkiL, kSkiR, kSide, &W<pw::kFrontflip>, kAbove),
    Block("backflip", kSkiL, kSkiR, kSide, &W<pw::kBackflip>, kAbove),
    Block("frontflip_trick", kSkiL, kSkiR, kSide, &W<pw::kFrontflipTrick>, kAbove),
    Block("backflip_trick", kSkiL, kSkiR, kSide, &W<pw::kBackflipTrick>, kAbove),
    Block("rodeo_left_frw", kSkiIn, kSkiOut, kTurnSide, &W<pw::kRodeoLeftFrw>, kAbove),
    Block("rodeo_left_bkw", kSkiIn, kSkiOut, kTurnSide, &W<pw::kRodeoLeftBkw>, kAbove),
    Block("rodeo_right_frw", kSkiIn, kSkiOut, kTurnSide, &W<pw::kRodeoRightFrw>, kAbove),
    Block("rodeo_right_bkw", kSkiIn, kSkiOut, kTurnSide, &W<pw::kRodeoRightBkw>, kAbove),
    Block("roll_left", kSkiIn, kSkiOut, kTurnSide, &W<pw::kRollLeft>, kAbove),
    Block("roll_right", kSkiIn, kSkiOut, kTurnSide, &W<pw::kRollRight>, kAbove),
    Block("nose_press", kSkiIn, kSkiOut, kTurnSide, &W<pw::kNosePress>, kAbove),
    Block("tail_press", kSkiIn, kSkiOut, kTurnSide, &W<pw::kTailPress>, kAbove),
    Block("nose_press_flying", kSkiIn, kSkiOut, kTurnSide, &W<pw::kNosePressFlying>, kAbove),
    Block("tail_press_flying", kSkiIn, kSkiOut, kTurnSide, &W<pw::kTailPressFlying>, kAbove),
};

float SpinTrickMagnitude(PostureState const& p, int) {
    return std::fabs(p.weights_[pw::kSpinTrick].value_);
}
float VelocityTiltHand(PostureState const& p, int) {
    return W<pw::kVelocityTilt, pw::kGrounded>(p, 0) * (1.0f - p.weights_[pw::kSwitch].value_);
}

constexpr std::string_view kHandL = "hand_left", kHandR = "hand_right", kHandIn = "hand_inner",
                           kHandOut = "hand_outer";
LimbBlock const kHands[] = {
    Block("basic", kHandL, kHandR, kSide, &One, kAbove),
    Block("standing", kHandL, kHandR, kSide, &W<pw::kStanding>, kAbove),
    Block("standing_animation0", kHandL, kHandR, kSide, &W<pw::kStandingAnimation0, pw::kSway3>, kMagnitude),
    Block("standing_animation1", kHandL, kHandR, kSide, &W<pw::kStandingAnimation1, pw::kSway2>, kMagnitude),
    Block("compression", kHandL, kHandR, kSide, &W<pw::kCompression, pw::kSway4>, kMagnitude),
    Block("penalty_landing", kHandL, kHandR, kSide, &W<pw::kPenaltyLanding>, kAbove),
    Block("velocity", kHandL, kHandR, kSide, &W<pw::kVelocity, pw::kGrounded>, kAbove),
    Block("braking", kHandIn, kHandOut, kTurnSide, &W<pw::kBraking, pw::kSteerSide, pw::kGrounded>, kMagnitude),
    Block("railing", kHandIn, kHandOut, kTurnSide, &W<pw::kRail, pw::kSteerSide, pw::kDirectionSign>, kMagnitude),
    Block("leaning", kHandIn, kHandOut, kTurnSide, &W<pw::kLeaning, pw::kGrounded>, kMagnitude),
    Block("switch", kHandIn, kHandOut, kTurnSide, &W<pw::kSwitch, pw::kGrounded>, kAbove),
    Block("velocity_tilt", kHandL, kHandR, kSide, &VelocityTiltHand, kAbove),
    Block("staking", "hand_active", "hand_passive", kTurnSide, &W<pw::kStakingSide, pw::kStaking, pw::kGrounded>,
          kMagnitude),
    Block("sharp_turn", kHandIn, kHandOut, kTurnSide, &W<pw::kSharpTurn, pw::kLeaning>, kMagnitude),
    Block("slide_turn", kHandIn, kHandOut, kTurnSide, &W<pw::kSlideTurn, pw::kLeaning>, kMagnitude),
    Block("speed_bonus", kHandL, kHandR, kTurnSide, &W<pw::kSpeedBonus>, kAbove),
    Block("flying", kHandL, kHandR, kSide, &W<pw::kFlying>, kAbove),
    Block("flying_shake", kHandIn, kHandOut, kTurnSide, &W<pw::kSway2, pw::kFlying>, kMagnitude),
    Block("spin", kHandIn, kHandOut, kTurnSide, &W<pw::kSpinSigned>, kMagnitude),
    Block("waggling", kHandIn, kHandOut, kSide, &W<pw::kSway1, pw::kWaggling>, kMagnitude),
    Block("press_waggling", kHandIn, kHandOut, kSide, &W<pw::kSway2, pw::kPress>, kMagnitude),
    Block("jumping", kHandL, kHandR, kSide, &W<pw::kJumping>, kAbove),
    Block("frontflip", kHandL, kHandR, kSide, &W<pw::kFrontflip>, kAbove),
    Block("backflip", kHandL, kHandR, kSide, &W<pw::kBackflip>, kAbove),
    Block("air_trick_in", kHandL, kHandR, kTurnSideGrab, &W<pw::kAirTrickIn>, kAbove),
    Block("air_trick_out", kHandL, kHandR, kSide, &W<pw::kAirTrickOut>, kAbove),
    Block("no_trick", kHandL, kHandR, kSide, &W<pw::kNoTrick, pw::kSway2>, kAbove),
    Block("spin_trick", kHandIn, kHandOut, kTurnSideGrab, &SpinTrickMagnitude, kMagnitude),
    Block("frontflip_trick", kHandL, kHandR, kSide, &W<pw::kFrontflipTrick>, kAbove),
    Block("backflip_trick", kHandL, kHandR, kSide, &W<pw::kBackflipTrick>, kAbove),
    Block("rodeo_left_frw", kHandIn, kHandOut, kTurnSideGrab, &W<pw::kRodeoLeftFrw>, kAbove),
    Block("rodeo_left_bkw", kHandIn, kHandOut, kTurnSideGrab, &W<pw::kRodeoLeftBkw>, kAbove),
    Block("rodeo_right_frw", kHandIn, kHandOut, kTurnSideGrab, &W<pw::kRodeoRightFrw>, kAbove),
    Block("rodeo_right_bkw", kHandIn, kHandOut, kTurnSideGrab, &W<pw::kRodeoRightBkw>, kAbove),
    Block("roll_left", kHandIn, kHandOut, kTurnSideGrab, &W<pw::kRollLeft>, kAbove),
    Block("roll_right", kHandIn, kHandOut, kTurnSideGrab, &W<pw::kRollRight>, kAbove),
    Block("nose_press", kHandIn, kHandOut, kSide, &W<pw::kNosePress>, kAbove),
    Block("tail_press", kHandIn, kHandOut, kSide, &W<pw::kTailPress>, kAbove),
    Block("fire_weapon", kHandL, kHandR, kSide, &FireWeapon, kAbove),
};

float VelocityTiltPole(PostureState const& p, int) {
    return p.weights_[pw::kVelocityTilt].value_ * (1.0f - p.weights_[pw::kSwitch].value_);
}
// The sharp and slide pairs of the poles apply together, while turning sharply, with the lean.
float SharpTurnPoleGuard(PostureState const& p, int) {
    return p.weights_[pw::kSharpTurn].value_ * (1.0f - p.weights_[pw::kSwitch].value_);
}
constexpr limb_weight_fn kPoleLean = &W<pw::kLeaning, pw::kGrounded, pw::kDirectionSign>;

constexpr std::string_view kPoleL = "pole_left", kPoleR = "pole_right", kPoleIn = "pole_inner",
                           kPoleOut = "pole_outer";
LimbBlock const kPoles[] = {
    Block("standing", kPoleL, kPoleR, kSide, &W<pw::kStanding>, kAbove),
    Block("standing_animation0", kPoleL, kPoleR, kSide, &W<pw::kStandingAnimation0, pw::kSway4>, kMagnitude),
    Block("standing_animation1", kPoleL, kPoleR, kSide, &W<pw::kStandingAnimation1, pw::kSway7>, kMagnitude),
    Block("staking", kPoleL, kPoleR, kSide, &W<pw::kStakingPole>, kAbove),
    Block("compression", kPoleL, kPoleR, kSide, &W<pw::kCompression, pw::kSway4>, kMagnitude),
    Block("railing", kPoleIn, kPoleOut, kTurnSide, &W<pw::kRail, pw::kDirectionSign>, kMagnitude),
    Block("braking", kPoleIn, kPoleOut, kTurnSide, &W<pw::kBraking, pw::kDirectionSign>, kMagnitude),
    Block("velocity", kPoleL, kPoleR, kSide, &W<pw::kGrounded, pw::kVelocity>, kAbove),
    Block("flying", kPoleL, kPoleR, kSide, &W<pw::kFlying>, kAbove),
    Block("spin", kPoleIn, kPoleOut, kTurnSide, &W<pw::kSpinSigned>, kMagnitude),
    Block("flying_shake", kPoleL, kPoleR, kSide, &W<pw::kSway4, pw::kFlying>, kMagnitude),
    Block("frontflip", kPoleL, kPoleR, kSide, &W<pw::kFrontflip>, kAbove),
    Block("backflip", kPoleL, kPoleR, kSide, &W<pw::kBackflip>, kAbove),
    Block("spin_trick", kPoleIn, kPoleOut, kTurnSide, &W<pw::kSpinTrick, pw::kSpinSigned>, kMagnitude),
    Block("air_trick_in", kPoleL, kPoleR, kSide, &W<pw::kAirTrickIn>, kAbove),
    Block("air_trick_out", kPoleL, kPoleR, kSide, &W<pw::kAirTrickOut>, kAbove),
    Block("no_trick", kPoleL, kPoleR, kSide, &W<pw::kNoTrick, pw::kSway3>, kAbove),
    Block("frontflip_trick", kPoleL, kPoleR, kSide, &W<pw::kFrontflipTrick>, kAbove),
    Block("backflip_trick", kPoleL, kPoleR, kSide, &W<pw::kBackflipTrick>, kAbove),
    Block("rodeo_left_frw", kPoleIn, kPoleOut, kTurnSide, &W<pw::kRodeoLeftFrw>, kAbove),
    Block("rodeo_left_bkw", kPoleIn, kPoleOut, kTurnSide, &W<pw::kRodeoLeftBkw>, kAbove),
    Block("rodeo_right_frw", kPoleIn, kPoleOut, kTurnSide, &W<pw::kRodeoRightFrw>, kAbove),
    Block("rodeo_right_bkw", kPoleIn, kPoleOut, kTurnSide, &W<pw::kRodeoRightBkw>, kAbove),
    Block("roll_left", kPoleIn, kPoleOut, kTurnSide, &W<pw::kRollLeft>, kAbove),
    Block("roll_right", kPoleIn, kPoleOut, kTurnSide, &W<pw::kRollRight>, kAbove),
    Block("nose_press", kPoleIn, kPoleOut, kTurnSide, &W<pw::kNosePress>, kAbove),
    Block("tail_press", kPoleIn, kPoleOut, kTurnSide, &W<pw::kTailPress>, kAbove),
    Block("leaning", kPoleIn, kPoleOut, kTurnSide, kPoleLean, kMagnitude),
    Block("sharp_turn", kPoleIn, kPoleOut, kTurnSide, kPoleLean, kMagnitude, &SharpTurnPoleGuard),
    Block("slide_turn", kPoleIn, kPoleOut, kTurnSide, kPoleLean, kMagnitude, &SharpTurnPoleGuard),
    Block("velocity_tilt", kPoleL, kPoleR, kSide, &VelocityTiltPole, kAbove),
    Block("switch", kPoleL, kPoleR, kSide, &W<pw::kSwitch, pw::kGrounded>, kAbove),
    Block("waggling", kPoleL, kPoleR, kSide, &W<pw::kWaggling, pw::kSway3>, kMagnitude),
    Block("press_waggling", kPoleL, kPoleR, kSide, &W<pw::kPress, pw::kSway4>, kMagnitude),
    Block("fire_weapon", kPoleL, kPoleR, kSide, &FireWeapon, kAbove),
};

bool ContactIs(PlayerMotion const& m, std::int32_t kind) {
    return IsGrounded(m) && m.surface_.kind == kind;
}

// The pole plant pulls only the limb its side byte names: 0 the left (side 1), else the right.
bool PolePlantPulls(PostureState const& p, PostureParams const& params, int side) {
    bool const right = params.pole_plant_right_ != 0;
    return p.weights_[pw::kPolePlant].value_ > 0.05f && right == (side == 0);
}

// Moves p toward the target by `distance` (not beyond any limit); nothing when they coincide.
V3 MoveToward(V3 p, V3 from, V3 target, float distance) {
    V3 const d = target - from;
    float const len_sq = math::length_sq(d);
    if (len_sq <= math::zero_length_sq)
        return p;
    return p + d / std::sqrt(len_sq) * distance;
}

}  // namespace

V3 SolveSkierFeet(PostureState const& p, PlayerMotion const& m, PlayerTerrain const& terrain, V3 base,
                  LimbFrame const& frame, int side) {
    float const hw = 0.5f * util::remap_clamped(p.weights_[pw::kTurnAmount].value_, 0.0f, 1.0f, 0.45f, 0.65f);
    V3 foot = RunLimbTable(kFeet, p, {.frame = frame, .side = side}, base + SideAxis(frame, side) * hw);

    float const ground = GroundReferenceHeight(m, terrain, foot);
    float const d = foot.z - ground;
    float const presses = p.weights_[pw::kNosePress].value_ + p.weights_[pw::kTailPress].value_;
    if (d < 0.0f)
        foot.z = ground;
    else if (d > 0.0f && IsGrounded(m) && presses < 0.05f)
        foot.z -= std::min(d, 0.3f);

    V3 const reach = foot - base;
    float const reach_sq = math::length_sq(reach);
    if (reach_sq > 2.25f)
        foot = base + reach * (1.5f / std::sqrt(reach_sq));
    return foot;
}

math::Line3<float> SolveSkierSkis(PostureState const& p, PlayerMotion const& m, V3 foot, PlayerTerrain const& terrain,
                                  int side, LimbFrame const& frame) {
    constexpr float kLength = 3.7f;
    V3 const sum = RunLimbTable(kSkis, p, {.frame = frame, .side = side}, frame.first);
    float const sum_sq = math::length_sq(sum);
    V3 const dir = sum_sq <= math::zero_length_sq ? frame.first : sum / std::sqrt(sum_sq);
    V3 tip = foot + dir * (kLength * 0.55f);
    V3 tail = foot - dir * (kLength * 0.45f);

    if (!ContactIs(m, kSurfaceWater) && !ContactIs(m, kSurfaceRail)) {
        float const a = std::clamp(terrain.Height({tip.x, tip.y}) - tip.z - 0.1f, 0.0f, 1.0f);
        float const b = std::min(terrain.Height({tail.x, tail.y}) - tail.z - 0.1f, 1.0f);
        if (a > 0.0f) {
            tip.z += a;
            tail.z -= a;
        } else if (b > 0.0f) {
            tail.z += b;
            tip.z -= b;
        }
    }
    return math::segment_set_length3({tail, tip}, kLength);
}

V3 SolveSkierHands(PostureState const& p, PlayerMotion const& m, PlayerTerrain const& terrain,
                   PostureParams const& params, V3 shoulder, LimbFrame const& frame, int side, math::Line3<float> grab,
                   V3 start) {
    V3 hand = RunLimbTable(kHands, p, {.frame = frame, .side = side, .segment = grab},
                           start + SideAxis(frame, side) * 0.1f);
    if (PolePlantPulls(p, params, side))
        hand = MoveToward(hand, hand, params.pole_plant_point_, p.weights_[pw::kPolePlant].value_ * 3.0f);
    hand = LiftPointAboveGround(m, hand, terrain, 1.45f);

    constexpr float kArm = 1.3775f;
    V3 const reach = hand - shoulder;
    float const reach_sq = math::length_sq(reach);
    if (reach_sq > kArm * kArm)
        hand = shoulder + reach * (kArm / std::sqrt(reach_sq));
    return hand;
}

V3 SolveSkierPoles(PostureState const& p, PlayerMotion const& m, V3 previous_end, PostureParams const& params,
                   PlayerTerrain const& terrain, V3 grip, LimbFrame const& frame, int side) {
    V3 wanted = RunLimbTable(kPoles, p, {.frame = frame, .side = side}, grip);
    if (PolePlantPulls(p, params, side))
        wanted = MoveToward(wanted, grip, params.pole_plant_point_, p.weights_[pw::kPolePlant].value_ * 5.0f);
    wanted = LiftPointAboveGround(m, wanted, terrain, 2.0f);
    V3 const mid = previous_end + (wanted - previous_end) * 0.5f;
    V3 const d = mid - grip;
    float const len_sq = math::length_sq(d);
    if (len_sq <= math::zero_length_sq)
        return grip;
    return grip + d * (2.0f / std::sqrt(len_sq));
}

}  // namespace game
