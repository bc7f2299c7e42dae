/*
 * Runs the snowballs and ramps that players throw and place, from the touch on the screen to the
 * removal of the snowball. A touch does not create an entity: Fire only pushes an event into the
 * history, and the entity is built when that event turns up among the frame's events. Slaps and
 * hits arrive as events too and change the snowball found by its id. The state of each snowball
 * and ramp lives in its entity's data, and the last sample of a snowball's trail is the position
 * used for collisions, recorded hits and sound. Within one update, events are applied first, then
 * everything moves, then input is read and the sounds are requested.
 */
#include "game_src/general_handlers/weapons_handler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/events/sound_request.h"
#include "game_src/events/weapon_trigger.h"
#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/general_handlers/playbuttons/play_buttons_state.h"
#include "game_src/general_handlers/playbuttons/screen_button.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/player/player_state.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/world/weapon_data.h"
#include "kestel_src/input_state.h"
#include "math_src/direction.h"
#include "util_src/log.h"

namespace game {
namespace {

using enum EEvent;
using S = EGameItemSub;
using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;
using ns_entitydata::WeaponBullet;
using ns_entitydata::WeaponObstacle;

constexpr float kBulletBox = 40.0f;              // m: half the side of a snowball's index box
constexpr float kObstacleBox = 25.0f;            // m: the same for a ramp
constexpr float kNoCollisionFor = 0.15f;         // s after the throw: clear of the thrower's surroundings
constexpr float kExpireAfter = 15.0f;            // s of flight
constexpr float kRemoveAfterHit = 5.0f;          // s
constexpr float kObstacleShapedFor = 5.0f;       // s: older ramps keep their last shapes
constexpr float kOwnObstacleClearFor = 0.2f;     // s: a fresh own ramp does not catch its placer
constexpr float kSinkSpeed = 19.64f;             // m/s a snowball above the ground sinks
constexpr float kHomingStartSq = 1.929f;         // (1.389 m/s)^2: slower snowballs do not steer
constexpr float kHitSlowdown = 2.7777777f;       // m/s (10 km/h) after hitting a rider
constexpr float kLoudWithin = 50.0f;             // m
constexpr float kDegenerateSq = 4.76837158e-7f;  // 2^-21

// What a snowball can hit besides riders: everything but riders, weapons and nets.
bool StopsSnowballs(S sub) {
    switch (sub) {
        case S::Character_PlayerProxy:
        case S::Character_MultiplayerFrameProxy:
        case S::Weapon_Proxy_WeaponBullet0:
        case S::Weapon_Proxy_WeaponObstacle0:
        case S::Net_GarsGard_Aligned0:
        case S::Net_GarsGard_Aligned1:
        case S::Net_GarsGard_Straight0:
        case S::Net_GarsGard_Straight1:
            return false;
        default:
            return true;
    }
}

math::BoundingBox Cube(V3 centre, float half) {
    return math::box_from_min_max(centre - V3{half, half, half}, centre + V3{half, half, half});
}

// Without a scene or its grids the ground counts as a flat plane at height 0, so snowballs and
// ramps still have something to rest on.
float HeightAt(SessionInfo const& info, V2 p) {
    EditorScene const* scene = info.editor_scene_;
    if (!scene || scene->grids_.heights_.empty() || scene->grids_.material_idx_.empty())
        return 0.0f;
    return ns_scene::SampleHeight(scene->grids_.heights_, scene->grids_.material_idx_, scene->world_min_,
                                  scene->world_max_, p);
}

// A request without a position is for sounds not tied to a place. Continuous sounds clear
// one_shot; Sounds requests them on every update and sets their volume to 0 when they should not
// be heard.
sound_request_t Sound(float now, std::string_view name, float volume, std::optional<V3> at,
                      bool continuous = false) {
    sound_request_t r;
    r.time = now;
    r.SetName(name);
    r.volume = volume;
    r.position = at;
    r.one_shot = continuous ? 0 : 1;
    return r;
}

// Builds a 64-bit id from two draws on the shared random cursor. The cursor moves on before each
// draw and only its low 16 bits select the entry, so the index wraps from 65535 to 0.
std::uint64_t RandomId(SessionMutator& mutator) {
    std::uint64_t& cursor = mutator.immortal_.Data().random_cursor_;
    auto const word = [&] {
        return static_cast<std::uint64_t>(RandomDoubleAt(++cursor & 0xFFFFu) * 4294967295.0);
    };
    // Drawn in a statement of its own because the order of two word() calls within one expression
    // is unspecified, and the halves could then swap.
    std::uint64_t const high = word();
    return high << 32 | word();
}

// Uses the same cursor as RandomId, so each call also shifts the ids drawn afterwards.
bool Coin(SessionMutator& mutator) {
    std::uint64_t& cursor = mutator.immortal_.Data().random_cursor_;
    return RandomFloatAt(++cursor & 0xFFFFu) < 0.5f;
}

// Gives null when the entity has no data or data of another type, so callers must test the result.
// The entity keeps ownership.
template <typename T>
T* DataOf(EntityTree& tree, std::uint32_t id) {
    return dynamic_cast<T*>(tree.entity(id).data_.get());
}

// Who a throw may aim at: the room's other players with a known position, only those of the shared
// challenge when the local player runs it, else only those outside it.
struct target_choice_t {
    std::optional<std::uint32_t> uid;
};

// False for everybody when no challenge is active or the active one is not in the map. The local
// player and the others then compare equal, and the whole room can be aimed at.
bool InActiveChallenge(SceneParticipants const& p, client_uid_t uid) {
    if (!p.active_challenge_)
        return false;
    auto const it = p.challenges_.find(*p.active_challenge_);
    if (it == p.challenges_.end())
        return false;
    return std::any_of(it->second.members.begin(), it->second.members.end(),
                       [uid](member_t const& m) { return m.uid == uid; });
}

}  // namespace

// Picks the nearest eligible player inside a sector beside the skiing direction. There is no
// target when the direction is almost zero, since its angle would mean nothing. On equal distances
// the first player in the list wins.
std::optional<std::uint32_t> ChooseWeaponTarget(MultiplayerSession const& room, V3 from, V2 ski_direction,
                                                int phase) {
    if (math::length_sq(ski_direction) <= kDegenerateSq)
        return std::nullopt;
    SceneParticipants const& p = room.participants_;
    bool const local_in = InActiveChallenge(p, p.local_id_);
    float const a = std::atan2(ski_direction.y, ski_direction.x);
    // Each sector spans 105 degrees: 90 to its own side and 15 across the heading. Skiing along
    // +x, where a is 0, kWeaponShotA covers -90 to +15 degrees and the other shot -15 to +90, so a
    // player straight ahead can be hit with both.
    float const start = phase == kWeaponShotA ? a - 1.5707964f : a - 0.2617994f;
    float const end = phase == kWeaponShotA ? a + 0.2617994f : a + 1.5707964f;
    std::optional<std::uint32_t> best;
    float best_sq = std::numeric_limits<float>::infinity();
    for (client_uid_t uid : p.clients_) {
        if (uid == p.local_id_ || InActiveChallenge(p, uid) != local_in)
            continue;
        std::optional<V3> const at = room.FindClientPosition(uid);
        if (!at || !IsInAngleSector({from.x, from.y}, {at->x, at->y}, start, end))
            continue;
        // The sector test is flat, but the distance includes height, so of two players in the same
        // direction the one at a similar height may win.
        float const d = math::length_sq(*at - from);
        if (d < best_sq) {
            best_sq = d;
            best = uid;
        }
    }
    return best;
}

// Holds no data of its own; everything that lasts between updates sits in the session state or the
// entity tree.
struct Handler_Weapons::Impl {
    void Update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input);

