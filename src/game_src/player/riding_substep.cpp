// One 0.003 s riding sub-step. The rider is a point with a travel velocity, a separate ski heading
// and an up vector: gravity and the ground change the velocity, steering turns the heading, carving
// pulls the velocity toward the heading along the tuned curves, and the heading is dragged along
// when it points too far off the travel direction. The phases, in order:
//    2 bonus decay and speed cap        15 water
//    3 gravity                          16 pole swing
//    4 glide                            17 carving
//    5 surface press or air drag        18 backwards on skis without twin tips
//    6 move                             19 height clamp and ground friction
//    7 rail alignment                   21 velocity change
//    8 skate push                       22 ground turning rate
//    9 steer side                       23 air rotation rates
//   10-11 turn back from switch         24 heading turns (ground steering or air spin)
//   12 object collisions                25 flip, roll and press
//   13 landing, impact and falls        26 braking
//   14 heading and up on the ground     27 riding switch
//                                       28 skid limit
//                                       29 standing, walking; pending rotations or trick events

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/player/player_motion.h"
#include "game_src/player/player_state.h"
#include "game_src/player/player_step.h"
#include "game_src/player/posture_state.h"
#include "game_src/scene/ground_materials.h"
#include "math_src/remap.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;
using enum EEvent;

// Rates in per-second units are multiplied by this, but several amounts below are fixed per
// sub-step (the 0.015 surface press, the 0.45 turn decay, the 2.4 degree turn back), so a
// different step length would change how those feel.
constexpr float kDt = 0.003f;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDeg = kPi / 180.0f;
constexpr V3 kVertical{0.0f, 0.0f, 1.0f};

// Bundles the references that the phases share. The phases change `m` in place, while `previous`
// is the motion the sub-step is compared with. The predicates recompute from `m` on each call, so
// their answer can change between phases once the position or surface has changed.
struct frame_t {
    PlayerMotion& m;
    PlayerMotion const& previous;
    PlayerState const& player;
    PlayerStepContext& ctx;
    control_record_t const& c;
    float t;

    float Z() const { return m.position_.z; }
    float H() const { return m.surface_.height; }
    bool Grounded() const { return IsGrounded(m); }
    bool OnTerrain() const { return Grounded() && m.surface_.kind == kSurfaceTerrain; }
    // Leaves out rails and water, which the phases handle by rules of their own.
    bool OnSnow() const {
        return Grounded() && (m.surface_.kind == kSurfaceTerrain || m.surface_.kind == kSurfaceObjectTop);
    }
    bool OnRail() const { return Grounded() && m.surface_.kind == kSurfaceRail; }
    bool InWater() const { return Grounded() && m.surface_.kind == kSurfaceWater; }
    bool Braking() const { return IsBrakingOnGround(c, Z(), H()); }
    bool TurningBack() const { return m.switch_turn_.has_value(); }
    // An absent event has no age and counts as not recent.
    bool RecentBounce() const {
        auto const age = ctx.EventAge(Bounce);
        return age && *age < 2.0f;
    }
};

// Compares squared lengths, which saves a square root; used as a guard before directions and
// angles are taken from a vector.
bool NearZero(V3 v) {
    return math::length_sq(v) <= math::zero_length_sq;
}

V3 Horizontal(V3 v) {
    return {v.x, v.y, 0.0f};
}

// Only marks the fall. The sub-step goes on, so the callers return or the later phases test
// `tumbling_` themselves, and a second call would replace the reason.
void Fall(PlayerMotion& m, EFallReason reason) {
    m.fall_reason_ = reason;
    m.tumbling_ = 1;
}

// The clamp keeps the speed from going below zero and ignores a negative amount. It needs `speed_`
// to be non-negative on entry, since the clamp bounds would otherwise be reversed.
void DropSpeed(PlayerMotion& m, float amount) {
    m.speed_ -= std::clamp(amount, 0.0f, m.speed_);
}

