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

// The weight indices are template arguments, so each combination becomes a plain function whose
// address a table row can store. The unnamed int is the side: it goes unused here but keeps the
// signature equal to that of FireWeapon, which does need it.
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
// Gives a row a weight that depends on no state; the "basic" hand pose uses it.
float One(PostureState const&, int) {
    return 1.0f;
}
// The weapon pose goes to the side the steering points to, at most 1.
float FireWeapon(PostureState const& p, int side) {
    // The sign is flipped for side 0, so the two hands get opposite weights: with w = 0.8, side 1
    // gets 0.8 and side 0 gets -0.8. Only the upper end is capped: with w = -1.5, side 0 gets 1
    // and side 1 keeps -1.5.
    float const w = W<pw::kFireWeapon, pw::kSteerSideFast>(p, side);
    return std::min(side ? w : -w, 1.0f);
}

// Fixes the "skier" prefix and the four-wide offsets for every row below, so a row states only
// what differs. A null guard_value means the row brings no separate function for its guard.
constexpr LimbBlock Block(std::string_view state, std::string_view a, std::string_view b, ELimbRule rule,
                          limb_weight_fn weight, ELimbGuard guard, limb_weight_fn guard_value = nullptr) {
    return MakeLimbBlock("skier", state, a, b, rule, weight, guard, EOffsetWidth::kFour, guard_value);
}

// A limb's keys: left and right taken by side, inner and outer by the side the turn points to.
struct limb_keys_t {
    std::string_view left;
    std::string_view right;
    std::string_view inner;
    std::string_view outer;
};
// The usual pairings: left and right by the side rule, inner and outer by the turn-side rule (or its
// grab form). Other pairings are written out with Block.
constexpr LimbBlock Sided(limb_keys_t const& k, std::string_view state, limb_weight_fn weight, ELimbGuard guard) {
    return Block(state, k.left, k.right, kSide, weight, guard);
}
// Of the three helpers, only this one passes on a guard_value, for rows whose guard must look at
// something other than their weight, such as the sharp and slide turns of the poles.
constexpr LimbBlock Turned(limb_keys_t const& k, std::string_view state, limb_weight_fn weight, ELimbGuard guard,
                           limb_weight_fn guard_value = nullptr) {
    return Block(state, k.inner, k.outer, kTurnSide, weight, guard, guard_value);
}
constexpr LimbBlock Grabbed(limb_keys_t const& k, std::string_view state, limb_weight_fn weight, ELimbGuard guard) {
    return Block(state, k.inner, k.outer, kTurnSideGrab, weight, guard);
}