    void AddFired(SessionInfo const& info, SessionMutator& mutator);
    void ApplySlaps(SessionInfo const& info, SessionMutator& mutator);
    void ApplyHits(SessionInfo const& info, SessionMutator& mutator);
    void AddObstacles(SessionInfo const& info, SessionMutator& mutator);
    void StepBullets(SessionInfo const& info, SessionMutator& mutator);
    void StepBullet(SessionInfo const& info, SessionMutator& mutator, std::uint32_t id, WeaponBullet& b);
    void ShapeObstacles(SessionInfo const& info, SessionMutator& mutator);
    void Fire(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input);
    void Sounds(SessionInfo const& info, SessionMutator& mutator);
};

// The order matters. Snowballs are added before slaps and hits are applied, so an event of the
// same frame can find them. Snowballs step before the ramps are reshaped, so they collide with the
// ramp shapes of the previous update. Fire comes after AddFired, so a new shot is not picked up
// within the same update.
void Handler_Weapons::Impl::Update(SessionInfo const& info, SessionMutator& mutator,
                                   kestel::input_state const& input) {
    // A Participant event clears the ramps that are already standing. This is queued before
    // AddObstacles runs, so ramps placed in this very frame are not among them.
    if (info.frame_events_.Contains(Participant))
        for (std::uint32_t id : mutator.entity_tree_.subtype_list(S::Weapon_Proxy_WeaponObstacle0))
            mutator.QueueEntityRemoval(id);
    AddFired(info, mutator);
    ApplySlaps(info, mutator);
    ApplyHits(info, mutator);
    AddObstacles(info, mutator);
    StepBullets(info, mutator);
    ShapeObstacles(info, mutator);
    if (LocalParticipantFightsWithWeapons(info))
        Fire(info, mutator, input);
    Sounds(info, mutator);
}

