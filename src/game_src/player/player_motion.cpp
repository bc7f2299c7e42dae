/*
 * Turns the rider's motion record and the control record into the values that riding needs:
 * effective limits, directions that follow the surface, the kind of turn, air rotation inputs and
 * gestures. Nothing is kept between calls; a few functions change the record or bonus passed in
 * and the others return a value. Contact with the ground splits the controls: the turn kinds and
 * their hold times give way to braking on the ground, while spins, flips, rolls and grabs need the
 * rider in the air. GetTurnKind picks the turn and TurnHoldTime then reads the matching timer, so
 * both should get the same record, controls and time.
 */
#include "game_src/player/player_motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game_src/scene/ground_materials.h"

namespace game {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

using enum EControl;

bool Either(control_record_t const& c, EControl a, EControl b) {
    return IsActive(c[a]) || IsActive(c[b]);
}

// The signed value of a split axis: the positive slot when positive, else minus the negative one.
float Axis(control_record_t const& c, EControl positive, EControl negative) {
    // With both slots held the positive one wins instead of the two cancelling: 1 and 1 give 1,
    // not 0.
    return c[positive].value > 0.0f ? c[positive].value : -c[negative].value;
}

bool NearZero(math::Vec3<float> v) {
    return math::length_sq(v) <= math::zero_length_sq;
}

}  // namespace

float EffectiveLimit(BonusGroup const& g) {
    // The inner max keeps the upper bound from dropping below 0, since std::clamp is undefined
    // when its bounds are reversed. With base 30, max_bonus 10 and bonus 15 the result is 40.
    return std::clamp(g.base + g.bonus, 0.0f, std::max(0.0f, g.base + g.max_bonus));
}

void DecayBonus(BonusGroup& g, float dt) {
    // A bonus group of max_bonus 10 and decay_seconds 10 loses 0.5 in a step of 0.5 s. Without a
    // positive decay time the step is the whole max_bonus, which also avoids dividing by zero.
    float const step = g.decay_seconds > 0.0f ? g.max_bonus / g.decay_seconds * dt : g.max_bonus;
    g.bonus = std::clamp(g.bonus - step, 0.0f, std::max(0.0f, g.max_bonus));
}

void RaiseBonus(BonusGroup& g, float amount) {
    g.bonus = std::clamp(g.bonus + amount, 0.0f, std::max(0.0f, g.max_bonus));
}

std::uint8_t GroundMaterial(SurfaceContact const& s) {
    if (s.kind != kSurfaceTerrain)
        return 255;
    // Read by index because std::uint8_t occurs twice in the variant, so std::get by type would
    // not compile. The index must match the one TerrainContact fills.
    return std::get<4>(s.source);
}

SurfaceContact TerrainContact(float height, math::Vec3<float> normal, std::uint8_t material) {
    return {.height = height,
            .normal = normal,
            .kind = kSurfaceTerrain,
            .source = SurfaceContact::source_t{std::in_place_index<4>, material}};
}

float SpeedFraction(PlayerMotion const& m) {
    float const limit = EffectiveLimit(m.top_speed_);
    // Written as a negated comparison so that a NaN limit also lands here. With no usable limit, a
    // moving rider counts as being at full speed.
    if (!(limit > 0.0f))
        return m.speed_ > 0.0f ? 1.0f : 0.0f;
    return std::clamp(m.speed_ / limit, 0.0f, 1.0f);
}

math::Vec3<float> Velocity(PlayerMotion const& m) {
    return m.velocity_dir_ * m.speed_;
}

// Splits v into the unit direction and the speed that Velocity multiplies back together. A
// near-zero v has no dependable direction, so the direction falls back to +y and stays unit, while
// the tiny speed is still stored.
void SetVelocity(PlayerMotion& m, math::Vec3<float> v) {
    float const len_sq = math::length_sq(v);
    if (len_sq <= math::zero_length_sq) {
        m.velocity_dir_ = {0.0f, 1.0f, 0.0f};
        m.speed_ = std::sqrt(len_sq);
        return;
    }
    m.speed_ = std::sqrt(len_sq);
    m.velocity_dir_ = v / m.speed_;
}

math::Vec3<float> FacingDirection(PlayerMotion const& m) {
    return m.riding_switch_ ? -m.heading_ : m.heading_;
}

