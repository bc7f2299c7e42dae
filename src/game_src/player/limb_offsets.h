#pragma once
// What the limb solvers of both sports share: the limb frame, configuration offsets read once per
// key, the rules that add a pair of offsets scaled by posture weights, the tables of such blocks, the
// ground helpers and the bend point of a knee or an elbow.
//
//   static LimbBlock const kTable[] = {MakeLimbBlock("skier", "water", "foot_left", "foot_right",
//                                                    ELimbRule::kSide, &WaterWeight, ELimbGuard::kAbove)};
//   V3 foot = RunLimbTable(kTable, posture, {.frame = frame, .side = 1}, start);
//
// An offset (x, y, z, w) stands for x along the frame's first axis, y along the second, z along the
// third and w along the side-mirrored axis S: the second axis for side 1, its negation for side 0.
// Offsets are tuning data of the configuration; each key is read the first time a block using it
// applies and kept for the rest of the process (a later reload does not reach the solvers; a failed
// read leaves by exception and is tried again on the next use).
//
// Worker thread, inside the player step; the one-time reads are thread-safe.

#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>

#include "math_src/vec.h"

namespace game {

struct PlayerMotion;
struct PlayerTerrain;
struct PostureState;

// Three unit axes built by a hip solver; not normalised here.
struct LimbFrame {
    math::Vec3<float> first;
    math::Vec3<float> second;
    math::Vec3<float> third;
};

// The second axis for side 1, its negation for side 0.
math::Vec3<float> SideAxis(LimbFrame const& frame, int side);

// How a key is read: four floats (every skier key, the boarder grab keys) or three (w stays 0).
enum class EOffsetWidth : std::uint8_t { kFour, kThree };

// The configuration value "<sport>.<state>.<limb>", read on first use and cached for the process.
class CachedOffset {
public:
    constexpr CachedOffset(std::string_view sport, std::string_view state, std::string_view limb,
                           EOffsetWidth width = EOffsetWidth::kFour)
        : sport_(sport), state_(state), limb_(limb), width_(width) {}
    CachedOffset(CachedOffset const&) = delete;
    CachedOffset& operator=(CachedOffset const&) = delete;

    // The key's value; (0, 0, 0, 0) when the configuration lacks it.
    math::Vec4<float> Get() const;

private:
    std::string_view sport_;
    std::string_view state_;
    std::string_view limb_;
    EOffsetWidth width_;
    mutable std::once_flag once_;
    mutable math::Vec4<float> value_;
};

// --- The rules. Each returns the running value with the pair (a, b) applied with the weight w.

// Side 1 takes a, side 0 takes b: value + w offset. The weight is signed and not clamped.
math::Vec3<float> ApplySideOffset(LimbFrame const& frame, int side, math::Vec4<float> a, math::Vec4<float> b,
                                  math::Vec3<float> value, float w);
// A positive weight (clamped to 1) gives side 1 key a and side 0 key b; a negative one swaps them.
math::Vec3<float> ApplyTurnSideOffset(LimbFrame const& frame, int side, math::Vec4<float> a, math::Vec4<float> b,
                                      math::Vec3<float> value, float w);
// As the turn-side rule, but a key whose w exceeds 0.05 in magnitude (a for side 1, b for side 0)
// pulls the value to the point of the grab segment at (w_key w 0.5 + 0.5); a key that does not grab
// puts its z along S instead of the third axis.
math::Vec3<float> ApplyTurnSideGrabOffset(LimbFrame const& frame, math::Line3<float> grab, int side,
                                          math::Vec4<float> a, math::Vec4<float> b, math::Vec3<float> value,
                                          float w);
// Blends a (stance t) and b (1 - t). With `mirror` a negative weight flips only the first-axis
// component; without it the whole offset.
math::Vec3<float> ApplyStanceOffsetPair(LimbFrame const& frame, math::Vec4<float> a, math::Vec4<float> b, bool mirror,
                                        math::Vec3<float> value, float w, float t);
// The stance blend where a key with |w_key| > 0.05 pulls toward a point of the board segment, by
// |w| (not clamped).
math::Vec3<float> ApplyStanceGrabOffsetPair(LimbFrame const& frame, math::Line3<float> board, math::Vec4<float> a,
                                            math::Vec4<float> b, math::Vec3<float> value, float w, float t);

// --- Tables.

enum class ELimbRule : std::uint8_t { kSide, kTurnSide, kTurnSideGrab, kStanceMirror, kStanceSigned, kStanceGrab };
// kAbove: applied when w > 0.05; kMagnitude: when |w| > 0.05.
enum class ELimbGuard : std::uint8_t { kAbove, kMagnitude };

// The block's weight, from the posture's smoothed weights (and the side, for one-sided poses).
using limb_weight_fn = float (*)(PostureState const& posture, int side);

struct LimbBlock {
    CachedOffset a;
    CachedOffset b;
    ELimbRule rule;
    limb_weight_fn weight;
    ELimbGuard guard;
    limb_weight_fn guard_value = nullptr;  // when set, the guard tests this instead of the weight
};

// The block of the keys "<sport>.<state>.<limb_a>" and "<sport>.<state>.<limb_b>".
constexpr LimbBlock MakeLimbBlock(std::string_view sport, std::string_view state, std::string_view limb_a,
                                  std::string_view limb_b, ELimbRule rule, limb_weight_fn weight, ELimbGuard guard,
                                  EOffsetWidth width = EOffsetWidth::kFour, limb_weight_fn guard_value = nullptr) {
    return LimbBlock{{sport, state, limb_a, width}, {sport, state, limb_b, width}, rule, weight, guard, guard_value};
}

// One call of a limb solver: the frame, the side, the grab or board segment, the boarder's stance.
struct LimbCall {
    LimbFrame frame;
    int side = 1;
    math::Line3<float> segment;
    float stance = 1.0f;
};

// Every block whose guard passes replaces the running value by its rule's result, in table order.
math::Vec3<float> RunLimbTable(std::span<LimbBlock const> table, PostureState const& posture, LimbCall const& call,
                               math::Vec3<float> value);

// The current value of smoothed weight k.
float WeightValue(PostureState const& posture, int k);

// --- Ground and bends.

// The contact's height while grounded on water, an object top or a rail; else the terrain under p.
float GroundReferenceHeight(PlayerMotion const& motion, PlayerTerrain const& terrain, math::Vec3<float> p);
// Raises p by at most `max_lift` when it lies more than 0.05 below the ground reference height.
math::Vec3<float> LiftPointAboveGround(PlayerMotion const& motion, math::Vec3<float> p, PlayerTerrain const& terrain,
                                       float max_lift);
// The knee or elbow of a limb of the given length from root to end, bent along `bend` (its length
// scales the bend); the midpoint when the limb is stretched to its length or beyond.
math::Vec3<float> PlaceLimbBend(math::Vec3<float> root, math::Vec3<float> end, math::Vec3<float> bend, float length);

}  // namespace game