// Builds one snowball entity per BulletFired event, whoever threw it. The local player's own shots
// take this path as well.
void Handler_Weapons::Impl::AddFired(SessionInfo const& info, SessionMutator& mutator) {
    float const now = info.time_;
    for (GameEvent const* e : info.frame_events_.FindAll(BulletFired)) {
        auto const* fired = e->PayloadIf<BulletFired>();
        if (!fired)
            continue;
        auto bullet = std::make_unique<WeaponBullet>();
        bullet->id = fired->id;
        bullet->kind = fired->kind;
        bullet->charge = fired->charge;
        bullet->position = e->position;
        bullet->velocity = fired->vector;
        // The target is copied only when the flag is set, because Fire writes 0 into the field
        // when it found nobody.
        if (fired->has_target != 0)
            bullet->target = fired->target;
        // The thrower counts as the first to touch the snowball. This stops them from slapping
        // their own throw and keeps the approach sound silent for them.
        bullet->touches.push_back({now, e->position, fired->owner});
        bullet->trail.reserve(WeaponBullet::kTrailSamples);
        // The trail must never be empty: StepBullet, ApplyHits and Sounds read its last sample
        // without checking.
        bullet->trail.push_back({now, e->position});
        EntityTree& tree = mutator.entity_tree_;
        std::uint32_t const id =
            tree.AddBody(S::Weapon_Proxy_WeaponBullet0, Cube(e->position, kBulletBox), now);
        tree.entity(id).data_ = std::move(bullet);
        mutator.PlaySound(Sound(now, "weapon_bullet_fired", 1.0f, std::nullopt));
        LOG_I << "Added bullet" << fired->id;
    }
}