// Gravity takes 9.82 * 0.003, about 0.0295 m/s, off the vertical velocity per sub-step. After that
// the ground and air cases part: on the ground the rider is pressed against the surface, in the
// air the path is bent downward.
void ApplyGravityAndAir(frame_t& f) {
    PlayerMotion& m = f.m;
    SetVelocity(m, Velocity(m) + V3{0.0f, 0.0f, -9.82f * kDt});
    // The grab lift of 0.0015 gives back roughly 5 percent of one sub-step's gravity, so a held
    // grab floats slightly longer.
    if (!f.Grounded() && IsPlainGrab(f.c, f.Z(), f.H()) && f.c[EControl::GrabOut].value > 0.0f)
        SetVelocity(m, Velocity(m) + V3{0.0f, 0.0f, 0.0015f});
    if (f.Grounded()) {
        if (!m.tumbling_ && m.speed_ >= 1.0f)
            SetVelocity(m, Velocity(m) - NormalizeOrDefault(m.surface_.normal, kVertical) * 0.015f);
        return;
    }
    V3 v = LimitHorizontalSpeed(Velocity(m), EffectiveLimit(m.top_speed_), kDt, 0.006f);
    float const s = math::length(v);
    // Tips the velocity downward and then scales it back to its former length, so this drag
    // changes direction and not speed. At 20 m/s the tip is 0.24 * 20 * 0.003 = 0.0144 m/s. The
    // length test avoids dividing by zero.
    v.z -= 0.24f * s * kDt;
    float const len = math::length(v);
    if (len > 0.0f)
        v *= s / len;
    SetVelocity(m, v);
}

// Reads element 2 of the surface source as the rail direction, so it must only be called while on
// a rail, as the caller ensures.
void AlignToRail(frame_t& f) {
    PlayerMotion& m = f.m;
    V3 const u = std::get<2>(m.surface_.source);
    float const frac = SpeedFraction(m);
    // Too slow to hold the rail: the velocity gains 0.075 m/s per sub-step along the horizontal
    // direction 90 degrees counterclockwise from the rail, pushing the rider off sideways.
    if (frac < 0.2f) {
        V3 const side{-u.y, u.x, 0.0f};
        SetVelocity(m, Velocity(m) + NormalizeOrDefault(side) * (25.0f * kDt));
        return;
    }
    // Takes whichever sense of the rail agrees with the travel, so a rider going against `u` isn't
    // turned round. The pull grows with speed: a fraction of 0.3 gives 14 * 0.003 = 0.042 of the
    // remaining angle per sub-step.
    V3 const target = math::dot(m.velocity_dir_, u) >= 0.0f ? u : -u;
    float const amount = math::remap_clamped(frac, 0.2f, 0.4f, 0.0f, 28.0f) * kDt;
    m.velocity_dir_ = NormalizeOrDefault(SlerpDirection(m.velocity_dir_, target, amount));
}

void SkatePush(frame_t& f) {
    PlayerMotion& m = f.m;
    if (!f.OnSnow() || (m.sport_ == 2 && m.riding_switch_) || IsSharpTurnTapAllowed(f.c, f.Z(), f.H(), f.t) ||
        f.TurningBack())
        return;
    float const p = SkatePushProgress(f.ctx.EventAge(SkatePushOn));
    if (!(p > 0.0f))
        return;
    V3 const facing = FacingDirection(m);
    V3 const t = ProjectHeadingOntoSurface(m.surface_.normal, {facing.x, facing.y});
    // The slope factor is 0 at a pitch of -20 degrees or less, 0.5 at -10 and 1 from level upward.
    float const g = math::remap_clamped(GetSlopePitch(m, t) / kDeg, -20.0f, 0.0f, 0.0f, 1.0f);
    // Below a tenth of the speed range the push is at least 5 m/s in one sub-step, which gets a
    // standing rider moving; above it a full push adds at most 15 * 0.003 = 0.045 m/s.
    float const a = std::max(SpeedFraction(m) < 0.1f ? 5.0f : 0.0f, p * g * 15.0f * kDt);
    SetVelocity(m, Velocity(m) + t * a);
}

