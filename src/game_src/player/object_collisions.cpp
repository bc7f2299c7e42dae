// The objects the rider meets while riding: trunks and poles to glance off, sliders that push,
// vehicles and walls that bounce, animals that knock the rider over; and the pole swing that slaps
// what is near.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/player/player_motion.h"
#include "game_src/player/player_step.h"
#include "game_src/session/random_sequences.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/world/weapon_data.h"
#include "math_src/remap.h"
#include "util_src/log.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;
using enum EEvent;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr std::int32_t kBulletSubType = 623;

V3 Horizontal(V3 v) {
    return {v.x, v.y, 0.0f};
}

V3 ClosestOnSegment(V3 p, V3 a, V3 b) {
    V3 const ab = b - a;
    float const len_sq = math::length_sq(ab);
    // A segment shorter than 1 cm counts as a point, which keeps the division below away from
    // zero.
    if (len_sq < 0.0001f)
        return b;
    // s is the position of p's projection along the segment, 0 at a and 1 at b; values outside
    // that range are cut to the nearer end.
    float const s = math::dot(p - a, ab) / len_sq;
    if (s <= 0.0f)
        return a;
    if (s >= 1.0f)
        return b;
    return a + ab * s;
}

// The horizontal part of v turned about the vertical.
V3 TurnHorizontal(V3 v, float angle) {
    float const c = std::cos(angle);
    float const s = std::sin(angle);
    // A positive angle turns counterclockwise seen from above, and z passes through unchanged. The
    // callers choose the sign of their angle by this.
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

void PushImpulse(PlayerStepContext& ctx, V3 position, math::Vec2<float> xy) {
    GameEvent e;
    e.type = Impulse;
    e.time = ctx.time;
    e.position = position;
    ns_events::bytes_t<30, 8> payload;
    // The two floats fill the first 8 bytes of the payload, so whoever reads the event has to use
    // the same layout.
    std::memcpy(payload.bytes.data(), &xy, sizeof xy);
    e.payload.value = payload;
    ctx.PushOncePerStep(std::move(e));
}

math::Vec2<float> UnitHorizontal(V3 v) {
    math::Vec2<float> const h{v.x, v.y};
    float const len = math::length(h);
    // Too short a vector gives zero rather than a division by almost nothing, so an unchanged
    // velocity yields an impulse without direction.
    return len * len > math::zero_length_sq ? h / len : math::Vec2<float>{};
}

// The bullet record of a contact; null for other entities and for a bullet without one.
ns_entitydata::WeaponBullet const* BulletOf(ContactEntry const& e, PlayerStepContext const& ctx) {
    if (e.sub_type != kBulletSubType || !e.entity || !ctx.entities)
        return nullptr;
    // The cast gives null when the entity carries another kind of data, so callers have to handle
    // a contact with the bullet sub type but no record.
    return dynamic_cast<ns_entitydata::WeaponBullet const*>(ctx.entities->entity(*e.entity).data_.get());
}

// The id the room knows a bullet by: its record's, else (a bullet without one) its entity's.
std::uint64_t BulletId(ContactEntry const& e, PlayerStepContext const& ctx) {
    ns_entitydata::WeaponBullet const* b = BulletOf(e, ctx);
    return b ? b->id : e.entity.value_or(0);
}

V3 CapsuleMiddle(ContactEntry const& e) {
    return e.capsule ? (e.capsule->a + e.capsule->b) * 0.5f : V3{};
}

// The bullet's last trail point; the capsule's middle while it has no trail.
V3 LastBulletPoint(ContactEntry const& e, ns_entitydata::WeaponBullet const* bullet) {
    return bullet && !bullet->trail.empty() ? bullet->trail.back().position : CapsuleMiddle(e);
}

// A bullet that riders take notice of: still flying, and last thrown or slapped by someone else.
bool IsLiveBullet(ContactEntry const& e, PlayerStepContext const& ctx) {
    if (e.sub_type != kBulletSubType)
        return false;
    ns_entitydata::WeaponBullet const* b = BulletOf(e, ctx);
    // Without a record there is neither a state nor a last toucher to check, so the contact counts
    // as live.
    if (!b)
        return true;
    // The last touch decides: a bullet this rider has just thrown or slapped is ignored until
    // another participant touches it.
    return b->state == ns_entitydata::WeaponBullet::Flying &&
           (b->touches.empty() || b->touches.back().participant != ctx.participant_id);
}

std::uint64_t RandomId64(player_step_block_t& block) {
    // The factor is 2^32 - 256, the largest float below 2^32, so even a draw of 1 fits into 32
    // bits. Each call advances the shared draw counter by one.
    auto const word = [&] { return static_cast<std::uint64_t>(RandomFloatAt(block.random_draws_++) * 4294967040.0f); };
    // The first word is taken in its own statement because the operands of `|` have no fixed
    // evaluation order; two draws in one expression could swap the halves.
    std::uint64_t const high = word();
    return high << 32 | word();
}

void PushBulletSentBack(PlayerMotion const& m, PlayerStepContext& ctx, ContactEntry const& e,
                        player_step_block_t& block) {
    // Computed before the event is built because it may take a random draw itself; this fixes its
    // place ahead of the two draws of the id.
    V3 const velocity = BulletDeflectVelocity(m, ctx, e, block);
    GameEvent sent;
    MakeEventBulletSentBack(sent, LastBulletPoint(e, BulletOf(e, ctx)), velocity, BulletId(e, ctx),
                            RandomId64(block), ctx.participant_id, ctx.time);
    ctx.PushOncePerStep(std::move(sent));
}

void PushBulletHit(PlayerStepContext& ctx, ContactEntry const& e, player_step_block_t& block) {
    ns_events::client_words_t words;
    std::uint64_t const bullet = BulletId(e, ctx);
    std::uint64_t const id = RandomId64(block);
    // Both 64-bit ids are split into 32-bit words, low word first: the bullet, the new random id,
    // then the participant.
    words.words = {static_cast<std::uint32_t>(bullet), static_cast<std::uint32_t>(bullet >> 32),
                   static_cast<std::uint32_t>(id), static_cast<std::uint32_t>(id >> 32), ctx.participant_id, 0u};
    GameEvent hit;
    FillEvent<BulletHit>(hit, ctx.time, CapsuleMiddle(e), std::move(words));
    ctx.PushOncePerStep(std::move(hit));
}

}  // namespace

