/*
 * Compile-time slot numbers into the 85-element `weights_` array of PostureState, with no storage
 * or logic of their own. A writer and a reader meet through the same constant: the easing side
 * moves `value_` in that slot and the solvers pick it up from there. A changed number therefore
 * moves the weight to another slot for both sides, and two constants sharing a number would
 * overwrite each other's value. A valid index lies in 0..84, because kWeightCount is 85.
 */
#pragma once
// Names of the posture's smoothed weights (PostureState::weights_), by index. The posture update
// eases them; the pose solvers read their values.
//
//   float const lean = posture.weights_[posture_weight::kLeaning].value_;

namespace game::posture_weight {

inline constexpr int kDirectionSign = 0;
inline constexpr int kSwitch = 1;
inline constexpr int kSpeedBonus = 2;
inline constexpr int kPolePlant = 3;
inline constexpr int kTurnSlow = 4;
inline constexpr int kLeaning = 5;
inline constexpr int kTurnAmount = 6;
inline constexpr int kTurnFrw = 7;
inline constexpr int kTurnBkw = 8;
inline constexpr int kSpinSigned = 9;
inline constexpr int kSpin = 10;
inline constexpr int kSpinFrw = 11;
inline constexpr int kSpinBkw = 12;
inline constexpr int kJumping = 13;
inline constexpr int kSharpTurn = 14;
inline constexpr int kSlideTurn = 15;
inline constexpr int kAirSteer = 16;
inline constexpr int kSpinTrick = 17;
inline constexpr int kSpinTrickFrw = 18;
inline constexpr int kSpinTrickBkw = 19;
inline constexpr int kAirTrickIn = 20;
inline constexpr int kAirTrickOut = 21;
inline constexpr int kFrontflipTrick = 22;
inline constexpr int kBackflipTrick = 23;
inline constexpr int kNoTrick = 24;
inline constexpr int kRodeoLeftFrw = 25;
inline constexpr int kRodeoLeftBkw = 26;
inline constexpr int kRodeoRightFrw = 27;
inline constexpr int kRodeoRightBkw = 28;
inline constexpr int kBoardRodeoLeftFrw = 29;
inline constexpr int kBoardRodeoLeftBkw = 30;
inline constexpr int kBoardRodeoRightFrw = 31;
inline constexpr int kBoardRodeoRightBkw = 32;
inline constexpr int kRollLeft = 33;
inline constexpr int kRollRight = 34;
inline constexpr int kVelocity = 35;
inline constexpr int kPenaltyLanding = 36;
inline constexpr int kFlying = 37;
inline constexpr int kWaggling = 38;
inline constexpr int kPress = 39;
inline constexpr int kFrontflip = 40;
inline constexpr int kBackflip = 41;
inline constexpr int kStakingCurve = 42;
inline constexpr int kStaking = 43;
inline constexpr int kStakingPole = 44;
inline constexpr int kStakingActive = 45;
// This slot and the next are adjacent, so the pair can also be reached as kStandingAnimation0 + i
// with i of 0 or 1.
inline constexpr int kStandingAnimation0 = 46;
inline constexpr int kStandingAnimation1 = 47;
inline constexpr int kStanding = 48;
inline constexpr int kBraking = 49;
inline constexpr int kVelocityTilt = 50;
inline constexpr int kLowSpeed = 51;
inline constexpr int kCompression = 52;
inline constexpr int kSkidAngle = 53;
inline constexpr int kGrounded = 54;
inline constexpr int kWater = 55;
inline constexpr int kRail = 56;
inline constexpr int kStakingSide = 57;
inline constexpr int kHipPitch = 58;
inline constexpr int kHipRoll = 59;
inline constexpr int kTorsoPitch = 60;
inline constexpr int kTorsoRoll = 61;
inline constexpr int kTorsoYaw = 62;
// The numbering steps from 62 to 64 here. Closing the gap would shift the later constants and put
// them out of step with any place that uses a plain number.
inline constexpr int kHipYaw = 64;
inline constexpr int kHeadTilt = 65;
inline constexpr int kHeadBend = 66;
inline constexpr int kFireWeapon = 67;
inline constexpr int kSteerSideFast = 68;
inline constexpr int kNosePress = 69;
inline constexpr int kTailPress = 70;
inline constexpr int kNosePressFlying = 71;
inline constexpr int kTailPressFlying = 72;
inline constexpr int kHeadTurn = 73;
inline constexpr int kSteerSide = 74;
// The nine sway slots run without a gap from 75 to 83, so kSway0 + i is valid for i in 0..8; keep
// them contiguous if one is inserted.
inline constexpr int kSway0 = 75;
inline constexpr int kSway1 = 76;
inline constexpr int kSway2 = 77;
inline constexpr int kSway3 = 78;
inline constexpr int kSway4 = 79;
inline constexpr int kSway5 = 80;
inline constexpr int kSway6 = 81;
inline constexpr int kSway7 = 82;
// The highest named slot. The array has room up to index 84, so a constant of 85 or more needs a
// larger kWeightCount first.
inline constexpr int kSway8 = 83;

}  // namespace game::posture_weight
