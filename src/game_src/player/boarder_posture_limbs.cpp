// The snowboarder's feet and hands: two tables of keyed offsets, one block per riding or trick state,
// each scaled by a product of posture weights and applied with the stance rules.

#include <algorithm>
#include <cmath>

#include "game_src/player/boarder_posture.h"
#include "game_src/player/player_motion.h"
#include "game_src/player/posture_state.h"
#include "game_src/player/posture_weights.h"

namespace game {
namespace {

namespace pw = posture_weight;
using V3 = math::Vec3<float>;
using enum ELimbRule;
using enum ELimbGuard;

// Marks an unused factor of Product. The `if constexpr` tests drop such a factor at compile time,
// so weights_ is not indexed with -1.
constexpr int kNone = -1;

// The product of up to three smoothed weights.
template <int A, int B = kNone, int C = kNone>
float Product(PostureState const& p, int) {
    // The product keeps its sign, and the block's guard decides what a negative one does. A turn
    // weight of 0.8 with a direction sign of -1 gives -0.8: kMagnitude lets it through, while
    // kAbove would skip the block.
    float w = p.weights_[A].value_;
    if constexpr (B != kNone)
        w *= p.weights_[B].value_;
    if constexpr (C != kNone)
        w *= p.weights_[C].value_;
    return w;
}

// A constant weight of 1 passes the kAbove guard on every call, so the block using it, the hands'
// "basic_ground", is applied in full each time and the other blocks build on that pose.
float One(PostureState const&, int) {
    return 1.0f;
}

// Firing takes the hand on the side the rider last steered to: +w for side 1, -w for side 0, at most 1.
float FireWeapon(PostureState const& p, int side) {
    // With a fire weight of 1 and a steer value of -0.8, w is -0.8: side 0 gets 0.8 and side 1
    // gets -0.8. Only the upper end is capped, because the table's kAbove guard drops the negative
    // hand, so one hand at most moves.
    float const w = p.weights_[pw::kFireWeapon].value_ * p.weights_[pw::kSteerSideFast].value_;
    return std::min(side == 1 ? w : -w, 1.0f);
}

constexpr LimbBlock Foot(std::string_view state, ELimbRule rule, limb_weight_fn weight, ELimbGuard guard) {
    // The call has to be returned directly. A LimbBlock holds two CachedOffset members that cannot
    // be copied, so the block is built in place in the table through guaranteed copy elision;
    // naming it in a local variable first would not compile.
    return MakeLimbBlock("boarder", state, "foot_front", "foot_back", rule, weight, guard, EOffsetWidth::kThree);
}

// Grab keys carry a fourth float, the point of the board the hand reaches for.
constexpr LimbBlock Hand(std::string_view state, ELimbRule rule, limb_weight_fn weight, ELimbGuard guard) {
    // The width follows the rule because kStanceGrab is the only rule used here that reads the
    // fourth float. A three-float key gets w = 0, which the grab test takes as "does not grab".
    return MakeLimbBlock("boarder", state, "hand_front", "hand_back", rule, weight, guard,
                         rule == kStanceGrab ? EOffsetWidth::kFour : EOffsetWidth::kThree);
}

// Both rules in this table add an offset that does not depend on the running value, so the blocks
// simply sum up and their order carries no meaning, unlike in kHands. The choice of rule matters
// when a product is negative: at -1 a kStanceSigned block such as "braking" reverses its whole
// offset, while a kStanceMirror block such as "turn_frw" reverses the first-axis part and keeps
// the other two.
LimbBlock const kFeet[] = {
    Foot("standing_animation0", kStanceMirror, &Product<pw::kStandingAnimation0, pw::kSway7>, kMagnitude),
    Foot("standing_animation1", kStanceMirror, &Product<pw::kStandingAnimation1, pw::kSway8>, kMagnitude),
    Foot("turn_frw", kStanceMirror, &Product<pw::kTurnFrw, pw::kDirectionSign>, kMagnitude),
    Foot("turn_bkw", kStanceMirror, &Product<pw::kTurnBkw, pw::kDirectionSign>, kMagnitude),
    Foot("water", kStanceSigned, &Product<pw::kWater>, kAbove),
    Foot("rail", kStanceSigned, &Product<pw::kRail>, kAbove),
    MakeLimbBlock("boarder", "staking", "foot_active", "foot_passive", kStanceSigned,
                  &Product<pw::kStakingSide, pw::kStaking>, kMagnitude, EOffsetWidth::kThree),
    Foot("braking", kStanceSigned, &Product<pw::kBraking, pw::kSteerSide, pw::kDirectionSign>, kMagnitude),
    Foot("sharp_turn", kStanceSigned, &Product<pw::kSharpTurn, pw::kTurnSlow>, kMagnitude),
    Foot("slide_turn", kStanceSigned, &Product<pw::kSlideTurn, pw::kTurnSlow>, kMagnitude),
    Foot("basic_flying", kStanceMirror, &Product<pw::kFlying>, kAbove),
    Foot("air_trick_in", kStanceMirror, &Product<pw::kAirTrickIn>, kAbove),
    Foot("air_trick_out", kStanceMirror, &Product<pw::kAirTrickOut>, kAbove),
    Foot("nose_press", kStanceMirror, &Product<pw::kNosePress>, kAbove),
    Foot("tail_press", kStanceMirror, &Product<pw::kTailPress>, kAbove),
    Foot("press_waggling", kStanceMirror, &Product<pw::kPress, pw::kSway5>, kMagnitude),
    Foot("no_trick", kStanceMirror, &Product<pw::kNoTrick, pw::kSway2>, kAbove),
    Foot("spin_frw", kStanceMirror, &Product<pw::kSpinFrw, pw::kDirectionSign>, kMagnitude),
    Foot("spin_bkw", kStanceMirror, &Product<pw::kSpinBkw, pw::kDirectionSign>, kMagnitude),
    Foot("spin_trick_frw", kStanceMirror, &Product<pw::kSpinTrickFrw, pw::kDirectionSign>, kMagnitude),
    Foot("spin_trick_bkw", kStanceMirror, &Product<pw::kSpinTrickBkw, pw::kDirectionSign>, kMagnitude),
    Foot("frontflip", kStanceMirror, &Product<pw::kFrontflip, pw::kFlying>, kAbove),
    Foot("backflip", kStanceMirror, &Product<pw::kBackflip, pw::kFlying>, kAbove),
    Foot("frontflip_trick", kStanceMirror, &Product<pw::kFrontflipTrick, pw::kFlying>, kAbove),
    Foot("backflip_trick", kStanceMirror, &Product<pw::kBackflipTrick, pw::kFlying>, kAbove),
    Foot("rodeo_left_frw", kStanceMirror, &Product<pw::kBoardRodeoLeftFrw>, kAbove),
    Foot("rodeo_left_bkw", kStanceMirror, &Product<pw::kBoardRodeoLeftBkw>, kAbove),
    Foot("rodeo_right_frw", kStanceMirror, &Product<pw::kBoardRodeoRightFrw>, kAbove),
    Foot("rodeo_right_bkw", kStanceMirror, &Product<pw::kBoardRodeoRightBkw>, kAbove),
    Foot("roll_left", kStanceMirror, &Product<pw::kRollLeft>, kAbove),
    Foot("roll_right", kStanceMirror, &Product<pw::kRollRight>, kAbove),
    Foot("flying_shake", kStanceMirror, &Product<pw::kFlying, pw::kSway1>, kMagnitude),
};

// The jump crouch ignores the stance: side 1 always takes the front key, side 0 the back one.
LimbBlock const kFeetJumping[] = {
    Foot("jumping", kStanceMirror, &Product<pw::kJumping, pw::kDirectionSign>, kMagnitude),
};

// The grab blocks pull toward the board from the running value, so the order matters.
LimbBlock const kHands[] = {
    Hand("basic_ground", kStanceMirror, &One, kAbove),
    Hand("standing_animation0", kStanceMirror, &Product<pw::kStandingAnimation0, pw::kSway7>, kMagnitude),
    Hand("standing_animation1", kStanceMirror, &Product<pw::kStandingAnimation1, pw::kSway8>, kMagnitude),
    Hand("turn_frw", kStanceMirror, &Product<pw::kTurnFrw, pw::kDirectionSign>, kMagnitude),
    Hand("turn_bkw", kStanceMirror, &Product<pw::kTurnBkw, pw::kDirectionSign>, kMagnitude),
    Hand("penalty_landing", kStanceMirror, &Product<pw::kPenaltyLanding>, kAbove),
    Hand("velocity_rate", kStanceMirror, &Product<pw::kVelocity, pw::kGrounded>, kAbove),
    Hand("braking", kStanceMirror, &Product<pw::kBraking, pw::kGrounded>, kMagnitude),
    Hand("velocity_tilt", kStanceMirror, &Product<pw::kVelocityTilt, pw::kGrounded>, kAbove),
    MakeLimbBlock("boarder", "staking", "hand_active", "hand_passive", kStanceMirror,
                  &Product<pw::kStakingSide, pw::kStaking, pw::kGrounded>, kMagnitude, EOffsetWidth::kThree),
    Hand("sharp_turn", kStanceMirror, &Product<pw::kSharpTurn, pw::kTurnSlow>, kMagnitude),
    Hand("slide_turn", kStanceMirror, &Product<pw::kSlideTurn, pw::kTurnSlow>, kMagnitude),
    Hand("speed_bonus", kStanceMirror, &Product<pw::kSpeedBonus>, kAbove),
    Hand("basic_flying", kStanceMirror, &Product<pw::kFlying>, kAbove),
    Hand("flying_shake", kStanceMirror, &Product<pw::kSway0, pw::kFlying>, kMagnitude),
    Hand("spin_frw", kStanceMirror, &Product<pw::kSpinFrw>, kMagnitude),
    Hand("spin_bkw", kStanceMirror, &Product<pw::kSpinBkw>, kMagnitude),
    Hand("waggling", kStanceMirror, &Product<pw::kSway7, pw::kWaggling>, kMagnitude),
    Hand("press_waggling", kStanceMirror, &Product<pw::kSway8, pw::kPress>, kMagnitude),
    Hand("jumping", kStanceMirror, &Product<pw::kJumping>, kAbove),
    Hand("frontflip", kStanceGrab, &Product<pw::kFrontflip>, kAbove),
    Hand("backflip", kStanceGrab, &Product<pw::kBackflip>, kAbove),
    Hand("air_trick_in", kStanceGrab, &Product<pw::kAirTrickIn, pw::kDirectionSign>, kMagnitude),
    Hand("air_trick_out", kStanceGrab, &Product<pw::kAirTrickOut, pw::kDirectionSign>, kMagnitude),
    Hand("nose_press", kStanceGrab, &Product<pw::kNosePress, pw::kDirectionSign>, kMagnitude),
    Hand("tail_press", kStanceGrab, &Product<pw::kTailPress, pw::kDirectionSign>, kMagnitude),
    Hand("no_trick", kStanceGrab, &Product<pw::kNoTrick, pw::kSway3>, kAbove),
    Hand("spin_trick_frw", kStanceGrab, &Product<pw::kSpinTrickFrw, pw::kDirectionSign>, kMagnitude),
    Hand("spin_trick_bkw", kStanceGrab, &Product<pw::kSpinTrickBkw, pw::kDirectionSign>, kMagnitude),
    Hand("frontflip_trick", kStanceGrab, &Product<pw::kFrontflipTrick>, kAbove),
    Hand("backflip_trick", kStanceGrab, &Product<pw::kBackflipTrick>, kAbove),
    Hand("rodeo_left_frw", kStanceGrab, &Product<pw::kBoardRodeoLeftFrw, pw::kDirectionSign>, kMagnitude),
    Hand("rodeo_left_bkw", kStanceGrab, &Product<pw::kBoardRodeoLeftBkw, pw::kDirectionSign>, kMagnitude),
    Hand("rodeo_right_frw", kStanceGrab, &Product<pw::kBoardRodeoRightFrw, pw::kDirectionSign>, kMagnitude),
    Hand("rodeo_right_bkw", kStanceGrab, &Product<pw::kBoardRodeoRightBkw, pw::kDirectionSign>, kMagnitude),
    Hand("roll_left", kStanceGrab, &Product<pw::kRollLeft>, kAbove),
    Hand("roll_right", kStanceGrab, &Product<pw::kRollRight>, kAbove),
    Hand("fire_weapon", kStanceMirror, &FireWeapon, kAbove),
};

}  // namespace

// Works in three steps whose order matters: the tables move the foot, the ground fit corrects its
// height, and the reach limit runs last. The limit therefore wins over the ground fit, since
// pulling a foot back toward `base` also changes its height.
math::Vec3<float> SolveBoarderFeet(PostureState const& p, PlayerMotion const& m, PlayerTerrain const& terrain,
                                   math::Vec3<float> base, LimbFrame const& frame, int side, float t) {
    // The two feet start 1.2 m apart, at -0.6 for side 1 and +0.6 for side 0; the offsets from the
    // tables are added to these points.
    V3 foot = base + frame.first * (side == 1 ? -0.6f : 0.6f);
    foot = RunLimbTable(kFeet, p, {.frame = frame, .side = side, .stance = t}, foot);
    // The stance is fixed for a whole table run, so the block that needs another one has its own
    // table and a second run on top of the first result. A stance of exactly 1 or 0 gives one key
    // its full weight and the other none.
    foot = RunLimbTable(kFeetJumping, p, {.frame = frame, .side = side, .stance = side == 1 ? 1.0f : 0.0f}, foot);

    // Sampled at the foot's final x and y, so it has to follow both table runs; an earlier sample
    // would belong to another spot of the slope.
    float const ground = GroundReferenceHeight(m, terrain, foot);
    // A foot below the ground is raised all the way. A foot above it is lowered only while the
    // rider is grounded, by at most 0.3 m: with the ground at 10, a foot at 10.2 lands on 10,
    // while one at 10.5 stops at 10.2. In the air a raised foot keeps its height.
    if (foot.z < ground)
        foot.z = ground;
    else if (foot.z > ground && IsGrounded(m))
        foot.z -= std::min(foot.z - ground, 0.3f);

    V3 const reach = foot - base;
    float const reach_sq = math::length_sq(reach);
    // Compares squares, 2.25 being 1.5 squared, so the root is taken only for a foot out of reach,
    // where the divisor cannot be zero. A reach of 2 m is scaled by 0.75 and keeps its direction.
    if (reach_sq > 2.25f)
        foot = base + reach * (1.5f / std::sqrt(reach_sq));
    return foot;
}

// The table builds the pose from `start`, then come the pole-plant pull, the lift above the ground
// and the arm limit. The limit is last and measured from the shoulder, so it bounds whatever the
// earlier steps did, the ground lift included.
math::Vec3<float> SolveBoarderHands(PostureState const& p, PlayerMotion const& m, PlayerTerrain const& terrain,
                                    PostureParams const& params, math::Vec3<float> shoulder,
                                    math::Vec3<float> start, LimbFrame const& frame, int side, float t,
                                    math::Line3<float> const& board) {
    // The board is passed as the segment that the kStanceGrab blocks aim at; the other rules in
    // this table ignore it. A grab draws in everything added before it, whereas "fire_weapon"
    // stands last and is added in full after the pulls.
    V3 hand = RunLimbTable(kHands, p, {.frame = frame, .side = side, .segment = board, .stance = t}, start);

    // A swing (event 128) pulls the hand of its side toward the swing's target point.
    float const plant = p.weights_[pw::kPolePlant].value_;
    // Exactly one hand qualifies: side 1 when pole_plant_right_ is 0, side 0 for any other value.
    bool const plant_side = params.pole_plant_right_ == 0 ? side == 1 : side == 0;
    // The step is 5 m times the weight, whatever the distance to the target: a weight of 0.2 moves
    // the hand 1 m. It can carry the hand past the point or out of reach, and the arm limit below
    // bounds the result.
    if (plant > 0.05f && plant_side)
        hand = hand + NormalizeOrDefault(params.pole_plant_point_ - hand, {}) * (plant * 5.0f);

    // Unlike the feet, a hand is only ever raised here, never lowered to the ground. One that lies
    // 2 m under the surface comes up by 1.45 m.
    hand = LiftPointAboveGround(m, hand, terrain, 1.45f);

    V3 const arm = hand - shoulder;
    float const arm_sq = math::length_sq(arm);
    // 1.8975063 is 1.3775 squared, so both constants have to change together. A longer arm is
    // shortened along its own direction: at 2.755 m the offset from the shoulder is halved.
    if (arm_sq > 1.8975063f)
        hand = shoulder + arm * (1.3775f / std::sqrt(arm_sq));
    return hand;
}

}  // namespace game
