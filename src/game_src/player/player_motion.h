#pragma once
// The rider's motion record and the small rules over it that the player step, the riding sub-step
// and the posture share: the speed limits with their temporary bonuses, what lies under the feet,
// the control predicates (steering, braking, the turn kind, the air axes) and the vector helpers of
// the surface.
//
//   game::PlayerMotion m;                       // standing at (0, 1, 270), facing +y
//   bool const g = game::IsGrounded(m);         // the surface lies within 0.9 m below
//   float const f = game::SpeedFraction(m);     // speed over the effective top speed, in [0, 1]
//
// Plain data and pure functions: any thread.

#include <cstdint>
#include <optional>
#include <variant>

#include "game_src/input/control_record.h"
#include "math_src/vec.h"

namespace game {

class EventHistory;

// A limit with a temporary bonus: the effective value is base + bonus, within [0, base + max_bonus].
// The bonus decays linearly, so a full bonus is gone after `decay_seconds`.
struct BonusGroup {
    float base = 0.0f;
    float max_bonus = 0.0f;
    float decay_seconds = 0.0f;
    float bonus = 0.0f;
};

float EffectiveLimit(BonusGroup const& group);
// Takes max_bonus / decay_seconds x dt off the bonus (a decay time of 0 drops it at once).
void DecayBonus(BonusGroup& group, float dt);
// Adds to the bonus, kept within [0, max_bonus].
void RaiseBonus(BonusGroup& group, float amount);

enum ESurfaceKind : std::int32_t {
    kSurfaceNone = 0,
    kSurfaceTerrain = 1,
    kSurfaceWater = 2,
    kSurfaceObjectTop = 3,
    kSurfaceRail = 4,
};

// What lies under the player. The source depends on the kind: alternative 4 the terrain's ground
// material, 3 the terrain height under water (m), 2 the rail's unit direction, 1 an object top's flag.
struct SurfaceContact {
    using source_t = std::variant<std::monostate, std::uint8_t, math::Vec3<float>, float, std::uint8_t>;
    float height = 0.0f;         // m
    math::Vec3<float> normal;    // not always unit: terrain normals as sampled
    std::int32_t kind = kSurfaceNone;
    source_t source;
};

// The ground material of a terrain contact; 255 for any other kind. Throws std::bad_variant_access
// for a terrain contact without a material.
std::uint8_t GroundMaterial(SurfaceContact const& surface);
SurfaceContact TerrainContact(float height, math::Vec3<float> normal, std::uint8_t material);

// Why a fall started (PlayerMotion::fall_reason_).
enum EFallReason : std::uint8_t {
    kFallNone = 0,
    kFallBackwards = 1,      // skis or board without twin tips, fast and more than 120 degrees off
    kFallHardLanding = 2,    // landing impact above 26 m/s
    kFallBounce = 4,         // a bounce changed the velocity by more than 40 m/s
    kFallMaterial = 5,       // grounded on deep water, grass or rock (200, 201, 203) while moving
    kFallKnockedDown = 6,    // touched an animal
    kFallDrowning = 7,       // the water surface more than 1.1 m above the body reference point
    kFallBadLanding = 8,     // touched down with the body more than 80 degrees off the normal
};

struct PlayerMotion {
    // Body reference point, metres, z up; the feet lie 0.9 x up_length_ below it along up_.
    math::Vec3<float> position_{0.0f, 1.0f, 270.0f};
    math::Vec3<float> velocity_dir_{0.0f, 1.0f, 0.0f};  // unit
    // m/s along velocity_dir_, riding or tumbling.
    float speed_ = 0.0f;
    math::Vec3<float> velocity_change_dir_{0.0f, 1.0f, 0.0f};
    float velocity_change_ = 0.0f;  // m/s, of the last riding sub-step
    // The nose of the skis or board; the rider faces its negation while riding switch.
    math::Vec3<float> heading_{0.0f, 1.0f, 0.0f};
    float heading_length_ = 1.0f;
    math::Vec3<float> up_{0.0f, 0.0f, 1.0f};
    float up_length_ = 1.0f;
    SurfaceContact surface_;
    std::uint8_t fall_reason_ = kFallNone;
    std::uint8_t tumbling_ = 0;
    float turn_rate_ = 0.0f;  // rad/s; the heading turns by minus this per second
    float spin_rate_ = 0.0f;  // rad/s, positive to the right
    float flip_rate_ = 0.0f;
    float roll_rate_ = 0.0f;
    float flip_angle_ = 0.0f;  // rad, within (-2 pi, 2 pi)
    float roll_angle_ = 0.0f;
    float spin_pending_ = 0.0f;  // rad of rotation not yet reported in 45-degree steps
    float flip_pending_ = 0.0f;
    float roll_pending_ = 0.0f;
    float press_ = 0.0f;  // [-1, 1]
    BonusGroup top_speed_{30.0f, 10.0f, 10.0f, 0.0f};
    BonusGroup spin_limit_{5.0f, 2.0f, 10.0f, 0.0f};
    BonusGroup flip_limit_{4.0f, 2.0f, 10.0f, 0.0f};
    BonusGroup roll_limit_{4.0f, 2.0f, 10.0f, 0.0f};
    BonusGroup combo_limit_{4.0f, 2.0f, 10.0f, 0.0f};
    std::optional<float> switch_turn_;  // degrees left of a turn back from riding switch
    std::uint8_t riding_switch_ = 0;
    std::uint8_t last_steer_side_ = 0;  // 1 right (EControl::SteerRight), 0 left (SteerLeft)
    std::uint8_t sport_ = 1;            // 1 skis, 2 twin-tip skis, 3 snowboard, 4 twin-tip snowboard
};

// --- Surface and direction helpers

// The surface reaches up to within 0.9 m of the reference point.
inline bool IsGrounded(float z, float surface_height) {
    return surface_height > z - 0.9f;
}
inline bool IsGrounded(PlayerMotion const& m) {
    return IsGrounded(m.position_.z, m.surface_.height);
}
float SpeedFraction(PlayerMotion const& m);
math::Vec3<float> Velocity(PlayerMotion const& m);  // direction times speed
void SetVelocity(PlayerMotion& m, math::Vec3<float> v);
// The heading negated while riding switch.
math::Vec3<float> FacingDirection(PlayerMotion const& m);
void SetPlayerForward(PlayerMotion& m, math::Vec3<float> v, float length);
math::Vec3<float> GetPlayerFeetPoint(PlayerMotion const& m);
math::Vec3<float> NormalizeOrDefault(math::Vec3<float> v, math::Vec3<float> fallback = {0.0f, 1.0f, 0.0f});
math::Vec3<float> ProjectHeadingOntoSurface(math::Vec3<float> normal, math::Vec2<float> heading);
math::Vec3<float> ProjectDirectionOntoSurface(math::Vec3<float> normal, math::Vec3<float> direction);
math::Vec3<float> RemoveNormalComponent(math::Vec3<float> normal, math::Vec3<float> v);
// v capped to length `cap`, then its horizontal part shortened by 10 t k times the horizontal speed
// it had before the cap (air drag over t seconds). A near-zero v is returned as it is.
math::Vec3<float> LimitHorizontalSpeed(math::Vec3<float> v, float cap, float t, float k);
// Radians; the cosine clamped to [-0.999, 0.999].
float AngleBetween(math::Vec3<float> a, math::Vec3<float> b);
// Positive when the direction leads downhill, in [-pi/2, pi/2]; 0 when airborne.
float GetSlopePitch(PlayerMotion const& m, math::Vec3<float> direction);
// Grounded on terrain of the ice material (ns_ground::kHardIce).
bool IsOnHardIce(PlayerMotion const& m);
// v turned about the unit axis by the angle (right-handed).
math::Vec3<float> RotateAboutAxis(math::Vec3<float> v, math::Vec3<float> axis, float angle);
// From a towards b by the fraction t along the great circle; a unchanged when a x b is zero.
math::Vec3<float> SlerpDirection(math::Vec3<float> a, math::Vec3<float> b, float t);

// --- Control predicates. z is the reference height, h the surface height, t the game time.

inline bool IsActive(control_slot_t const& s) {
    return s.value > kControlActiveThreshold || s.value < -kControlActiveThreshold;
}
float HoldTime(control_slot_t const& s, float t);
bool IsBrakingOnGround(control_record_t const& c, float z, float h);
bool IsSteering(control_record_t const& c);
float SteerInput(control_record_t const& c);  // SteerRight when positive, else minus SteerLeft
float SteerHoldTime(control_record_t const& c, float z, float h, float t);
bool IsSteerRightHeld(control_record_t const& c, float z, float h);
bool IsSteerLeftHeld(control_record_t const& c, float z, float h);
bool IsSlideTurnHeld(control_record_t const& c, float z, float h);
float SlideTurnHoldTime(control_record_t const& c, float z, float h, float t);
bool IsSharpTurnTapAllowed(control_record_t const& c, float z, float h, float t);
float SharpTurnHoldTime(control_record_t const& c, float z, float h, float t);
float SpinHoldTime(control_record_t const& c, float z, float h, float t);
float SpinInput(control_record_t const& c, float z, float h);
float FlipInput(control_record_t const& c, PlayerMotion const& m);
float RollInput(control_record_t const& c, PlayerMotion const& m);
float RollHoldTime(control_record_t const& c, float z, float h, float t);
bool IsCombinedRotation(control_record_t const& c, float z, float h);
bool IsSpinGrab(control_record_t const& c, float z, float h);
bool IsSpinPress(control_record_t const& c, float z, float h);
bool IsFlipGrab(control_record_t const& c, float z, float h);
bool IsPlainGrab(control_record_t const& c, float z, float h);

enum ETurnKind : int { kOverTurn = 0, kStandardTurn = 1, kSharpTurn = 2, kSlideTurn = 3 };
ETurnKind GetTurnKind(PlayerMotion const& m, control_record_t const& c, float t);
// The hold time that drives the curves of the turn kind.
float TurnHoldTime(ETurnKind kind, PlayerMotion const& m, control_record_t const& c, float t);
bool IsSkatePushGesture(PlayerMotion const& m, control_record_t const& c, float t);
// 0 outside the 0.349 s after the newest skate push (SkatePushOn), else its sine curve (floor 0.01).
float SkatePushProgress(std::optional<float> push_age);

}  // namespace game