// Takes the direction the rider should face and stores the nose direction, negated while riding
// switch, so FacingDirection gives v back. The length must be that of v itself: within about
// 0.0001 of 1 the vector is stored as it is, otherwise it is normalized here and the stored length
// becomes 1.
void SetPlayerForward(PlayerMotion& m, math::Vec3<float> v, float length) {
    math::Vec3<float> const stored = m.riding_switch_ ? -v : v;
    m.heading_ = stored;
    m.heading_length_ = length;
    float const len_sq = length * length;
    if (len_sq > 0.9998f && len_sq < 1.0002f)
        return;
    m.heading_ = NormalizeOrDefault(stored);
    m.heading_length_ = 1.0f;
}

math::Vec3<float> GetPlayerFeetPoint(PlayerMotion const& m) {
    // This point follows the body's tilt, whereas IsGrounded measures 0.9 m straight down. The two
    // agree when up_ is vertical and of unit length: a reference height of 270 puts the feet at
    // 269.1.
    return m.position_ - m.up_ * (0.9f * m.up_length_);
}

math::Vec3<float> NormalizeOrDefault(math::Vec3<float> v, math::Vec3<float> fallback) {
    float const len_sq = math::length_sq(v);
    return len_sq <= math::zero_length_sq ? fallback : v / std::sqrt(len_sq);
}

// Lifts a horizontal heading onto the slope without changing its compass direction. A zero heading
// yields the zero vector here, not the usual +y default, so callers must be ready for a result
// that is not unit.
math::Vec3<float> ProjectHeadingOntoSurface(math::Vec3<float> n, math::Vec2<float> heading) {
    if (n.x * n.x + n.y * n.y <= math::zero_length_sq || math::length_sq(n) <= math::zero_length_sq) {
        math::Vec2<float> const h = heading;
        float const len = math::length(h);
        return len > 0.0f ? math::Vec3<float>{h.x / len, h.y / len, 0.0f} : math::Vec3<float>{};
    }
    // On a nearly vertical face the division by n.z below would blow up, so the heading stays
    // horizontal.
    if (std::fabs(n.z) <= math::zero_length_sq)
        return NormalizeOrDefault({heading.x, heading.y, 0.0f}, math::Vec3<float>{});
    // The point of the plane whose horizontal part is the heading: z from n . (hx, hy, z) = 0.
    math::Vec3<float> const t{heading.x, heading.y, -(n.x * heading.x + n.y * heading.y) / n.z};
    return NormalizeOrDefault(t, math::Vec3<float>{});
}

math::Vec3<float> ProjectDirectionOntoSurface(math::Vec3<float> n, math::Vec3<float> d) {
    if (n.x * n.x + n.y * n.y <= math::zero_length_sq || math::length_sq(n) <= math::zero_length_sq)
        return NormalizeOrDefault(d);
    // The double cross product equals d times |n| squared minus n times (n . d), the part of d
    // within the plane. A normal that is not unit only scales it, and the normalization below
    // removes that scale.
    math::Vec3<float> const p = math::cross(math::cross(n, d), n);
    if (math::length_sq(p) <= math::zero_length_sq)
        return NormalizeOrDefault(d);
    return NormalizeOrDefault(p);
}

// Returns the correction to add to v, not the corrected velocity. For n = (0, 0.6, 0.8) and v =
// (0, 0, -10) the tangent t is (0, 0.8, -0.6) and v . t is 6, so the correction is (0, 4.8, 6.4)
// and the sum (0, 4.8, -3.6) runs along the slope. On a level surface it cancels the vertical
// part; on a slope, a correction that would point downward is dropped.
math::Vec3<float> RemoveNormalComponent(math::Vec3<float> n, math::Vec3<float> v) {
    if (NearZero(v))
        return {};
    if (n.x * n.x + n.y * n.y <= math::zero_length_sq)
        return {0.0f, 0.0f, -v.z};
    math::Vec3<float> const t = ProjectDirectionOntoSurface(n, v);
    math::Vec3<float> const c = t * math::dot(v, t) - v;
    if (c.z >= 0.0f && !NearZero(c))
        return c;
    return {};
}