constexpr limb_keys_t kFoot{"foot_left", "foot_right", "foot_inner", "foot_outer"};
// The state names must match the keys of the posture data, so renaming one here alone breaks the
// lookup. "staking" is written out because its keys are active and passive, and "flying_shake"
// because it picks the left and right keys by the turn side.
LimbBlock const kFeet[] = {
    Sided(kFoot, "water", &W<pw::kWater>, kAbove),
    Sided(kFoot, "standing_animation0", &W<pw::kStandingAnimation0, pw::kSway3>, kMagnitude),
    Sided(kFoot, "standing_animation1", &W<pw::kStandingAnimation1, pw::kSway2>, kMagnitude),
    Turned(kFoot, "railing", &W<pw::kRail, pw::kDirectionSign, pw::kSteerSide>, kMagnitude),
    Block("staking", "foot_active", "foot_passive", kTurnSide, &W<pw::kStakingSide, pw::kStaking>, kMagnitude),
    Turned(kFoot, "braking", &W<pw::kBraking, pw::kDirectionSign, pw::kSteerSide>, kMagnitude),
    Turned(kFoot, "sharp_turn", &W<pw::kSharpTurn, pw::kTurnSlow>, kMagnitude),
    Turned(kFoot, "slide_turn", &W<pw::kSlideTurn, pw::kTurnSlow>, kMagnitude),
    Turned(kFoot, "leaning", &W<pw::kLeaning, pw::kGrounded>, kMagnitude),
    Turned(kFoot, "switch", &W<pw::kSwitch, pw::kGrounded>, kAbove),
    Sided(kFoot, "flying", &W<pw::kFlying>, kAbove),
    Turned(kFoot, "spin_trick", &W<pw::kSpinTrick, pw::kSpinSigned>, kMagnitude),
    Sided(kFoot, "air_trick_in", &W<pw::kAirTrickIn>, kAbove),
    Sided(kFoot, "air_trick_out", &W<pw::kAirTrickOut>, kAbove),
    Sided(kFoot, "no_trick", &W<pw::kNoTrick, pw::kSway1>, kAbove),
    Sided(kFoot, "frontflip", &W<pw::kFrontflip>, kAbove),
    Sided(kFoot, "backflip", &W<pw::kBackflip>, kAbove),
    Sided(kFoot, "frontflip_trick", &W<pw::kFrontflipTrick>, kAbove),
    Sided(kFoot, "backflip_trick", &W<pw::kBackflipTrick>, kAbove),
    Turned(kFoot, "rodeo_left_frw", &W<pw::kRodeoLeftFrw>, kAbove),
    Turned(kFoot, "rodeo_left_bkw", &W<pw::kRodeoLeftBkw>, kAbove),
    Turned(kFoot, "rodeo_right_frw", &W<pw::kRodeoRightFrw>, kAbove),
    Turned(kFoot, "rodeo_right_bkw", &W<pw::kRodeoRightBkw>, kAbove),
    Turned(kFoot, "roll_left", &W<pw::kRollLeft>, kAbove),
    Turned(kFoot, "roll_right", &W<pw::kRollRight>, kAbove),
    Turned(kFoot, "nose_press", &W<pw::kNosePress>, kAbove),
    Turned(kFoot, "tail_press", &W<pw::kTailPress>, kAbove),
    Turned(kFoot, "spin", &W<pw::kSpinSigned>, kMagnitude),
    Block("flying_shake", kFoot.left, kFoot.right, kTurnSide, &W<pw::kSway1, pw::kFlying>, kMagnitude),
    Sided(kFoot, "jumping", &W<pw::kJumping>, kAbove),
};

constexpr limb_keys_t kSki{"ski_left", "ski_right", "ski_inner", "ski_outer"};
// These rows shape a direction and not a point: SolveSkierSkis starts from the frame's first axis
// and normalises the result. Weights are chosen per table even where the state name is shared:
// "no_trick" sways with kSway1 for the feet, kSway2 here and for the hands, and kSway3 for the
// poles, so a change in one table leaves the others as they were.
LimbBlock const kSkis[] = {
    Sided(kSki, "water", &W<pw::kWater>, kAbove),
    Block("staking", "ski_active", "ski_passive", kTurnSide, &W<pw::kStakingSide, pw::kStaking>, kMagnitude),
    Turned(kSki, "sharp_turn", &W<pw::kSharpTurn, pw::kLeaning>, kMagnitude),
    Turned(kSki, "slide_turn", &W<pw::kSlideTurn, pw::kLeaning>, kMagnitude),
    Sided(kSki, "waggling", &W<pw::kSway0, pw::kWaggling>, kMagnitude),
    Sided(kSki, "press_waggling", &W<pw::kSway6, pw::kPress>, kMagnitude),
    Sided(kSki, "flying", &W<pw::kFlying>, kAbove),
    Sided(kSki, "flying_shake", &W<pw::kFlying, pw::kSway5>, kMagnitude),
    Sided(kSki, "jumping", &W<pw::kJumping>, kAbove),
    Turned(kSki, "spin_trick", &W<pw::kSpinTrick, pw::kSpinSigned>, kMagnitude),
    Sided(kSki, "air_trick_in", &W<pw::kAirTrickIn>, kAbove),
    Sided(kSki, "air_trick_out", &W<pw::kAirTrickOut>, kAbove),
    Sided(kSki, "no_trick", &W<pw::kNoTrick, pw::kSway2>, kAbove),
    Sided(kSki, "frontflip", &W<pw::kFrontflip>, kAbove),
    Sided(kSki, "backflip", &W<pw::kBackflip>, kAbove),
    Sided(kSki, "frontflip_trick", &W<pw::kFrontflipTrick>, kAbove),
    Sided(kSki, "backflip_trick", &W<pw::kBackflipTrick>, kAbove),
    Turned(kSki, "rodeo_left_frw", &W<pw::kRodeoLeftFrw>, kAbove),
    Turned(kSki, "rodeo_left_bkw", &W<pw::kRodeoLeftBkw>, kAbove),
    Turned(kSki, "rodeo_right_frw", &W<pw::kRodeoRightFrw>, kAbove),
    Turned(kSki, "rodeo_right_bkw", &W<pw::kRodeoRightBkw>, kAbove),
    Turned(kSki, "roll_left", &W<pw::kRollLeft>, kAbove),
    Turned(kSki, "roll_right", &W<pw::kRollRight>, kAbove),
    Turned(kSki, "nose_press", &W<pw::kNosePress>, kAbove),
    Turned(kSki, "tail_press", &W<pw::kTailPress>, kAbove),
    Turned(kSki, "nose_press_flying", &W<pw::kNosePressFlying>, kAbove),
    Turned(kSki, "tail_press_flying", &W<pw::kTailPressFlying>, kAbove),
};