// Counts `switch_turn_` from plus or minus 180 degrees toward zero while turning the heading by
// the same 2.4 degrees per sub-step, which takes about 73 sub-steps or 0.22 s. An engaged
// `switch_turn_` is what makes TurningBack true, and that holds off carving, steering and braking
// meanwhile.
void StepTurnBack(frame_t& f) {
    PlayerMotion& m = f.m;
    bool started = false;
    if (f.Grounded() && !f.OnRail() && m.riding_switch_ && m.sport_ == 2 && !f.TurningBack() &&
        IsActive(f.c[EControl::Brake])) {
        // The last steered side picks the way round: 1, set by steering right, turns clockwise
        // seen from above.
        m.switch_turn_ = m.last_steer_side_ == 1 ? 180.0f : -180.0f;
        f.ctx.PushAt(EEvent::TurnBackFromSwitch, m.position_);
        started = true;
    }
    if (started || !m.switch_turn_)
        return;
    float const s = *m.switch_turn_ > 0.0f ? -2.4f : 2.4f;
    *m.switch_turn_ += s;
    m.heading_ = NormalizeOrDefault(RotateAboutAxis(m.heading_, NormalizeOrDefault(m.up_, kVertical), s * kDeg));
    m.heading_length_ = 1.0f;
    // Stops up to two steps short of zero, so rounding in the countdown can't make it step past
    // zero and swing back and forth.
    if (std::fabs(*m.switch_turn_) <= 4.8f) {
        m.riding_switch_ = 0;
        m.switch_turn_.reset();
    }
}

void LandAndFall(frame_t& f) {
    PlayerMotion& m = f.m;
    PlayerMotion const& m0 = f.previous;
    float impact = 0.0f;
    if (f.Grounded()) {
        // A body never posed has no joints to judge the landing by.
        if (!IsGrounded(m0) && !m.tumbling_ && f.player.posture_.has_pose_) {
            V3 const ankles = GetCharacterJointPosition(f.player.posture_, 28, false);
            V3 const head = GetCharacterJointPosition(f.player.posture_, 19, false);
            // 1.3962634 rad is 80 degrees: the line from ankles to head may lean that far from the
            // surface normal before the landing counts as a fall.
            if (AngleBetween(head - ankles, m.surface_.normal) > 1.3962634f)
                Fall(m, kFallBadLanding);
        }
        // The correction `d` brings the velocity in line with the surface, and its length is the
        // impact that the thresholds below are compared with. Beyond 0.6 m above the surface the
        // impact stays 0.
        if (m.surface_.kind != kSurfaceWater && m.position_.z - m.surface_.height < 0.6f) {
            V3 const d = RemoveNormalComponent(m.surface_.normal, Velocity(m));
            impact = math::length(d);
            SetVelocity(m, Velocity(m) + d);
        }
    }
    if (m.tumbling_)
        return;
    if (f.OnTerrain() && m.speed_ != 0.0f) {
        std::uint8_t const material = GroundMaterial(m.surface_);
        if (material == 200 || material == 201 || material == 203) {
            Fall(m, kFallMaterial);
            return;
        }
    }
    if (f.OnSnow()) {
        if (impact > 26.0f) {
            Fall(m, kFallHardLanding);
            return;
        }
        if (m.speed_ != 0.0f) {
            if (impact > 21.0f) {
                // Between 21 and 26 the landing costs 30 to 100 percent of the speed: an impact of
                // 23.5 removes 65 percent and leaves 35.
                m.speed_ *= 1.0f - math::remap_clamped(impact, 21.0f, 26.0f, 0.3f, 1.0f);
                f.ctx.PushAt(HardLanding, m.position_);
            }
            if (impact > 15.0f) {
                V3 const h = NormalizeOrDefault(Horizontal(m.velocity_dir_));
                // The payload is the horizontal travel direction scaled by the impact's share of
                // the speed limit, capped at 1: an impact of 18 against a limit of 36 gives a
                // vector about half a unit long.
                float const k = std::clamp(impact / EffectiveLimit(m.top_speed_), 0.0f, 1.0f);
                GameEvent e;
                e.type = Impulse;
                e.time = f.t;
                e.position = m.position_;
                ns_events::bytes_t<30, 8> payload;
                float const xy[2] = {h.x * k, h.y * k};
                std::memcpy(payload.bytes.data(), xy, sizeof xy);
                e.payload.value = payload;
                f.ctx.PushOncePerStep(std::move(e));
            }
        }
    }
    // Bumps: a sudden drop of the slope under the skis costs speed.
    if (f.Grounded() && IsGrounded(m0) && m.speed_ * m.speed_ > 0.01f) {
        float const g = GetSlopePitch(m, FacingDirection(m)) - GetSlopePitch(m0, FacingDirection(m0));
        if (g <= 0.0f) {
            // With the pitch change in radians this is 150 * g * g. A drop of 0.02 rad costs 0.06
            // m/s; losses up to 0.03 are ignored as noise, and 0.2 is the most one sub-step can
            // take.
            float const b = g * g * kDt * 50000.0f;
            if (b > 0.2f)
                DropSpeed(m, 0.2f);
            else if (b > 0.03f)
                DropSpeed(m, b);
        }
    }
    if (f.Grounded() && !IsGrounded(m0)) {
        // True when the angle, whole turns removed, lies within 90 degrees of a half turn: 190
        // degrees passes, 30 and 340 do not.
        auto const near_half_turn = [](float a) {
            return std::fabs(std::fabs(std::fmod(a, 2.0f * kPi)) - kPi) <= kPi / 2.0f;
        };
        // A half flip together with a half roll is the same as a half turn about the up axis. The
        // landing therefore reverses the facing and clears both angles, leaving the rider upright.
        if (near_half_turn(m.flip_angle_) && near_half_turn(m.roll_angle_)) {
            float const keep = m.heading_length_;
            SetPlayerForward(m, -FacingDirection(m), keep);
            m.flip_angle_ = 0.0f;
            m.roll_angle_ = 0.0f;
        }
    }
}