// Gives the velocity of a bullet that is sent back, at the speed it arrived with. In a room it is
// aimed at whoever touched it last; if there is no such touch, no known position, or one within
// 0.1 m, the direction is turned by a random angle instead. Only that second path takes a draw
// from `block`.
V3 BulletDeflectVelocity(PlayerMotion const& m, PlayerStepContext const& ctx, ContactEntry const& bullet,
                         player_step_block_t& block) {
    V3 const v = bullet.entity_velocity;
    float const s = math::length(v);
    ns_entitydata::WeaponBullet const* b = BulletOf(bullet, ctx);
    V3 const from = LastBulletPoint(bullet, b);
    if (ctx.multiplayer && b && !b->touches.empty()) {
        std::uint32_t const shooter = b->touches.back().participant;
        std::optional<V3> at;
        if (shooter == ctx.participant_id)
            at = m.position_;
        else
            at = ctx.multiplayer->FindClientPosition(shooter);
        if (at && math::length(*at - from) > 0.1f)
            return (*at - from) / math::length(*at - from) * s;
    }
    // Below a speed of about 0.28 the direction is too uncertain to divide out, so +y stands in
    // for it. The result is still multiplied by s, so a resting bullet stays at rest.
    V3 const d = s * s <= 0.0771605f ? V3{0.0f, 1.0f, 0.0f} : v / s;
    float const across = std::sqrt(d.x * d.x + d.y * d.y);
    // asin covers only the half with x >= 0; the next step mirrors the rest. For d = (-0.6, 0.8,
    // 0) it gives 0.93, and pi minus that is 2.21, the true heading.
    float yaw = across > 0.0f ? std::asin(std::clamp(d.y / across, -1.0f, 1.0f)) : 0.0f;
    if (d.x < 0.0f)
        yaw = kPi - yaw;
    float const pitch = std::acos(std::clamp(d.z, -1.0f, 1.0f));
    // The turn starts at a quarter circle and grows with the draw: 0 gives 90 degrees, 0.5 gives
    // 180 degrees, straight back. The pitch is kept, so a falling bullet goes on falling at the
    // same rate.
    float const turned = yaw + kPi / 2.0f + RandomFloatAt(block.random_draws_++) * 3.1415925f;
    return V3{std::sin(pitch) * std::cos(turned), std::sin(pitch) * std::sin(turned), std::cos(pitch)} * s;
}