// Drops the sign, so a weight of -0.7 counts as 0.7 and the grab pose is equally strong either
// way. The feet, skis and poles multiply by kSpinSigned instead and keep a sign.
float SpinTrickMagnitude(PostureState const& p, int) {
    return std::fabs(p.weights_[pw::kSpinTrick].value_);
}
// Fades the tilt out as the switch weight rises: tilt 0.8, grounded 1 and switch 0.25 give 0.6,
// and a full switch gives 0. The 0 passed as the side has no effect, since W ignores it.
float VelocityTiltHand(PostureState const& p, int) {
    return W<pw::kVelocityTilt, pw::kGrounded>(p, 0) * (1.0f - p.weights_[pw::kSwitch].value_);
}

constexpr limb_keys_t kHand{"hand_left", "hand_right", "hand_inner", "hand_outer"};
// Several rows are written out because they mix keys and rules: both waggling rows and both press
// rows take the inner and outer keys by plain side, while "speed_bonus" and "air_trick_in" take
// the left and right keys by a turn-side rule. Swapping in Sided or Turned would look up other
// keys or pick another limb.
LimbBlock const kHands[] = {
    Sided(kHand, "basic", &One, kAbove),
    Sided(kHand, "standing", &W<pw::kStanding>, kAbove),
    Sided(kHand, "standing_animation0", &W<pw::kStandingAnimation0, pw::kSway3>, kMagnitude),
    Sided(kHand, "standing_animation1", &W<pw::kStandingAnimation1, pw::kSway2>, kMagnitude),
    Sided(kHand, "compression", &W<pw::kCompression, pw::kSway4>, kMagnitude),
    Sided(kHand, "penalty_landing", &W<pw::kPenaltyLanding>, kAbove),
    Sided(kHand, "velocity", &W<pw::kVelocity, pw::kGrounded>, kAbove),
    Turned(kHand, "braking", &W<pw::kBraking, pw::kSteerSide, pw::kGrounded>, kMagnitude),
    Turned(kHand, "railing", &W<pw::kRail, pw::kSteerSide, pw::kDirectionSign>, kMagnitude),
    Turned(kHand, "leaning", &W<pw::kLeaning, pw::kGrounded>, kMagnitude),
    Turned(kHand, "switch", &W<pw::kSwitch, pw::kGrounded>, kAbove),
    Sided(kHand, "velocity_tilt", &VelocityTiltHand, kAbove),
    Block("staking", "hand_active", "hand_passive", kTurnSide, &W<pw::kStakingSide, pw::kStaking, pw::kGrounded>,
          kMagnitude),
    Turned(kHand, "sharp_turn", &W<pw::kSharpTurn, pw::kLeaning>, kMagnitude),
    Turned(kHand, "slide_turn", &W<pw::kSlideTurn, pw::kLeaning>, kMagnitude),
    Block("speed_bonus", kHand.left, kHand.right, kTurnSide, &W<pw::kSpeedBonus>, kAbove),
    Sided(kHand, "flying", &W<pw::kFlying>, kAbove),
    Turned(kHand, "flying_shake", &W<pw::kSway2, pw::kFlying>, kMagnitude),
    Turned(kHand, "spin", &W<pw::kSpinSigned>, kMagnitude),
    Block("waggling", kHand.inner, kHand.outer, kSide, &W<pw::kSway1, pw::kWaggling>, kMagnitude),
    Block("press_waggling", kHand.inner, kHand.outer, kSide, &W<pw::kSway2, pw::kPress>, kMagnitude),
    Sided(kHand, "jumping", &W<pw::kJumping>, kAbove),
    Sided(kHand, "frontflip", &W<pw::kFrontflip>, kAbove),
    Sided(kHand, "backflip", &W<pw::kBackflip>, kAbove),
    Block("air_trick_in", kHand.left, kHand.right, kTurnSideGrab, &W<pw::kAirTrickIn>, kAbove),
    Sided(kHand, "air_trick_out", &W<pw::kAirTrickOut>, kAbove),
    Sided(kHand, "no_trick", &W<pw::kNoTrick, pw::kSway2>, kAbove),
    Grabbed(kHand, "spin_trick", &SpinTrickMagnitude, kMagnitude),
    Sided(kHand, "frontflip_trick", &W<pw::kFrontflipTrick>, kAbove),
    Sided(kHand, "backflip_trick", &W<pw::kBackflipTrick>, kAbove),
    Grabbed(kHand, "rodeo_left_frw", &W<pw::kRodeoLeftFrw>, kAbove),
    Grabbed(kHand, "rodeo_left_bkw", &W<pw::kRodeoLeftBkw>, kAbove),
    Grabbed(kHand, "rodeo_right_frw", &W<pw::kRodeoRightFrw>, kAbove),
    Grabbed(kHand, "rodeo_right_bkw", &W<pw::kRodeoRightBkw>, kAbove),
    Grabbed(kHand, "roll_left", &W<pw::kRollLeft>, kAbove),
    Grabbed(kHand, "roll_right", &W<pw::kRollRight>, kAbove),
    Block("nose_press", kHand.inner, kHand.outer, kSide, &W<pw::kNosePress>, kAbove),
    Block("tail_press", kHand.inner, kHand.outer, kSide, &W<pw::kTailPress>, kAbove),
    Sided(kHand, "fire_weapon", &FireWeapon, kAbove),
};