// Sends a flying snowball back along the slap's vector. Slaps for snowballs that are unknown or no
// longer flying are ignored.
void Handler_Weapons::Impl::ApplySlaps(SessionInfo const& info, SessionMutator& mutator) {
    float const now = info.time_;
    for (GameEvent const* e : info.frame_events_.FindAll(BulletSentBack)) {
        auto const* slap = e->PayloadIf<BulletSentBack>();
        std::optional<std::uint32_t> const id =
            slap ? FindWeaponBulletEntity(mutator.entity_tree_, slap->bullet_id) : std::nullopt;
        WeaponBullet* b = id ? DataOf<WeaponBullet>(mutator.entity_tree_, *id) : nullptr;
        if (!b || b->state != WeaponBullet::Flying)
            continue;
        // The last one to touch a snowball cannot slap it again until someone else has, which also
        // swallows a repeated event for the same slap.
        if (!b->touches.empty() && b->touches.back().participant == slap->owner) {
            LOG_D << "Bullet doubleslap?";
            continue;
        }
        b->touches.push_back({now, e->position, slap->owner});
        // Without a target the homing stops and the snowball keeps the direction of the slap. The
        // trail is not reset; StepBullet draws it toward the new position.
        b->target.reset();
        b->position = e->position;
        b->velocity = slap->vector;
        mutator.PlaySound(Sound(now, Coin(mutator) ? "weapon_bullet_slapped0" : "weapon_bullet_slapped1",
                                1.0f, e->position));
        LOG_D << "Bullet slapped!";
    }
}

// Ends the flight of a snowball that hit a rider. The state leaves Flying, so a second hit event
// for the same snowball is skipped.
void Handler_Weapons::Impl::ApplyHits(SessionInfo const& info, SessionMutator& mutator) {
    float const now = info.time_;
    for (GameEvent const* e : info.frame_events_.FindAll(BulletHit)) {
        auto const* hit = e->PayloadIf<BulletHit>();
        if (!hit)
            continue;
        // The id travels as two 32-bit words, low word first: words 5 and 1 give 1 x 2^32 + 5 =
        // 4294967301. The widening has to come before the shift, or the high word would be lost.
        std::uint64_t const bullet_id = std::uint64_t{hit->words[1]} << 32 | hit->words[0];
        std::optional<std::uint32_t> const id = FindWeaponBulletEntity(mutator.entity_tree_, bullet_id);
        WeaponBullet* b = id ? DataOf<WeaponBullet>(mutator.entity_tree_, *id) : nullptr;
        if (!b || b->state != WeaponBullet::Flying)
            continue;
        float const speed = math::length(b->velocity);
        b->state = WeaponBullet::HitParticipant;
        b->hit_time = now;
        b->hit_position = b->trail.back().position;
        // Saved before the velocity is scaled down below, so the speed of the impact stays
        // available.
        b->hit_velocity = b->velocity;
        b->hit_participant = hit->target_client();
        b->position = e->position;
        // Keeps the direction and sets the speed to 10 km/h: at 20 m/s the factor is about 0.139,
        // leaving 2.78 m/s. A motionless snowball would divide by zero, so it gets a zero velocity
        // instead.
        b->velocity = speed > 0.0f ? b->velocity * (kHitSlowdown / speed) : V3{};
        mutator.PlaySound(Sound(now, "weapon_bullet_hitplayer", 1.0f, e->position));
        LOG_D << "Bullet hitted player!";
    }
}

// Reads the six values in the order Fire writes them: position x, y, z, direction x, y, then
// charge. Both places have to change together.
void Handler_Weapons::Impl::AddObstacles(SessionInfo const& info, SessionMutator& mutator) {
    float const now = info.time_;
    for (GameEvent const* e : info.frame_events_.FindAll(ObstaclePlaced)) {
        auto const* placed = e->PayloadIf<ObstaclePlaced>();
        if (!placed)
            continue;
        auto obstacle = std::make_unique<WeaponObstacle>();
        obstacle->position = {placed->values[0], placed->values[1], placed->values[2]};
        obstacle->direction = {placed->values[3], placed->values[4]};
        obstacle->charge = placed->values[5];
        obstacle->id = placed->id;
        obstacle->kind = placed->kind;
        obstacle->owner = placed->owner;
        EntityTree& tree = mutator.entity_tree_;
        std::uint32_t const id =
            tree.AddBody(S::Weapon_Proxy_WeaponObstacle0, Cube(obstacle->position, kObstacleBox), now);
        // Requested before the data moves into the entity, since obstacle is null after that and
        // its position could no longer be read.
        mutator.PlaySound(Sound(now, "weapon_obstacle_released0", 1.0f, obstacle->position));
        tree.entity(id).data_ = std::move(obstacle);
    }
}