// Closes 3 percent of the remaining angle per sub-step, so about half of it is gone after 23
// sub-steps or 0.07 s, and the body doesn't snap to each change of slope.
void HeadingAndUpOnGround(frame_t& f) {
    PlayerMotion& m = f.m;
    V3 const facing = FacingDirection(m);
    if (!f.Grounded() || NearZero(Horizontal(facing)))
        return;
    V3 const t = ProjectHeadingOntoSurface(m.surface_.normal, {facing.x, facing.y});
    // On snow the heading follows the surface only while the travel points lower than the heading
    // line; on rails and water it follows regardless.
    if (!(f.OnRail() || f.InWater() || m.velocity_dir_.z < t.z) || NearZero(t))
        return;
    SetPlayerForward(m, NormalizeOrDefault(SlerpDirection(facing, t, 0.03f)), 1.0f);
    // Built from the vertical and not from the surface normal, so the up vector pitches with the
    // slope along the heading but doesn't lean with a sideways slope.
    V3 const across = math::cross(t, kVertical);
    V3 const perpendicular = NormalizeOrDefault(math::cross(across, t), kVertical);
    V3 const up = SlerpDirection(m.up_, perpendicular, 0.03f);
    m.up_length_ = math::length(up);
    m.up_ = NormalizeOrDefault(up, kVertical);
}

void Water(frame_t& f) {
    PlayerMotion& m = f.m;
    if (!f.InWater())
        return;
    RideTuning const& tuning = f.ctx.Tuning();
    // A tuning vector packs an input range in x, y and the output range in z, w.
    auto const remap = [](math::Vec4<float> r, float x) { return math::remap_clamped(x, r.x, r.y, r.z, r.w); };
    // Measures how far a point 0.9 m below the rider lies under the water. Up to 2 m counts as no
    // depth at all, beyond that the full value is used: a rider 1.0 m under gives 0, one 1.2 m
    // under gives 2.1. Any non-zero depth also ends in the drowning fall below.
    float const over = m.surface_.height - (m.position_.z - 0.9f);
    float const depth = over > 2.0f ? over : 0.0f;
    float const frac = SpeedFraction(m);
    V3 const d = RemoveNormalComponent(m.surface_.normal, Velocity(m));
    float const k = remap(tuning.water_buoyancy, frac);
    V3 add = NormalizeOrDefault(d, {}) * (math::length(d) * std::fabs(k));
    if (k < 0.0f)
        add = -add;
    SetVelocity(m, Velocity(m) + add + m.surface_.normal * remap(tuning.water_depth_spring, depth));
    if (m.speed_ * m.speed_ > 0.01f)
        DropSpeed(m, m.speed_ * remap(tuning.water_friction, frac) * kDt);
    if (!m.tumbling_ && depth > 0.0f)
        Fall(m, kFallDrowning);
}