// Same fade as VelocityTiltHand but without the grounded factor, so the poles can keep their tilt
// while the hands lose theirs off the ground.
float VelocityTiltPole(PostureState const& p, int) {
    return p.weights_[pw::kVelocityTilt].value_ * (1.0f - p.weights_[pw::kSwitch].value_);
}
// The sharp and slide pairs of the poles apply together, while turning sharply, with the lean.
float SharpTurnPoleGuard(PostureState const& p, int) {
    // Serves as guard value only; the strength of those rows comes from kPoleLean. A sharp turn of
    // 0.5 with a switch of 0.2 gives 0.4, and a full switch gives 0 whatever the turn.
    return p.weights_[pw::kSharpTurn].value_ * (1.0f - p.weights_[pw::kSwitch].value_);
}
// Shared by the "leaning", "sharp_turn" and "slide_turn" rows, so the three scale alike. It is 0
// whenever the grounded weight is 0, and its sign follows both the lean and the direction sign.
constexpr limb_weight_fn kPoleLean = &W<pw::kLeaning, pw::kGrounded, pw::kDirectionSign>;

constexpr limb_keys_t kPole{"pole_left", "pole_right", "pole_inner", "pole_outer"};
// There is no "basic" row as the hands have, so with all weights at 0 nothing here sets a
// direction by itself. SolveSkierPoles starts from the grip and must therefore handle a result
// that coincides with it.
LimbBlock const kPoles[] = {
    Sided(kPole, "standing", &W<pw::kStanding>, kAbove),
    Sided(kPole, "standing_animation0", &W<pw::kStandingAnimation0, pw::kSway4>, kMagnitude),
    Sided(kPole, "standing_animation1", &W<pw::kStandingAnimation1, pw::kSway7>, kMagnitude),
    Sided(kPole, "staking", &W<pw::kStakingPole>, kAbove),
    Sided(kPole, "compression", &W<pw::kCompression, pw::kSway4>, kMagnitude),
    Turned(kPole, "railing", &W<pw::kRail, pw::kDirectionSign>, kMagnitude),
    Turned(kPole, "braking", &W<pw::kBraking, pw::kDirectionSign>, kMagnitude),
    Sided(kPole, "velocity", &W<pw::kGrounded, pw::kVelocity>, kAbove),
    Sided(kPole, "flying", &W<pw::kFlying>, kAbove),
    Turned(kPole, "spin", &W<pw::kSpinSigned>, kMagnitude),
    Sided(kPole, "flying_shake", &W<pw::kSway4, pw::kFlying>, kMagnitude),
    Sided(kPole, "frontflip", &W<pw::kFrontflip>, kAbove),
    Sided(kPole, "backflip", &W<pw::kBackflip>, kAbove),
    Turned(kPole, "spin_trick", &W<pw::kSpinTrick, pw::kSpinSigned>, kMagnitude),
    Sided(kPole, "air_trick_in", &W<pw::kAirTrickIn>, kAbove),
    Sided(kPole, "air_trick_out", &W<pw::kAirTrickOut>, kAbove),
    Sided(kPole, "no_trick", &W<pw::kNoTrick, pw::kSway3>, kAbove),
    Sided(kPole, "frontflip_trick", &W<pw::kFrontflipTrick>, kAbove),
    Sided(kPole, "backflip_trick", &W<pw::kBackflipTrick>, kAbove),
    Turned(kPole, "rodeo_left_frw", &W<pw::kRodeoLeftFrw>, kAbove),
    Turned(kPole, "rodeo_left_bkw", &W<pw::kRodeoLeftBkw>, kAbove),
    Turned(kPole, "rodeo_right_frw", &W<pw::kRodeoRightFrw>, kAbove),
    Turned(kPole, "rodeo_right_bkw", &W<pw::kRodeoRightBkw>, kAbove),
    Turned(kPole, "roll_left", &W<pw::kRollLeft>, kAbove),
    Turned(kPole, "roll_right", &W<pw::kRollRight>, kAbove),
    Turned(kPole, "nose_press", &W<pw::kNosePress>, kAbove),
    Turned(kPole, "tail_press", &W<pw::kTailPress>, kAbove),
    Turned(kPole, "leaning", kPoleLean, kMagnitude),
    Turned(kPole, "sharp_turn", kPoleLean, kMagnitude, &SharpTurnPoleGuard),
    Turned(kPole, "slide_turn", kPoleLean, kMagnitude, &SharpTurnPoleGuard),
    Sided(kPole, "velocity_tilt", &VelocityTiltPole, kAbove),
    Sided(kPole, "switch", &W<pw::kSwitch, pw::kGrounded>, kAbove),
    Sided(kPole, "waggling", &W<pw::kWaggling, pw::kSway3>, kMagnitude),
    Sided(kPole, "press_waggling", &W<pw::kPress, pw::kSway4>, kMagnitude),
    Sided(kPole, "fire_weapon", &FireWeapon, kAbove),
};