void Handler_Weapons::Impl::StepBullets(SessionInfo const& info, SessionMutator& mutator) {
    // A copy: the steps may queue removals but never add entities of this sub-type.
    std::vector<std::uint32_t> const ids = mutator.entity_tree_.subtype_list(S::Weapon_Proxy_WeaponBullet0);
    for (std::uint32_t id : ids)
        if (WeaponBullet* b = DataOf<WeaponBullet>(mutator.entity_tree_, id))
            StepBullet(info, mutator, id, *b);
}

// Moves one snowball, extends its trail, tests it for collisions and decides whether it goes. Once
// it is no longer flying its sample stays put and it has no shapes; it only waits for its removal.
void Handler_Weapons::Impl::StepBullet(SessionInfo const& info, SessionMutator& mutator, std::uint32_t id,
                                       WeaponBullet& b) {
    float const now = info.time_;
    float const dt = info.step_;
    EntityTree& tree = mutator.entity_tree_;
    V3 const last = b.trail.back().position;
    // Freezes the result of a flight. It is called after the new trail sample has been added, so
    // the recorded hit position is this step's sample and not the previous one.
    auto const end = [&](std::int32_t state) {
        b.state = state;
        b.hit_time = now;
        b.hit_position = b.trail.back().position;
        b.hit_velocity = b.velocity;
    };

    if (b.state == WeaponBullet::Flying) {
        // Homing: steer toward the target unless it is close, the snowball slow, or the target behind.
        std::optional<V3> goal;
        // The local player is looked up in the player state and the others through the room.
        // Without a room or a known position there is no goal, and the snowball flies on
        // unsteered.
        if (b.target) {
            MultiplayerSession const* room = info.session_state_.multiplayer_.get();
            if (room && *b.target == room->participants_.local_id_)
                goal = GetPlayerCenterPosition(info.players_[0]);
            else if (room)
                goal = room->FindClientPosition(*b.target);
        }
        float const speed_sq = math::length_sq(b.velocity);
        // The 4 is a squared distance: within 2 m of the target the snowball stops steering.
        if (goal && math::length_sq(*goal - last) > 4.0f && speed_sq >= kHomingStartSq) {
            float const speed = std::sqrt(speed_sq);
            V3 const desired = math::NormalizeWithLength(*goal - last).first * speed;
            // Turns the velocity toward the goal and restores its length, so steering never
            // changes the speed. A step of 0.05 s blends halfway; from 0.1 s on it turns fully.
            // Both vectors have the same length and are at most 90 degrees apart, so the blend
            // cannot shrink to zero before it is normalised.
            if (math::dot(desired, b.velocity) >= 0.0f)
                b.velocity = math::NormalizeWithLength(b.velocity +
                                                       (desired - b.velocity) * std::min(10.0f * dt, 1.0f))
                                 .first *
                             speed;
        }
        // Flight: on along the velocity, sinking toward the ground and never below it.
        V3 p = b.position + b.velocity * dt;
        // The position is the centre of the ball, so its lowest allowed height is one radius above
        // the terrain.
        float const ground = HeightAt(info, {p.x, p.y}) + b.radius;
        if (p.z > ground)
            p.z -= kSinkSpeed * dt;
        // Sinking uses a constant speed and can overshoot: half a metre above the ground, a step
        // of 0.05 s sinks 0.98 m, and the clamp brings the ball back to the surface.
        p.z = std::max(p.z, ground);
        // Measured after the clamp, so the distance is the way really covered, including the
        // sinking.
        b.distance += math::length(p - b.position);
        b.position = p;
    }
    // The trail follows the simulated position with a short delay that smooths jumps such as those
    // after a slap. A step of 0.01 s closes half the gap, and from 0.02 s on it closes all of it.
    V3 const sample =
        b.state == WeaponBullet::Flying ? last + (b.position - last) * std::min(50.0f * dt, 1.0f) : last;
    AddWeaponTrailSample(b.trail, now, sample);

    Entity& body = tree.MoveBody(id, Cube(sample, kBulletBox), 0);
    float const age = now - body.tag_;
    // The shapes are rebuilt in each step, so a snowball has none while it is fresh or after its
    // flight has ended, and nothing can collide with it then.
    body.shapes_.clear();
    if (b.state == WeaponBullet::Flying && age > kNoCollisionFor) {
        V3 const moved = sample - last;
        float const len = math::length(moved);
        // The capsule is nearly a sphere: its axis is a twentieth of the radius long, so that it
        // does not have zero length. Direction and speed come from the trail, with a fixed
        // direction for a ball that did not move and speed 0 for an empty time step.
        body.shapes_.push_back(collision_shape_t{
            .geometry = math::Capsule{sample, sample - V3{0.0f, 0.0f, 0.05f * b.radius}, b.radius},
            .direction = len > 0.0f ? moved / len : V3{0.0f, 1.0f, 0.0f},
            .speed = dt > 0.0f ? len / dt : 0.0f});
        // Anything but riders, weapons and nets stops it.
        std::vector<std::uint32_t> near;
        // Gathers candidates within four radii, leaving out the snowball itself; the exact overlap
        // test follows for each of them.
        tree.CollectShapedInSphere({sample, 4.0f * b.radius}, {sample, 4.0f * b.radius}, id, near);
        for (std::uint32_t other : near) {
            Entity const& e = tree.entity(other);
            if (!StopsSnowballs(e.subtype_) || !AnyShapeOverlaps({body.shapes_.data(), body.shapes_.size()},
                                                                 {e.shapes_.data(), e.shapes_.size()}))
                continue;
            // The first real overlap ends the flight and the loop, so one step records a single
            // hit and plays a single sound.
            end(WeaponBullet::HitObstacle);
            mutator.PlaySound(Sound(now, "weapon_bullet_hitobstacle", 1.0f, b.hit_position));
            break;
        }
        // Checked again because the loop above may just have ended the flight; a hit in the last
        // step must not be overwritten as expired.
        if (b.state == WeaponBullet::Flying && age > kExpireAfter)
            end(WeaponBullet::Expired);
    }

    V3 const at = b.trail.back().position;
    V2 const lo = info.scene_proxy_.world_min_;
    V2 const hi = info.scene_proxy_.world_max_;
    // Only the horizontal position is compared with the world's edges, and leaving them removes a
    // snowball in whatever state it is.
    bool const outside = at.x < lo.x || at.y < lo.y || at.x > hi.x || at.y > hi.y;
    // Covers expired snowballs as well as hits, since both set the hit time. One that stopped at
    // 100.0 s stays until just after 105.0 s.
    bool const spent = b.state != WeaponBullet::Flying && b.hit_time && now - *b.hit_time > kRemoveAfterHit;
    if (outside || spent)
        mutator.QueueEntityRemoval(id);
}