math::Vec3<float> LimitHorizontalSpeed(math::Vec3<float> v, float cap, float t, float k) {
    if (math::length_sq(v) < 1.0000001e-6f)
        return v;
    // Measured before the cap so that drag depends on the original speed. With v = (30, 0, 0), cap
    // 20, t 0.01 and k 0.5, the cut is 1.5 and the result is 18.5 m/s.
    float const horizontal_before = std::sqrt(v.x * v.x + v.y * v.y);
    float const len = math::length(v);
    if (len > cap)
        v *= cap / len;
    math::Vec3<float> const hv{v.x, v.y, 0.0f};
    float const hl_sq = math::length_sq(hv);
    if (hl_sq <= math::zero_length_sq)
        return v;
    float const hl = std::sqrt(hl_sq);
    float const cut = std::min(horizontal_before, 10.0f * t * k * horizontal_before);
    math::Vec3<float> const shrunk = hv * (std::max(hl - cut, 0.0f) / hl);
    return {shrunk.x, shrunk.y, v.z};
}

float AngleBetween(math::Vec3<float> a, math::Vec3<float> b) {
    float const la = math::length(a);
    float const lb = math::length(b);
    // A zero-length input gives cosine 0, hence 90 degrees. The clamp below means that even
    // parallel vectors report about 2.6 degrees, so do not compare the result with zero.
    float const d = la > 0.0f && lb > 0.0f ? math::dot(a, b) / (la * lb) : 0.0f;
    return std::acos(std::clamp(d, -0.999f, 0.999f));
}

float GetSlopePitch(PlayerMotion const& m, math::Vec3<float> direction) {
    if (!IsGrounded(m))
        return 0.0f;
    math::Vec3<float> const t = ProjectDirectionOntoSurface(m.surface_.normal, direction);
    // A unit tangent with z = -0.6 has an arccosine of about 2.21, and taking off pi/2 leaves 0.64
    // rad, about 37 degrees downhill.
    return std::clamp(std::acos(std::clamp(t.z, -1.0f, 1.0f)) - kPi / 2.0f, -kPi / 2.0f, kPi / 2.0f);
}

bool IsOnHardIce(PlayerMotion const& m) {
    return IsGrounded(m) && m.surface_.kind == kSurfaceTerrain &&
           GroundMaterial(m.surface_) == ns_ground::kHardIce;
}

math::Vec3<float> RotateAboutAxis(math::Vec3<float> v, math::Vec3<float> k, float angle) {
    // Rodrigues' formula: the same rotation as the quaternion sandwich, without building it.
    float const c = std::cos(angle);
    float const s = std::sin(angle);
    return v * c + math::cross(k, v) * s + k * (math::dot(k, v) * (1.0f - c));
}

math::Vec3<float> SlerpDirection(math::Vec3<float> a, math::Vec3<float> b, float t) {
    math::Vec3<float> const x = math::cross(a, b);
    // Covers parallel vectors, opposite ones, which have no single great circle between them, and
    // zero-length ones, which would divide by zero below.
    if (x.x == 0.0f && x.y == 0.0f && x.z == 0.0f)
        return a;
    math::Vec3<float> const ua = a / math::length(a);
    math::Vec3<float> const ub = b / math::length(b);
    float const phi = std::acos(std::clamp(math::dot(ua, ub), -1.0f, 1.0f));
    float const s = std::clamp(std::sin(phi), -1.0f, 1.0f);
    // Rounding can bring the cosine to exactly 1 although the cross product was not zero; dividing
    // by this sine would then fail.
    if (s == 0.0f)
        return ub;
    return (ua * std::sin((1.0f - t) * phi) + ub * std::sin(t * phi)) / s;
}

// --- Controls

float HoldTime(control_slot_t const& s, float t) {
    float const pressed = s.activation_time.value_or(0.0f);
    float const released = s.release_time.value_or(0.0f);
    // A slot counts as held while its latest press is newer than its latest release: pressed at 5,
    // released at 3, asked at 7 gives 2 s. Missing times read as 0, so a slot without a press
    // gives 0.
    return pressed > released ? t - pressed : 0.0f;
}

bool IsBrakingOnGround(control_record_t const& c, float z, float h) {
    return IsGrounded(z, h) && IsActive(c[Brake]);
}