// The surface kind counts only together with ground contact, so a kind still set while airborne
// does not match.
bool ContactIs(PlayerMotion const& m, std::int32_t kind) {
    return IsGrounded(m) && m.surface_.kind == kind;
}

// The pole plant pulls only the limb its side byte names: 0 the left (side 1), else the right.
bool PolePlantPulls(PostureState const& p, PostureParams const& params, int side) {
    bool const right = params.pole_plant_right_ != 0;
    // A plant weight of 0.05 or less is ignored. With the byte at 0, `right` is false and equals
    // (side == 0) only for side 1; with any other value it matches side 0. The hand and pole
    // solvers share this test, so both act on the same side.
    return p.weights_[pw::kPolePlant].value_ > 0.05f && right == (side == 0);
}

// Moves p toward the target by `distance` (not beyond any limit); nothing when they coincide.
V3 MoveToward(V3 p, V3 from, V3 target, float distance) {
    // The direction runs from `from` to the target but is applied to p, so p shifts parallel to
    // that line. The hands pass the same point for both, while the poles measure from the grip.
    V3 const d = target - from;
    float const len_sq = math::length_sq(d);
    // Without this test, coinciding points would lead to a division by zero and spread NaN into
    // the pose.
    if (len_sq <= math::zero_length_sq)
        return p;
    return p + d / std::sqrt(len_sq) * distance;
}

}  // namespace