// Recomputes the beams of the young ramps from their age and the terrain below them.
void Handler_Weapons::Impl::ShapeObstacles(SessionInfo const& info, SessionMutator& mutator) {
    float const now = info.time_;
    EntityTree& tree = mutator.entity_tree_;
    MultiplayerSession const* room = info.session_state_.multiplayer_.get();
    for (std::uint32_t id : tree.subtype_list(S::Weapon_Proxy_WeaponObstacle0)) {
        Entity& e = tree.entity(id);
        auto const* o = dynamic_cast<WeaponObstacle const*>(e.data_.get());
        float const age = now - e.tag_;
        // Has to come before the clearing below; otherwise an old ramp would lose its shapes and
        // nothing would build them again.
        if (!o || age >= kObstacleShapedFor)
            continue;
        e.shapes_.clear();
        bool const own = room && o->owner == room->participants_.local_id_;
        // The shapes are already cleared here, so the player's own ramp is passable at first,
        // while a ramp of another player collides from its first update on.
        if (own && age < kOwnObstacleClearFor)
            continue;
        weapon_obstacle_shapes_t const shapes =
            MakeWeaponObstacleShapes([&](V2 p) { return HeightAt(info, p); }, *o, age);
        for (math::Capsule c : shapes.beams) {
            // A beam without length gets a short axis pointing down, a twentieth of its radius:
            // 0.01 for a radius of 0.2. The loop works on a copy, so the list of beams is not
            // touched.
            if (math::length_sq(c.b - c.a) == 0.0f)
                c.b = c.a - V3{0.0f, 0.0f, 0.05f * c.radius};
            e.shapes_.push_back(collision_shape_t{.geometry = c, .speed = 0.0f});
        }
    }
}