bool IsSteering(control_record_t const& c) {
    return Either(c, SteerRight, SteerLeft);
}

float SteerInput(control_record_t const& c) {
    return Axis(c, SteerRight, SteerLeft);
}

float SteerHoldTime(control_record_t const& c, float z, float h, float t) {
    if (IsBrakingOnGround(c, z, h) || !IsSteering(c))
        return 0.0f;
    // With both sides held, the longer hold counts, since a released side contributes 0.
    return std::max(HoldTime(c[SteerRight], t), HoldTime(c[SteerLeft], t));
}

bool IsSteerRightHeld(control_record_t const& c, float z, float h) {
    return IsActive(c[SteerRight]) && !IsBrakingOnGround(c, z, h);
}

bool IsSteerLeftHeld(control_record_t const& c, float z, float h) {
    return IsActive(c[SteerLeft]) && !IsBrakingOnGround(c, z, h);
}

bool IsSlideTurnHeld(control_record_t const& c, float z, float h) {
    return IsSteering(c) && !IsBrakingOnGround(c, z, h) && IsActive(c[SlideTurn]);
}

float SlideTurnHoldTime(control_record_t const& c, float z, float h, float t) {
    return IsSlideTurnHeld(c, z, h) ? HoldTime(c[SlideTurn], t) : 0.0f;
}

// A sharp turn is a short tap: a press still held after 0.3 s stops qualifying, and GetTurnKind
// then falls through to a slide or standard turn. An active slot whose press is not newer than its
// release still qualifies.
bool IsSharpTurnTapAllowed(control_record_t const& c, float z, float h, float t) {
    control_slot_t const& s = c[SharpTurn];
    if (!IsSteering(c) || IsBrakingOnGround(c, z, h) || !IsActive(s))
        return false;
    float const pressed = s.activation_time.value_or(0.0f);
    return t - pressed < 0.3f || !(pressed > s.release_time.value_or(0.0f));
}

float SharpTurnHoldTime(control_record_t const& c, float z, float h, float t) {
    // HoldTime is nonzero just for a press newer than its release, and such a press passes the
    // test for 0.3 s, so this result stays below 0.3.
    return IsSharpTurnTapAllowed(c, z, h, t) ? HoldTime(c[SharpTurn], t) : 0.0f;
}

float SpinHoldTime(control_record_t const& c, float z, float h, float t) {
    if (IsGrounded(z, h) || !Either(c, SpinRight, SpinLeft))
        return 0.0f;
    return std::max(HoldTime(c[SpinRight], t), HoldTime(c[SpinLeft], t));
}

float SpinInput(control_record_t const& c, float z, float h) {
    return !IsGrounded(z, h) && Either(c, SpinRight, SpinLeft) ? Axis(c, SpinRight, SpinLeft) : 0.0f;
}

float FlipInput(control_record_t const& c, PlayerMotion const& m) {
    if (IsGrounded(m) || !Either(c, Frontflip, Backflip))
        return 0.0f;
    float const v = Axis(c, Frontflip, Backflip);
    // The sign flips because a rider in switch faces against the nose. SpinInput needs no such
    // change, as turning about the vertical does not depend on the facing.
    return m.riding_switch_ ? -v : v;
}

float RollInput(control_record_t const& c, PlayerMotion const& m) {
    if (IsGrounded(m) || !Either(c, RollLeft, RollRight))
        return 0.0f;
    // Left is the negative side and wins when both are held, the reverse of the priority in Axis.
    float const v = c[RollLeft].value > 0.0f ? -c[RollLeft].value : c[RollRight].value;
    return m.riding_switch_ ? -v : v;
}

float RollHoldTime(control_record_t const& c, float z, float h, float t) {
    if (IsGrounded(z, h) || !Either(c, RollLeft, RollRight))
        return 0.0f;
    return std::max(HoldTime(c[RollLeft], t), HoldTime(c[RollRight], t));
}

bool IsCombinedRotation(control_record_t const& c, float z, float h) {
    return !IsGrounded(z, h) && Either(c, RollLeft, RollRight) && Either(c, SpinRight, SpinLeft);
}