// Works in a fixed order: pose table, then ground, then leg reach. The reach limit comes last and
// so wins over the ground correction; the returned foot stays within 1.5 of base, apart from
// rounding.
V3 SolveSkierFeet(PostureState const& p, PlayerMotion const& m, PlayerTerrain const& terrain, V3 base,
                  LimbFrame const& frame, int side) {
    // Half the stance width, which grows with the turn: a turn amount of 0 gives 0.225 to each
    // side, 0.5 gives 0.275, and 1 or more gives 0.325.
    float const hw = 0.5f * math::remap_clamped(p.weights_[pw::kTurnAmount].value_, 0.0f, 1.0f, 0.45f, 0.65f);
    V3 foot = RunLimbTable(kFeet, p, {.frame = frame, .side = side}, base + SideAxis(frame, side) * hw);

    // Sampled at the posed foot and not at base, because the table may have moved the foot over
    // ground of another height.
    float const ground = GroundReferenceHeight(m, terrain, foot);
    float const d = foot.z - ground;
    float const presses = p.weights_[pw::kNosePress].value_ + p.weights_[pw::kTailPress].value_;
    // A foot below the ground is raised all the way, even when airborne. One above it is lowered
    // only in contact and by at most 0.3 per call: a gap of 0.2 closes, a gap of 0.5 leaves 0.2.
    // Presses summing to 0.05 or more skip the lowering, which would otherwise pull down a foot
    // that the press pose holds up.
    if (d < 0.0f)
        foot.z = ground;
    else if (d > 0.0f && IsGrounded(m) && presses < 0.05f)
        foot.z -= std::min(d, 0.3f);

    V3 const reach = foot - base;
    float const reach_sq = math::length_sq(reach);
    // Compares squares (2.25 is 1.5 squared), so the root is taken only when the foot is too far
    // out, where it cannot be zero. A reach of 2 is scaled by 0.75.
    if (reach_sq > 2.25f)
        foot = base + reach * (1.5f / std::sqrt(reach_sq));
    return foot;
}

// Turns the table's result into a unit direction, lays the ski through the foot, then tilts it out
// of the terrain. The returned line runs from tail to tip, an order that callers must keep in
// mind.
math::Line3<float> SolveSkierSkis(PostureState const& p, PlayerMotion const& m, V3 foot, PlayerTerrain const& terrain,
                                  int side, LimbFrame const& frame) {
    constexpr float kLength = 3.7f;
    V3 const sum = RunLimbTable(kSkis, p, {.frame = frame, .side = side}, frame.first);
    float const sum_sq = math::length_sq(sum);
    // If the offsets cancel out the direction, the frame's first axis stands in, so the ski still
    // has a heading.
    V3 const dir = sum_sq <= math::zero_length_sq ? frame.first : sum / std::sqrt(sum_sq);
    // The foot sits slightly behind the middle: 2.035 of the 3.7 lies ahead of it and 1.665
    // behind.
    V3 tip = foot + dir * (kLength * 0.55f);
    V3 tail = foot - dir * (kLength * 0.45f);

    // On water or a rail the terrain height is left out and the posed direction stands. In the air
    // neither test matches, so the terrain check still runs.
    if (!ContactIs(m, kSurfaceWater) && !ContactIs(m, kSurfaceRail)) {
        // How deep each end is buried, less a tolerance of 0.1 and capped at 1. With the terrain
        // 0.5 above the tip, a is 0.4. The tail's value may be negative, which the test for b > 0
        // below filters out.
        float const a = std::clamp(terrain.Height({tip.x, tip.y}) - tip.z - 0.1f, 0.0f, 1.0f);
        float const b = std::min(terrain.Height({tail.x, tail.y}) - tail.z - 0.1f, 1.0f);
        // The opposite end moves by the same amount the other way, so the ski tilts instead of
        // rising as a whole. The tip has priority: when both ends are buried, only its correction
        // is applied.
        if (a > 0.0f) {
            tip.z += a;
            tail.z -= a;
        } else if (b > 0.0f) {
            tail.z += b;
            tip.z -= b;
        }
    }
    // Moving the ends vertically changes the distance between them, so the length is set back to
    // 3.7 at the end.
    return math::segment_set_length3({tail, tip}, kLength);
}