// The sum of a speed curve and a hold-time curve. Carve uses the result as the largest angle, in
// radians, by which the travel may turn in one sub-step.
float DriftAmount(frame_t const& f, ETurnKind kind) {
    RideTuning const& tuning = f.ctx.Tuning();
    float const h = TurnHoldTime(kind, f.m, f.c, f.t);
    return std::clamp(tuning.drift_velocity[kind].At(SpeedFraction(f.m)) + tuning.drift_turntime[kind].At(h), 0.0f,
                      1.0f);
}

// Rotates the velocity about the surface normal toward the heading, by the drift amount or the
// skid angle, whichever is smaller, then charges speed for the skid and for the turn itself.
void Carve(frame_t& f) {
    PlayerMotion& m = f.m;
    if (!f.Grounded() || m.speed_ < 1.0f || NearZero(Velocity(m)) || m.tumbling_ || f.TurningBack())
        return;
    ETurnKind const kind = GetTurnKind(m, f.c, f.t);
    V3 const facing = FacingDirection(m);
    V3 const v = Velocity(m);
    // The skid angle unclamped: AngleBetween's clamp would leave 2.6 degrees of skid with the skis
    // along the travel, and the carve would swing the travel to and fro across the skis.
    float const cos_skid = std::fabs(math::dot(NormalizeOrDefault(facing), m.velocity_dir_));
    // The absolute cosine keeps the skid within 0 to 90 degrees, so skis pointing straight back
    // count as no skid.
    float const skid = std::acos(std::clamp(cos_skid, 0.0f, 1.0f));
    V3 const n = m.surface_.normal;
    V3 t = ProjectHeadingOntoSurface(n, {facing.x, facing.y});
    float const nn = math::length_sq(n);
    if (nn > 0.0f)
        t = t - n * (math::dot(t, n) / nn);
    V3 const vt = nn > 0.0f ? v - n * (math::dot(v, n) / nn) : v;
    if (NearZero(t) || NearZero(vt))
        return;
    float drift = DriftAmount(f, kind);
    bool const ice = IsOnHardIce(m);
    if (ice || f.InWater())
        drift *= skid < 0.34906584f ? 0.05f : 0.4f;
    if (f.ctx.history.IsNewerThanAll(PressOn, {PressOff}))
        drift *= 0.05f;
    V3 const d = m.velocity_dir_;
    // The sign of the horizontal cross product tells the side: positive when the heading lies
    // counterclockwise of the travel. The clamp after it stops the turn from overshooting the skid
    // angle.
    float r = d.x * t.y - d.y * t.x > 0.0f ? drift : -drift;
    r = std::clamp(r, -skid, skid);
    V3 const axis = NormalizeOrDefault(n, kVertical);
    V3 const rotated = RotateAboutAxis(v, axis, r);
    float const slide_loss = f.ctx.Tuning().slide_skid_loss;
    // Indexed by the turn kind's value, so the order of the four entries must match ETurnKind. A
    // loss of 10 at 0.5 rad of skid takes 10 * 0.5 * 0.003 = 0.015 m/s per sub-step.
    float const loss = f.OnRail() || ice ? 0.0f : std::array<float, 4>{10.0f, 0.0f, 1.0f, slide_loss}[kind];
    // The cosine of the turn itself: through AngleBetween's clamp it would never exceed 0.999 and
    // take a thousandth of the speed every sub-step.
    float const keep = f.OnRail() ? 1.0f : std::clamp(math::dot(m.velocity_dir_, NormalizeOrDefault(rotated)), 0.0f, 1.0f);
    float const len = math::length(rotated);
    m.speed_ = std::max(len - skid * loss * kDt, 0.0f) * keep;
    m.velocity_dir_ = NormalizeOrDefault(rotated);
}