// Handles the contacts in order, each one starting from the velocity and position the previous one
// left. Within a contact the codes also build on each other: deflect, push, bounce, then the
// keep-clear nudge, followed by the events that report the outcome. A knock-down or a hard bounce
// returns at once, leaving the remaining contacts unhandled.
void AddObjectCollisions(PlayerMotion& m, PlayerStepContext& ctx, std::vector<ContactEntry> const& contacts,
                         player_step_block_t* block) {
    player_step_block_t scratch;
    // Without a block the draws run on a local counter, so the caller has no counter that
    // advances.
    player_step_block_t& draws = block ? *block : scratch;
    auto const touch_age = ctx.EventAge(TreeTrunkHit);
    // Evaluated once before the loop, so a TreeTrunkHit pushed below does not silence other
    // contacts of the same step; it mutes the touch-reporting ones for the following second.
    bool const skip_touch = touch_age && *touch_age < 1.0f;
    for (ContactEntry const& e : contacts) {
        if (skip_touch && e.Has(kCodeReportTouch))
            continue;
        if (!e.capsule)
            continue;
        bool const bullet = e.sub_type == kBulletSubType;
        if (bullet && !IsLiveBullet(e, ctx))
            continue;
        math::Capsule const& cap = *e.capsule;
        V3 const c = ClosestOnSegment(m.position_, cap.a, cap.b);
        // The rider counts as touching 0.3 m outside the capsule: a radius of 0.5 reaches out to
        // 0.8 m from its axis.
        if (!(math::length(m.position_ - c) < cap.radius + 0.3f))
            continue;
        if (e.Has(kCodeKnockDown)) {
            // A rider who is already tumbling keeps the earlier fall reason, but the contact still
            // ends the loop.
            if (!m.tumbling_) {
                m.fall_reason_ = kFallKnockedDown;
                m.tumbling_ = 1;
            }
            return;
        }
        V3 const before = Velocity(m);
        bool acted = false;
        float const entity_speed = math::length(e.entity_velocity);
        if (e.Has(kCodeDeflect)) {
            V3 n = Horizontal(m.position_ - c);
            // When the rider is right at the axis no outward direction exists, so the direction of
            // travel takes its place.
            n = math::length_sq(n) <= math::zero_length_sq ? NormalizeOrDefault(Horizontal(before))
                                                           : NormalizeOrDefault(n);
            V3 const p{-n.y, n.x, 0.0f};
            float const a = AngleBetween(m.velocity_dir_, p);
            float const k = bullet ? 0.5f : 0.35f;
            // The angle is measured to the nearer direction of the tangent p, and a share of it is
            // turned away. At 60 degrees a solid object turns the rider by 21 degrees (0.35) and a
            // bullet by 30 (0.5).
            float const amount = std::clamp(k * (a < kPi / 2.0f ? a : kPi - a), 0.0f, kPi / 2.0f);
            V3 v = TurnHorizontal(before, a < kPi / 2.0f ? -amount : amount);
            v = NormalizeOrDefault(v) * (m.speed_ * (bullet ? 0.7f : 0.9f));
            // A moving object adds 30% of its speed along its own direction, at most 5: a speed of
            // 10 adds 3, and the cap is reached from about 16.7 on.
            if (entity_speed > 0.0f)
                v += e.entity_velocity / entity_speed * std::clamp(0.3f * entity_speed, 0.0f, 5.0f);
            SetVelocity(m, v);
            PushImpulse(ctx, m.position_, UnitHorizontal(v - before));
            acted = true;
        }
        if (e.Has(kCodePush) && entity_speed > 0.0f) {
            V3 const mid = (cap.a + cap.b) * 0.5f;
            // Pushes only a rider on the side the object is moving toward; one behind it is not
            // dragged along.
            if (math::dot(Horizontal(m.position_ - mid), e.entity_velocity) > 0.0f) {
                V3 const v = Velocity(m);
                // Covers a fifth of the gap to eight times the object's velocity. From rest, an
                // object at 2 gives 16 * 0.2 = 3.2, and the push repeats in each step it applies.
                SetVelocity(m, v + (e.entity_velocity * 8.0f - v) * 0.2f);
                PushImpulse(ctx, m.position_, UnitHorizontal(Velocity(m) - before));
                acted = true;
            }
        }
        if (e.Has(kCodeBounce)) {
            V3 const n = Horizontal(m.position_ - c);
            V3 const v = Velocity(m);
            // Bounces only a rider who moves toward the obstacle. Without this test a rider
            // already leaving would be mirrored back into it.
            if (math::length_sq(n) > 0.0f && math::dot(v, n) < 0.0f) {
                V3 const p{-n.y, n.x, 0.0f};
                V3 out;
                // At almost no horizontal speed there is no usable heading to mirror, so the rider
                // is sent along the tangent at 0.1 or more.
                if (m.speed_ <= 0.1f || math::length(Horizontal(v)) < 0.1f) {
                    out = NormalizeOrDefault(p) * std::max(0.1f, math::dot(p, e.entity_velocity));
                    out.z = 0.0f;
                } else {
                    float const cos_a = std::clamp(math::dot(m.velocity_dir_, p) / math::length(p), -1.0f, 1.0f);
                    float const a = std::acos(cos_a);
                    // Mirrored at the obstacle's tangent: the side decides the turn's sign.
                    float const side = (v.x * p.y - v.y * p.x) > 0.0f ? 1.0f : -1.0f;
                    // Turning by twice the angle to the tangent mirrors the heading: a rider
                    // coming in at 30 degrees turns by 60 and leaves at 30 on the other side.
                    out = TurnHorizontal(v, side * 2.0f * a);
                    // The cap falls from half the effective top speed at a turn of 0 to 6 at a
                    // turn of 180 degrees or more. Below it the rider keeps at least 75% of the
                    // speed: 20 at a turn of 60 degrees gives 15, since cos is only 0.5. A faster
                    // obstacle raises the result to its own speed, still within the cap.
                    float const cap_speed = math::remap_clamped(2.0f * a, 0.0f, kPi, EffectiveLimit(m.top_speed_) / 2.0f, 6.0f);
                    float const speed =
                        std::min(cap_speed, std::max(entity_speed, m.speed_ * std::max(0.75f, std::cos(2.0f * a))));
                    out = NormalizeOrDefault(out) * speed;
                }
                SetVelocity(m, out);
                V3 const change = out - v;
                ctx.PushAt(Bounce, m.position_);
                // The impulse grows with the change of velocity and is full from 10 on; a change
                // of 5 gives a vector of length 0.5.
                PushImpulse(ctx, m.position_,
                            UnitHorizontal(change) * std::min(math::length(change) / 10.0f, 1.0f));
                acted = true;
                if (math::length(change) > 40.0f && !m.tumbling_) {
                    m.fall_reason_ = kFallBounce;
                    m.tumbling_ = 1;
                    // Leaves before the keep-clear nudge and the Collision event, so a bounce that
                    // ends in a fall reports only Bounce and the impulse.
                    return;
                }
            }
        }
        if (e.Has(kCodeKeepClear)) {
            V3 const away = m.position_ - c;
            // Moves the position, not the velocity, by 6 mm a step, straight away from the axis
            // point and thus also vertically.
            if (math::length_sq(away) > 0.0f)
                m.position_ += NormalizeOrDefault(away) * 0.006f;
        }
        if (e.Has(kCodeReportTouch) && acted)
            ctx.PushAt(TreeTrunkHit, m.position_);
        if (acted || math::length(Velocity(m) - before) > 5.0f) {
            GameEvent hit;
            hit.type = Collision;
            hit.time = ctx.time;
            hit.position = m.position_;
            ns_events::bytes_t<28, 4> payload;
            // The object's sub type fills the first four bytes of the payload.
            std::memcpy(payload.bytes.data(), &e.sub_type, sizeof e.sub_type);
            hit.payload.value = payload;
            ctx.PushOncePerStep(std::move(hit));
        }
        if (bullet) {
            auto const swing_age = ctx.EventAge(PoleSwing);
            // A swing no older than 0.2 s turns the contact into a return of the bullet; otherwise
            // the rider is reported as hit. Both ways draw random ids from `draws`.
            if (swing_age && *swing_age <= 0.2f) {
                PushBulletSentBack(m, ctx, e, draws);
                LOG_W << "Hit while slapping!";
            } else {
                PushBulletHit(ctx, e, draws);
            }
        }
    }
}