// Turns the touches of this frame into at most one shot. Charging, the reset by a challenge and
// the trigger update happen in this order on the trigger kept in the session state.
void Handler_Weapons::Impl::Fire(SessionInfo const& info, SessionMutator& mutator,
                                 kestel::input_state const& input) {
    float const now = info.time_;
    WeaponTriggerState& trigger = mutator.session_state_.weapon_trigger_;
    // The charge grows by one per second up to its maximum, but only while neither button has a
    // press pending.
    if (!trigger.press_a && !trigger.press_b)
        trigger.charge = std::clamp(trigger.charge + info.step_, 0.0f, kWeaponMaxCharge);
    FrameEvents const& frame = info.frame_events_;
    // A challenge that starts, ends or gets its result empties the charge. The trigger is updated
    // as if nobody touched the screen and its answer is dropped, so no shot leaves in this frame.
    if (frame.Contains(ChallengeStarted) || frame.Contains(ChallengeResult) ||
        frame.Contains(ChallengeEnded)) {
        trigger.charge = 0.0f;
        UpdateWeaponTriggerState(trigger, false, false, false, false, now);
        return;
    }

    // The two buttons: touches in the weapon zones at either side of the screen.
    using kestel::einput_phase;
    play_button_positions_t const zones = GetPlayButtonsPositions(ScreenAspect(info), true);
    bool pressed[2] = {false, false};
    bool held[2] = {false, false};
    for (kestel::touch_t const& t : input.touches_rel) {
        if (t.pos.y <= zones.zone_y0 || t.pos.y >= zones.zone_y1)
            continue;
        // Side 0 is the left zone and side 1 the right one; touches between them or exactly on a
        // border belong to neither.
        int const side = t.pos.x < zones.zone_left_x1 ? 0 : t.pos.x > zones.zone_right_x0 ? 1 : -1;
        if (side < 0)
            continue;
        // A tap that begins and ends within one frame counts as pressed and as held, so it is not
        // lost. The results are combined over all touches, so several fingers on one side act as
        // one button.
        pressed[side] =
            pressed[side] || t.phase == einput_phase::began || t.phase == einput_phase::began_ended;
        held[side] = held[side] || t.phase == einput_phase::began || t.phase == einput_phase::held ||
                     t.phase == einput_phase::began_ended;
    }
    // Looks at the charge as it stands before the trigger update, so the sound answers the press
    // at once, whether or not a shot comes of it.
    if ((pressed[0] || pressed[1]) && trigger.charge < kWeaponShotCharge)
        mutator.PlaySound(Sound(now, "weapon_bullet_no_energy", 1.0f, std::nullopt));
    auto const [phase, ramp] =
        UpdateWeaponTriggerState(trigger, pressed[0], pressed[1], held[0], held[1], now);
    if (phase == kWeaponShotNone)
        return;

    PlayerState const& player = info.players_[0];
    V3 const centre = GetPlayerCenterPosition(player);
    V2 const ski = GetSkiDirectionXY(player);
    MultiplayerSession const* room = info.session_state_.multiplayer_.get();
    // Without a room the owner is 0. Sounds uses the same fallback, which is how it recognises the
    // player's own snowballs in a solo game.
    client_uid_t const local = room ? room->participants_.local_id_ : 0;
    GameEvent e;
    // Both buttons together place a ramp at the player's centre along the skis; a single button
    // throws a snowball.
    if (phase == kWeaponShotBoth) {
        MakeEventObstaclePlaced(e, RandomId(mutator), 2, local, now,
                                {centre.x, centre.y, centre.z, ski.x, ski.y, ramp});
    } else {
        // The rider's full speed is added to the throw whatever direction they move in: 15 m/s of
        // riding and a throw of 20 m/s give 35 m/s along the skis. The throw itself is level, and
        // the height comes from starting 1 m above the centre.
        float const speed = WeaponThrowSpeed(ramp) + math::length(GetPlayerVelocity(player));
        V3 const velocity = V3{ski.x, ski.y, 0.0f} * speed;
        std::optional<std::uint32_t> const target =
            room ? ChooseWeaponTarget(*room, centre, ski, phase) : std::nullopt;
        MakeEventBulletFired(e, centre + V3{0.0f, 0.0f, 1.0f}, velocity, RandomId(mutator), local, 1,
                             target.value_or(0), target ? 1 : 0, now, ramp);
    }
    // Nothing is created here. AddFired and AddObstacles build the entity once the event is among
    // the frame's events.
    mutator.event_history_.PushEvent(std::move(e));
}

