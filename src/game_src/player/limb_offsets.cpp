/*
 * Turns tables of keyed offsets into the position of a hand or foot. RunLimbTable walks a table in
 * order, asks each block for its weight, and when the guard passes reads the block's two cached
 * keys and hands them with the running value to the function of its rule. The plain rules add an
 * offset along the frame's axes, while the grab rules pull the running value toward a point of a
 * segment, so with them the table order affects the result. The remaining functions fit a point to
 * the ground and place a joint between two limb ends.
 */
#include "game_src/player/limb_offsets.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game_src/player/player_motion.h"
#include "game_src/player/player_step.h"
#include "game_src/player/posture_state.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;
using V4 = math::Vec4<float>;

// The key's part along the frame, w along S.
V3 Offset(LimbFrame const& f, V3 s, V4 k) {
    return f.first * k.x + f.second * k.y + f.third * k.z + s * k.w;
}

// A grab key pulls toward its point of the segment; any other key moves by x, y and z along S.
V3 GrabVector(LimbFrame const& f, V3 s, math::Line3<float> const& g, V4 k, bool grabs, V3 value, float w) {
    // Subtracting `value` makes this a displacement, so the caller's weight blends from the
    // running value to the point and reaches it at 1. The weight also slides the point: a key w of
    // 1 aims at 0.75 of the segment for w = 0.5 and at its end for w = 1.
    if (grabs)
        return g.start + (g.end - g.start) * (k.w * w * 0.5f + 0.5f) - value;
    return f.first * k.x + f.second * k.y + s * k.z;
}

bool Passes(ELimbGuard guard, float w) {
    return guard == ELimbGuard::kAbove ? w > 0.05f : std::fabs(w) > 0.05f;
}

}  // namespace

V3 SideAxis(LimbFrame const& frame, int side) {
    return side ? frame.second : frame.second * -1.0f;
}

math::Vec4<float> CachedOffset::Get() const {
    std::call_once(once_, [this] {
        std::string key;
        key.reserve(sport_.size() + state_.size() + limb_.size() + 2);
        key.append(sport_).append(".").append(state_).append(".").append(limb_);
        if (width_ == EOffsetWidth::kFour) {
            value_ = misc::live_file::get_vec4(key, {});
        } else {
            // Leaving w at zero keeps a three-float key below the 0.05 test of the grab rules, so
            // it acts as a plain offset.
            V3 const v = misc::live_file::get_vec3(key, {});
            value_ = {v.x, v.y, v.z, 0.0f};
        }
    });
    return value_;
}

V3 ApplySideOffset(LimbFrame const& frame, int side, V4 a, V4 b, V3 value, float w) {
    return value + Offset(frame, SideAxis(frame, side), side ? a : b) * w;
}

V3 ApplyTurnSideOffset(LimbFrame const& frame, int side, V4 a, V4 b, V3 value, float w) {
    // At most one of the two shares is above zero. For w = -0.4, pos is 0 and neg is 0.4, so side
    // 1 takes key b at 0.4 and side 0 takes key a at 0.4.
    float const pos = std::clamp(w, 0.0f, 1.0f);
    float const neg = std::clamp(-w, 0.0f, 1.0f);
    float const wa = side ? pos : neg;
    float const wb = side ? neg : pos;
    V3 const s = SideAxis(frame, side);
    return value + Offset(frame, s, a) * wa + Offset(frame, s, b) * wb;
}

V3 ApplyTurnSideGrabOffset(LimbFrame const& frame, math::Line3<float> grab, int side, V4 a, V4 b, V3 value, float w) {
    float const pos = std::clamp(w, 0.0f, 1.0f);
    float const neg = std::clamp(-w, 0.0f, 1.0f);
    float const wa = side ? pos : neg;
    float const wb = side ? neg : pos;
    V3 const s = SideAxis(frame, side);
    // Only the key a side takes at a positive weight can grab. At a negative weight the side gets
    // the other key, which is applied as a plain offset even if its w is set.
    bool const a_grabs = side == 1 && std::fabs(a.w) > 0.05f;
    bool const b_grabs = side == 0 && std::fabs(b.w) > 0.05f;
    return value + GrabVector(frame, s, grab, a, a_grabs, value, w) * wa +
           GrabVector(frame, s, grab, b, b_grabs, value, w) * wb;
}