bool IsSpinGrab(control_record_t const& c, float z, float h) {
    // A roll held together with the spin makes it a combined rotation, which takes precedence over
    // the spin grab.
    return !IsGrounded(z, h) && Either(c, SpinRight, SpinLeft) && !IsCombinedRotation(c, z, h) &&
           IsActive(c[SpinGrab]);
}

bool IsSpinPress(control_record_t const& c, float z, float h) {
    return !IsGrounded(z, h) && Either(c, SpinRight, SpinLeft) && Either(c, SpinPressNose, SpinPressTail);
}

bool IsFlipGrab(control_record_t const& c, float z, float h) {
    return !IsGrounded(z, h) && Either(c, Frontflip, Backflip) && Either(c, FrontflipGrab, BackflipGrab);
}

bool IsPlainGrab(control_record_t const& c, float z, float h) {
    if (IsGrounded(z, h))
        return false;
    // One active rotation control is enough to rule out a plain grab, whether or not a grab for
    // that rotation is held.
    for (EControl s : {SpinRight, SpinLeft, Frontflip, Backflip, RollLeft, RollRight})
        if (IsActive(c[s]))
            return false;
    return !IsCombinedRotation(c, z, h) && Either(c, GrabIn, GrabOut);
}

ETurnKind GetTurnKind(PlayerMotion const& m, control_record_t const& c, float t) {
    float const z = m.position_.z;
    float const h = m.surface_.height;
    float const angle = AngleBetween(m.velocity_dir_, FacingDirection(m)) * (180.0f / kPi);
    // Checked first, so it overrides the held controls. It compares travel with the facing, not
    // the nose, so riding switch straight ahead is no over turn. With an effective limit of 30 m/s
    // it needs more than 3 m/s.
    if (SpeedFraction(m) > 0.1f && angle > 60.0f)
        return kOverTurn;
    if (IsSharpTurnTapAllowed(c, z, h, t))
        return kSharpTurn;
    if (IsBrakingOnGround(c, z, h) || !IsSteering(c))
        return kStandardTurn;
    return IsActive(c[SlideTurn]) ? kSlideTurn : kStandardTurn;
}

float TurnHoldTime(ETurnKind kind, PlayerMotion const& m, control_record_t const& c, float t) {
    float const z = m.position_.z;
    float const h = m.surface_.height;
    switch (kind) {
    case kSlideTurn:
        return SlideTurnHoldTime(c, z, h, t);
    case kSharpTurn:
        return SharpTurnHoldTime(c, z, h, t);
    // Over turns and standard turns share the plain steering timer, which reads 0 while braking on
    // the ground.
    default:
        return SteerHoldTime(c, z, h, t);
    }
}

// Detects a quick tap on one steering side followed by a press on the other, in either order. It
// stays true for 0.1 s after the second press, so successive calls can report the same gesture.
bool IsSkatePushGesture(PlayerMotion const& m, control_record_t const& c, float t) {
    if ((IsGrounded(m) && m.surface_.kind == kSurfaceRail) || !(SpeedFraction(m) < 0.7f))
        return false;
    auto const tapped_then = [&](control_slot_t const& first, control_slot_t const& second) {
        float const p0 = first.activation_time.value_or(0.0f);
        float const r0 = first.release_time.value_or(0.0f);
        float const p1 = second.activation_time.value_or(0.0f);
        // Right pressed at 1.0 and released at 1.4, then left pressed at 1.6, passes at t = 1.65:
        // the tap lasts 0.4 s, the gap 0.2 s and the second press is 0.05 s old. Requiring
        // positive times rejects slots with no recorded press or release.
        return p0 > 0.0f && r0 > 0.0f && r0 > p0 && r0 - p0 < 1.0f && p1 > r0 && p1 - r0 < 0.3f && t - p1 < 0.1f;
    };
    return tapped_then(c[SteerRight], c[SteerLeft]) || tapped_then(c[SteerLeft], c[SteerRight]);
}

float SkatePushProgress(std::optional<float> push_age) {
    // A missing age becomes 99, far beyond pi after scaling, so it gives 0 like a finished push.
    float const a = 9.0f * push_age.value_or(99.0f);
    if (a > kPi)
        return 0.0f;
    // The curve peaks at about 0.175 s. The floor keeps a push that has just begun, where the sine
    // is 0, distinct from no push.
    return std::max(std::sin(a), 0.01f);
}

}  // namespace game