// Requests the continuous sounds anew on each update, plus a knock if the player was slapped.
void Handler_Weapons::Impl::Sounds(SessionInfo const& info, SessionMutator& mutator) {
    float const now = info.time_;
    EntityTree const& tree = mutator.entity_tree_;
    MultiplayerSession const* room = info.session_state_.multiplayer_.get();
    client_uid_t const local = room ? room->participants_.local_id_ : 0;
    V3 const listener = GetPlayerCenterPosition(info.players_[0]);
    std::optional<V3> nearest;
    for (std::uint32_t id : tree.subtype_list(S::Weapon_Proxy_WeaponBullet0)) {
        auto const* b = dynamic_cast<WeaponBullet const*>(tree.entity(id).data_.get());
        // Only flying snowballs last touched by someone else are heard. One the local player threw
        // falls silent for them until another player slaps it back.
        if (!b || b->state != WeaponBullet::Flying ||
            (!b->touches.empty() && b->touches.back().participant == local))
            continue;
        V3 const p = b->trail.back().position;
        if (!nearest || math::length_sq(p - listener) < math::length_sq(*nearest - listener))
            nearest = p;
    }
    bool const loud = nearest && math::length_sq(*nearest - listener) <= kLoudWithin * kLoudWithin;
    // Requested even when no snowball is near, with volume 0 and no position, so that the running
    // sound goes quiet.
    mutator.PlaySound(
        Sound(now, "weapon_bullet_active", loud ? 1.0f : 0.0f, loud ? nearest : std::nullopt, true));
    WeaponTriggerState const& trigger = info.session_state_.weapon_trigger_;
    bool const both = trigger.press_a && trigger.press_b;
    // True when exactly one button is pending; with both, the ramp sound above plays instead, so
    // the two never sound together.
    bool const one = trigger.press_a.has_value() != trigger.press_b.has_value();
    mutator.PlaySound(Sound(now, "weapon_obstacle_holding", both ? 1.0f : 0.0f, std::nullopt, true));
    mutator.PlaySound(Sound(now, "weapon_bullet_holding", one ? 1.0f : 0.0f, std::nullopt, true));
    if (GameEvent const* slapped = info.frame_events_.FindLast(PlayerSlapped))
        mutator.PlaySound(Sound(now, "hit_wood", 0.8f, slapped->position));
}

template class GeneralHandler<weapons_renderdata_t>;

Handler_Weapons::Handler_Weapons() : GeneralHandler("weapons"), impl_(std::make_unique<Impl>()) {}

// Defined here because destroying the unique_ptr needs the complete Impl, which only this source
// file knows.
Handler_Weapons::~Handler_Weapons() = default;

// The last parameter stays unnamed and untouched: this handler reads the touches without marking
// any input as handled.
void Handler_Weapons::impl_update(SessionInfo const& info, SessionMutator& mutator,
                                  kestel::input_state const& input, inputhandled_t&) {
    impl_->Update(info, mutator, input);
}

}  // namespace game