// More than 120 degrees between heading and travel counts as backwards. From 12 m/s that is a
// fall; below it the rider loses 0.045 m/s per sub-step, a braking of 15 m/s^2.
void BackwardsOnSkis(frame_t& f) {
    PlayerMotion& m = f.m;
    if ((m.sport_ != 1 && m.sport_ != 3) || !f.OnSnow() || m.tumbling_ || !(m.speed_ * m.speed_ > 0.01f))
        return;
    if (AngleBetween(Horizontal(m.velocity_dir_), Horizontal(m.heading_)) < 2.0943952f)
        return;
    if (m.speed_ >= 12.0f)
        Fall(m, kFallBackwards);
    else
        DropSpeed(m, 0.045f);
}

// Relative drag, with 1 for a material not listed; the caller scales it by speed, kDt and 0.1, so
// a factor of 1 costs about a tenth of the speed per second.
float FrictionFactor(std::uint8_t material) {
    using namespace ns_ground;
    switch (material) {
        case kSnowAnyNormal:
            return 0.2f;
        case kSnowAnyPowder:
        case kSnowRough:
            return 0.3f;
        case kSnowAnyPistFast:
            return 0.1f;
        case kSnowAnyAvalanche:
            return 0.0f;
        case kHardGrass:
        case kHardAsphalt:
            return 10.0f;
        case kHardIce:
            return 0.1f;
        default:
            return 1.0f;
    }
}

void ClampHeightAndFriction(frame_t& f) {
    PlayerMotion& m = f.m;
    // A rider is held at least 0.6 m above the surface, a tumbling body only at the surface
    // itself. Water is left out so that the rider can sink.
    if (f.Grounded() && !f.InWater()) {
        if (m.tumbling_)
            m.position_.z = std::max(m.position_.z, m.surface_.height);
        else if (m.position_.z - m.surface_.height < 0.6f)
            m.position_.z = m.surface_.height + 0.6f;
    }
    if (!f.OnTerrain() || !(m.speed_ * m.speed_ > 0.01f))
        return;
    bool const back = AngleBetween(Horizontal(m.velocity_dir_), Horizontal(m.heading_)) > 120.0f * kDeg;
    float w = back && (m.sport_ == 1 || m.sport_ == 3) ? 11.0f : 1.0f;
    // For sports 2 and 4, travelling backwards within 2 s of a bounce raises the weight from 1 to
    // 101, which brakes the rider hard.
    if ((m.sport_ == 2 || m.sport_ == 4) && f.RecentBounce())
        w += back ? 100.0f : 0.0f;
    DropSpeed(m, w * m.speed_ * FrictionFactor(GroundMaterial(m.surface_)) * kDt * 0.1f);
}

// A snow slide carries a rider on the terrain along its heading, over the ground: on a slope part
// of the move is vertical.
void SnowSlidePush(frame_t& f) {
    float const w = f.ctx.slide.speed;
    if (!f.OnTerrain() || w == 0.0f)
        return;
    PlayerMotion& m = f.m;
    math::Vec2<float> const a{m.position_.x, m.position_.y};
    // Samples the ground half a metre ahead and moves along that chord. Only the position changes,
    // so the push doesn't show in the velocity change computed later.
    math::Vec2<float> const b = a + math::Vec2<float>{std::cos(f.ctx.slide.heading), std::sin(f.ctx.slide.heading)} * 0.5f;
    V3 const from{a.x, a.y, f.ctx.terrain.Height(a)};
    V3 const to{b.x, b.y, f.ctx.terrain.Height(b)};
    m.position_ += NormalizeOrDefault(to - from) * (w * kDt);
}

void GroundTurnRate(frame_t& f) {
    PlayerMotion& m = f.m;
    if (!f.Grounded() || m.tumbling_)
        return;
    if (f.Braking() || !IsSteering(f.c)) {
        // Without steering the rate runs to zero in steps of 0.45 and stops there: 1.0, 0.55,
        // 0.10, 0.
        m.turn_rate_ = m.turn_rate_ > 0.0f ? std::max(m.turn_rate_ - 0.45f, 0.0f) : std::min(m.turn_rate_ + 0.45f, 0.0f);
        return;
    }
    RideTuning const& tuning = f.ctx.Tuning();
    ETurnKind const kind = GetTurnKind(m, f.c, f.t);
    float const h = TurnHoldTime(kind, m, f.c, f.t);
    float const rate = tuning.turn_velocity[kind].At(SpeedFraction(m)) + tuning.turn_turntime[kind].At(h);
    m.turn_rate_ = SteerInput(f.c) * std::max(0.0f, rate);
}