// Starts a pole swing when a swing control goes down. It picks a side, looks for the nearest
// object to aim at, sends back the live bullets in reach, and pushes the PoleSwing event whose age
// AddObjectCollisions tests.
void ApplyPoleSwing(PlayerMotion& m, PlayerMotion const& previous, PlayerStepContext& ctx,
                    control_record_t const& controls, control_record_t const& previous_controls,
                    std::vector<ContactEntry> const& contacts, player_step_block_t& block) {
    using enum EControl;
    // Any swing control held in the previous step blocks a new swing, so holding one gives a
    // single swing, and changing sides needs a step with all three released.
    for (EControl s : {PoleSwingRight, PoleSwingLeft, PoleSwingSteered})
        if (IsActive(previous_controls[s]))
            return;
    auto const age = ctx.EventAge(PoleSwing);
    // The next swing has to wait until the last one is more than half a second old; an age of
    // exactly 0.5 still blocks.
    if (age && !(*age > 0.5f))
        return;
    // Side 1 swings to the right, side 0 to the left.
    int side;
    // With several controls down at once, right wins over steered and steered over left.
    if (IsActive(controls[PoleSwingRight]))
        side = 1;
    else if (IsActive(controls[PoleSwingSteered]))
        side = m.last_steer_side_;
    else if (IsActive(controls[PoleSwingLeft]))
        side = 0;
    else
        return;

    V3 const facing = FacingDirection(m);
    V3 const left = math::cross(m.up_, facing);
    // The fallback target, 2 m out on the swing's side, is used when no contact qualifies.
    V3 const reach = side == 0 ? m.position_ + left * 2.0f : m.position_ - left * 2.0f;
    V3 target = reach;
    math::Vec2<float> const hf{facing.x, facing.y};
    // Sides and "behind" are judged on the ground plane, so a rider facing straight up or down
    // skips the search and sends no bullet back.
    if (math::length_sq(hf) > math::zero_length_sq) {
        float best = 5.0f;
        for (ContactEntry const& e : contacts) {
            if (!e.capsule || !(e.Has(kCodeDeflect) || e.Has(kCodePush) || e.Has(kCodeBounce)))
                continue;
            V3 const mid = (e.capsule->a + e.capsule->b) * 0.5f;
            math::Vec2<float> const rel{mid.x - m.position_.x, mid.y - m.position_.y};
            bool const on_left = hf.x * rel.y - hf.y * rel.x > 0.0f;
            bool const other_side = on_left != (side == 0);
            bool const behind = math::dot(rel, hf) <= 0.0f;
            // A contact is dropped only if it is at least 0.5 m away, on the opposite side and
            // behind, all at once. Objects ahead count on either side.
            if (math::length(rel) >= 0.5f && other_side && behind)
                continue;
            float const d = math::length(mid - m.position_);
            // Every live bullet within 3 m goes back, not just the nearest one; the target below
            // is a separate choice of the closest object within 5 m.
            if (d < 3.0f && IsLiveBullet(e, ctx))
                PushBulletSentBack(m, ctx, e, block);
            if (d < best) {
                best = d;
                target = mid;
            }
        }
    }
    // The draws follow a fixed order: those of returned bullets first, then the sound, then the
    // swing's id.
    float const bit = RandomFloatAt(block.random_draws_++);
    ctx.PlaySound(bit < 0.5f ? "pole_swing0" : "pole_swing1");
    GameEvent e;
    e.type = PoleSwing;
    e.time = ctx.time;
    e.position = GetPlayerFeetPoint(previous);
    ns_events::bytes_t<37, 20> payload;
    auto const id = static_cast<std::uint32_t>(RandomFloatAt(block.random_draws_++) * 4294967040.0f);
    // The flag names the arm the posture pulls: 1 the right arm, so a left swing moves the left arm.
    std::uint8_t const right = side == 1 ? 1 : 0;
    // Payload layout: the id in bytes 0 to 3, the target point from byte 4 and the arm flag in
    // byte 16. The announcement below carries the same id, flag and target.
    std::memcpy(payload.bytes.data(), &id, sizeof id);
    std::memcpy(payload.bytes.data() + 4, &target, sizeof target);
    payload.bytes[16] = right;
    e.payload.value = payload;
    ctx.PushOncePerStep(std::move(e));
    // In a room with others the swing is announced to them.
    if (ctx.multiplayer) {
        auto const& others = ctx.multiplayer->participants_.clients_;
        bool const anyone =
            std::any_of(others.begin(), others.end(), [&](client_uid_t id) { return id != ctx.participant_id; });
        if (anyone) {
            GameEvent announced;
            MakeEventPoleSwingAnnounced(announced, ctx.participant_id, id, right, ctx.time,
                                        GetPlayerFeetPoint(previous), target);
            ctx.PushOncePerStep(std::move(announced));
        }
    }
}

}  // namespace game