V3 ApplyStanceOffsetPair(LimbFrame const& frame, V4 a, V4 b, bool mirror, V3 value, float w, float t) {
    float const s = mirror ? std::fabs(w) : w;
    auto const v = [&](V4 k) { return frame.first * (w * k.x) + frame.second * (s * k.y) + frame.third * (s * k.z); };
    return value + v(a) * t + v(b) * (1.0f - t);
}

V3 ApplyStanceGrabOffsetPair(LimbFrame const& frame, math::Line3<float> board, V4 a, V4 b, V3 value, float w, float t) {
    float const pull = std::fabs(w);
    auto const v = [&](V4 k) {
        // The sign of w picks the point and its magnitude sets the pull. A key w of 0.8 aims at
        // 0.9 of the board for w = 1 and at 0.1 for w = -1, both at full pull. Both keys measure
        // from the same incoming `value`, so the stance blend mixes two displacements.
        if (std::fabs(k.w) > 0.05f)
            return (board.start + (board.end - board.start) * (k.w * w * 0.5f + 0.5f) - value) * pull;
        return (frame.first * k.x + frame.second * k.y + frame.third * k.z) * pull;
    };
    return value + v(a) * t + v(b) * (1.0f - t);
}

float WeightValue(PostureState const& posture, int k) {
    return posture.weights_[k].value_;
}

V3 RunLimbTable(std::span<LimbBlock const> table, PostureState const& posture, LimbCall const& call, V3 value) {
    for (LimbBlock const& block : table) {
        float const w = block.weight(posture, call.side);
        float const tested = block.guard_value ? block.guard_value(posture, call.side) : w;
        // Testing before Get means the keys of a block that has not yet applied are not read from
        // the configuration.
        if (!Passes(block.guard, tested))
            continue;
        V4 const a = block.a.Get();
        V4 const b = block.b.Get();
        switch (block.rule) {
        case ELimbRule::kSide: value = ApplySideOffset(call.frame, call.side, a, b, value, w); break;
        case ELimbRule::kTurnSide: value = ApplyTurnSideOffset(call.frame, call.side, a, b, value, w); break;
        case ELimbRule::kTurnSideGrab:
            value = ApplyTurnSideGrabOffset(call.frame, call.segment, call.side, a, b, value, w);
            break;
        case ELimbRule::kStanceMirror:
            value = ApplyStanceOffsetPair(call.frame, a, b, true, value, w, call.stance);
            break;
        case ELimbRule::kStanceSigned:
            value = ApplyStanceOffsetPair(call.frame, a, b, false, value, w, call.stance);
            break;
        case ELimbRule::kStanceGrab:
            value = ApplyStanceGrabOffsetPair(call.frame, call.segment, a, b, value, w, call.stance);
            break;
        }
    }
    return value;
}

float GroundReferenceHeight(PlayerMotion const& motion, PlayerTerrain const& terrain, V3 p) {
    int const kind = motion.surface_.kind;
    bool const on_contact = kind == kSurfaceWater || kind == kSurfaceObjectTop || kind == kSurfaceRail;
    // The contact's own height counts here because the terrain lies elsewhere than an object top
    // or a rail; fitting a limb to the terrain height would miss the surface being ridden.
    if (IsGrounded(motion) && on_contact)
        return motion.surface_.height;
    return terrain.Height({p.x, p.y});
}

V3 LiftPointAboveGround(PlayerMotion const& motion, V3 p, PlayerTerrain const& terrain, float max_lift) {
    float const d = GroundReferenceHeight(motion, terrain, p) - p.z;
    // Depths up to 0.05 are left alone. With a max_lift of 1.45, a point 0.5 below rises to the
    // surface and one 2 below rises by 1.45.
    if (d > 0.05f)
        p.z += std::min(d, max_lift);
    return p;
}

V3 PlaceLimbBend(V3 root, V3 end, V3 bend, float length) {
    V3 const mid = (root + end) * 0.5f;
    float const q = math::length_sq(end - root);
    float const ll = length * length;
    // A length of zero also ends here, which keeps the division by `2.0f * length` below from
    // seeing zero.
    if (!(ll > q))
        return mid;
    float const h = length * 0.5f;
    // For length 1 and ends 0.8 apart, h is 0.5 and k is sqrt(0.38 - 0.25), about 0.36. The max
    // keeps the root real: length 4 with both ends together gives 2 - 4 = -2, which becomes 0, and
    // the joint stays at the midpoint.
    float const k = std::sqrt(std::max(0.0f, (ll - q + 2.0f * h * h * std::sqrt(q)) / (2.0f * length) - h * h));
    return mid + bend * k;
}

}  // namespace game