void TurnHeading(frame_t& f) {
    PlayerMotion& m = f.m;
    if (m.tumbling_)
        return;
    if (f.Grounded()) {
        // A turn back already rotates the heading in its own phase, and braking holds it still.
        if (f.TurningBack() || f.Braking())
            return;
        V3 const axis = NormalizeOrDefault(m.up_, kVertical);
        SetPlayerForward(m, NormalizeOrDefault(RotateAboutAxis(FacingDirection(m), axis, -m.turn_rate_ * kDt)), 1.0f);
        return;
    }
    TurnHeadingBySpin(m);
}

void Brake(frame_t& f) {
    PlayerMotion& m = f.m;
    if (!f.OnSnow() || !IsActive(f.c[EControl::Brake]) || f.TurningBack())
        return;
    // Below 1 m/s the rider stops outright. The direction is set to a fixed unit vector so that
    // later code still finds a valid one at zero speed.
    if (m.speed_ < 1.0f) {
        m.velocity_dir_ = {0.0f, 1.0f, 0.0f};
        m.speed_ = 0.0f;
        return;
    }
    // Proportional to speed: full brake at 20 m/s takes 20 * 2.5 * 0.003 = 0.15 m/s per sub-step,
    // a quarter of that on hard ice.
    float loss = std::clamp(m.speed_ * f.c[EControl::Brake].value * 2.5f * kDt, 0.0f, m.speed_);
    if (IsOnHardIce(m))
        loss *= 0.25f;
    m.speed_ -= loss;
}

void RidingSwitch(frame_t& f) {
    PlayerMotion& m = f.m;
    if (m.sport_ == 1 || m.sport_ == 3) {
        m.riding_switch_ = 0;
        return;
    }
    if (!f.Grounded() || f.TurningBack())
        return;
    bool const against = !NearZero(m.velocity_dir_) && !NearZero(m.heading_) &&
                         math::dot(m.velocity_dir_, m.heading_) < 0.0f;
    if (m.speed_ < 1.0f) {
        if (m.sport_ == 2)
            m.riding_switch_ = 0;
        return;
    }
    // A recent bounce blocks entering switch but not leaving it.
    if (against != (f.previous.riding_switch_ != 0) && !(m.riding_switch_ == 0 && f.RecentBounce()))
        m.riding_switch_ = against ? 1 : 0;
}

// The limits are 50 degrees for a sharp turn and 30 otherwise. For an over turn outside sports 1
// and 3, 2 pi is more than any angle between two directions, which amounts to no limit.
float MaxSkidAngle(ETurnKind kind, std::uint8_t sport) {
    switch (kind) {
    case kSharpTurn: return 0.87266463f;
    case kOverTurn: return sport == 1 || sport == 3 ? 0.5235988f : 2.0f * kPi;
    default: return 0.5235988f;
    }
}

void SkidLimit(frame_t& f) {
    PlayerMotion& m = f.m;
    if (!f.OnSnow() || f.Braking() || m.speed_ < 1.0f || f.RecentBounce() || f.TurningBack())
        return;
    float const a = AngleBetween(m.velocity_dir_, FacingDirection(m));
    float const a0 = AngleBetween(f.previous.velocity_dir_, FacingDirection(f.previous));
    // Undoes only this sub-step's growth and doesn't cut back to the limit: with a at 0.60 and a0
    // at 0.57 the heading moves 0.05 of the way to the travel, back to 0.57.
    if (a > a0 && a > MaxSkidAngle(GetTurnKind(m, f.c, f.t), m.sport_)) {
        V3 const turned = SlerpDirection(FacingDirection(m), m.velocity_dir_, (a - a0) / a);
        SetPlayerForward(m, NormalizeOrDefault(turned), 1.0f);
    }
}