// Poses the hand, pulls it to the pole plant, lifts it off the ground and limits it to arm's
// length. The grab segment is handed to the table pass, which no other solver here does.
V3 SolveSkierHands(PostureState const& p, PlayerMotion const& m, PlayerTerrain const& terrain,
                   PostureParams const& params, V3 shoulder, LimbFrame const& frame, int side, math::Line3<float> grab,
                   V3 start) {
    V3 hand = RunLimbTable(kHands, p, {.frame = frame, .side = side, .segment = grab},
                           start + SideAxis(frame, side) * 0.1f);
    // The pull is up to 3 units at weight 1, or 1.5 at 0.5, and may go past the plant point. The
    // arm limit below bounds the outcome, so it has to stay after this step.
    if (PolePlantPulls(p, params, side))
        hand = MoveToward(hand, hand, params.pole_plant_point_, p.weights_[pw::kPolePlant].value_ * 3.0f);
    hand = LiftPointAboveGround(m, hand, terrain, 1.45f);

    constexpr float kArm = 1.3775f;
    V3 const reach = hand - shoulder;
    float const reach_sq = math::length_sq(reach);
    // Runs after the lift, so arm length takes precedence over ground clearance. The hand is drawn
    // back along the line to the shoulder, which keeps the direction of the reach.
    if (reach_sq > kArm * kArm)
        hand = shoulder + reach * (kArm / std::sqrt(reach_sq));
    return hand;
}

// Returns the pole's far end. The posed end is adjusted for the plant and the ground, averaged
// with the previous end, and finally set at 2 units from the grip.
V3 SolveSkierPoles(PostureState const& p, PlayerMotion const& m, V3 previous_end, PostureParams const& params,
                   PlayerTerrain const& terrain, V3 grip, LimbFrame const& frame, int side) {
    V3 wanted = RunLimbTable(kPoles, p, {.frame = frame, .side = side}, grip);
    // The shift follows the line from the grip to the plant point, so the pole swings toward the
    // plant even if the posed end is elsewhere. A weight of 0.2 shifts it by 1 unit.
    if (PolePlantPulls(p, params, side))
        wanted = MoveToward(wanted, grip, params.pole_plant_point_, p.weights_[pw::kPolePlant].value_ * 5.0f);
    wanted = LiftPointAboveGround(m, wanted, terrain, 2.0f);
    // Going only halfway from the previous end smooths sudden pose changes. The share is fixed per
    // call and takes no account of elapsed time, so the smoothing depends on how often this runs.
    // The caller must pass back the end belonging to the same side.
    V3 const mid = previous_end + (wanted - previous_end) * 0.5f;
    V3 const d = mid - grip;
    float const len_sq = math::length_sq(d);
    // With the averaged end on the grip there is no direction to extend, so the grip itself is
    // returned and the pole has zero length for that call.
    if (len_sq <= math::zero_length_sq)
        return grip;
    return grip + d * (2.0f / std::sqrt(len_sq));
}

}  // namespace game