// Returns true when the sub-step ends here (grounded).
bool StandWalkOrRotate(frame_t& f) {
    PlayerMotion& m = f.m;
    if (!f.Grounded())
        return false;
    bool walking = false;
    // Steering while nearly still walks the rider at about 3 m/s along the heading; the flag then
    // keeps the hold below from cancelling it.
    if (m.speed_ < 1.0f && !f.Braking() && IsSteering(f.c)) {
        V3 const facing = FacingDirection(m);
        SetVelocity(m, ProjectHeadingOntoSurface(m.surface_.normal, {facing.x, facing.y}) * 3.0f);
        walking = true;
    }
    bool const hold = (m.speed_ < 1.0f && !IsSkatePushGesture(m, f.c, f.t)) || (m.speed_ < 3.0f && f.Braking());
    // Puts back only x and y, so a standing rider doesn't creep downhill while the height set by
    // the ground clamp stays.
    if (hold && !walking && !f.RecentBounce() && !f.InWater() && !f.OnRail()) {
        m.position_.x = f.previous.position_.x;
        m.position_.y = f.previous.position_.y;
        m.velocity_dir_ = {0.0f, 1.0f, 0.0f};
        m.speed_ = 0.0f;
    }
    // Pending rotation from the air is dropped on the ground, so it can't carry over into the next
    // jump.
    m.spin_pending_ = 0.0f;
    m.flip_pending_ = 0.0f;
    m.roll_pending_ = 0.0f;
    return true;
}

}  // namespace

// Advances the motion by one sub-step in a fixed order. The phases hand results on through `m`:
// the impact is judged after collisions, the turn rate is set before the heading uses it, and the
// skid limit sees the heading after it has turned.
void RidePlayerSubStep(PlayerMotion& m, PlayerState const& player, PlayerMotion const& previous,
                       PlayerStepContext& ctx, control_record_t const& controls,
                       control_record_t const& previous_controls, std::vector<ContactEntry> const& contacts,
                       player_step_block_t& block) {
    frame_t f{m, previous, player, ctx, controls, ctx.time};
    // The limits decay first, so the speed cap below already uses the current top speed.
    for (BonusGroup* g : {&m.top_speed_, &m.spin_limit_, &m.flip_limit_, &m.roll_limit_, &m.combo_limit_})
        DecayBonus(*g, kDt);
    m.speed_ = std::clamp(m.speed_, 0.0f, EffectiveLimit(m.top_speed_));

    ApplyGravityAndAir(f);
    m.position_ += Velocity(m) * kDt;
    if (f.OnRail())
        AlignToRail(f);
    SkatePush(f);
    // Runs before the turn back, which reads the side. Right wins if both are held, and with
    // neither held the last side is kept.
    if (f.OnTerrain()) {
        if (IsSteerRightHeld(controls, f.Z(), f.H()))
            m.last_steer_side_ = 1;
        else if (IsSteerLeftHeld(controls, f.Z(), f.H()))
            m.last_steer_side_ = 0;
    }
    StepTurnBack(f);
    AddObjectCollisions(m, ctx, contacts, &block);
    LandAndFall(f);
    HeadingAndUpOnGround(f);
    Water(f);
    ApplyPoleSwing(m, previous, ctx, controls, previous_controls, contacts, block);
    Carve(f);
    BackwardsOnSkis(f);
    ClampHeightAndFriction(f);
    SnowSlidePush(f);

    // Taken before braking, the skid limit and standing, so the speed those phases remove isn't
    // part of the recorded change.
    V3 const dv = Velocity(m) - Velocity(previous);
    float const change = math::length(dv);
    m.velocity_change_ = change;
    // Below 0.001 the division would give an unreliable direction, so the travel direction stands
    // in.
    m.velocity_change_dir_ = change < 0.001f ? m.velocity_dir_ : dv / change;

    GroundTurnRate(f);
    if (!m.tumbling_)
        UpdateAirRotationRates(m, controls);
    TurnHeading(f);
    if (!m.tumbling_)
        UpdateFlipRollAndPress(m, controls);
    Brake(f);
    RidingSwitch(f);
    SkidLimit(f);
    // The call must come first in the condition, because it also does the standing and walking
    // work. Trick events follow only for a rider who is in the air and not tumbling.
    if (!StandWalkOrRotate(f) && !m.tumbling_)
        PushTrickRotationEvents(m, ctx, controls);
}

}  // namespace game
