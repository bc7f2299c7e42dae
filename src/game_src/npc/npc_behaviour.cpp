/*
 * Steers one character per call of UpdateNPC: it may be switched off, it may rethink what it is
 * doing, and then it is moved. Rethinking happens on every third call, and at once in state 0 or
 * after a slap. It gathers neighbours, boils them down to facts_t, checks whether a fact
 * interrupts the state or the state has run out, and picks the next state from a fixed ranking.
 * The state and target kept in NPCData carry the decision over to MoveNPC and to the calls in
 * between.
 */
#include "game_src/npc/npc_behaviour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>

#include "game_src/camera/camera_update.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/npc/npc_data.h"
#include "game_src/npc/npc_motion.h"
#include "game_src/npc/npc_paths.h"
#include "game_src/npc/npc_profile.h"
#include "game_src/session/random_sequences.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/events/sound_request.h"
#include "game_src/camera/terrain_ray.h"
#include "math_src/frustum.h"
#include "math_src/remap.h"
#include "math_src/sector.h"
#include "math_src/segment.h"

namespace game {
namespace {

using ns_entitydata::NPCData;
using V3 = math::Vec3<float>;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegree = kPi / 180.0f;
// A leader must reach 8 km/h to be picked but is dropped only below 4 km/h, so one whose speed
// wavers around either limit is not picked and dropped in turn.
constexpr float kLeaderSpeedSq = 4.938272f;     // 8 km/h, squared
constexpr float kFollowEndSpeedSq = 1.234568f;  // 4 km/h, squared
constexpr float kMakeWaySpeed = 2.0f / 3.6f;    // m/s, within 1.5 m of the one passing

// Everything one call works with.
struct step_t {
    Entity& self;
    NPCData& d;
    NPCProfile const& profile;
    SceneProxy const& terrain;
    SessionInfo const& info;
    SessionMutator& mutator;
    EntityTree& tree;
    std::uint64_t& random_cursor;  // the session's
    float now = 0.0f;
};

// What the scans found this call.
struct facts_t {
    bool slapped = false;
    std::optional<V3> detour;
    std::optional<std::uint32_t> approaching;
    std::optional<std::uint32_t> hunter;
    std::optional<std::uint32_t> hitter;
    std::optional<std::uint32_t> prey;
    std::optional<std::uint32_t> leader;
};

V3 dir_of(dir_len_t const& m) {
    return {m.x, m.y, m.z};
}

V3 on_ground(SceneProxy const& terrain, float x, float y) {
    return {x, y, TerrainHeight(terrain, x, y)};
}

// A state keeps its target's id across calls while the entity may go. The range is tested before
// the slot is read, and a subtype of None marks an empty slot.
bool is_live(EntityTree const& tree, std::optional<std::uint32_t> id) {
    return id && *id < tree.slot_count() && tree.entity(*id).subtype_ != EGameItemSub::None;
}

bool listed(NPCProfile::sub_list_t const& list, EGameItemSub sub) {
    return std::find(list.begin(), list.end(), sub) != list.end();
}

// The other one is a character in one of `states` aimed at `id`.
bool aims_at(Entity const& other, std::uint32_t id, std::initializer_list<std::uint32_t> states) {
    // An empty target equals no id, so a character without a target aims at nobody.
    NPCState const& s = ReadNPCState(other);
    return s.target_entity_ == id && std::find(states.begin(), states.end(), s.state_) != states.end();
}

// Degrees between sector k's direction and a heading given in degrees, in [0, 180].
float sector_off_heading(int k, float heading_degrees) {
    // Sector 39 lies at 351 degrees; against a heading of 5 the difference is 346, which folds to
    // 14. The fmod lets headings beyond a full turn through.
    float d = std::fmod(std::fabs(static_cast<float>(k) * 9.0f - heading_degrees), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

math::Vec2<float> sector_direction(int k) {
    float const a = static_cast<float>(k) * 9.0f * kDegree;
    return {std::cos(a), std::sin(a)};
}

// --- 1. Switch off and on.

// False when the character sits this call out: no shape, no movement.
bool switch_on_or_off(Entity& self, NPCData& d, SessionInfo const& info, EntityTree& tree) {
    // Counted even while switched off, so the rhythm of every third call in UpdateNPC runs on.
    ++d.call_counter_;
    bool const room = info.session_state_.multiplayer_ != nullptr;
    bool const waiting = d.challenge_only_ != 0 && info.event_history_.ActiveChallengePayload() == nullptr;
    // A multiplayer room switches the character off even during a challenge; otherwise only one
    // marked challenge_only_ waits for a challenge to start.
    if (room || waiting) {
        d.active_ = 0.0f;
        tree.MoveBody(self.id_, math::BoundingBox(self.box_), 1);
        return false;
    }
    d.active_ = 1.0f;
    // A character that already has shapes keeps its body as it is.
    if (self.shapes_.empty())
        tree.MoveBody(self.id_, math::BoundingBox(self.box_), 3);
    return true;
}

// --- 3. Slapped: a pole swing under half a second old that landed within 3 m.

bool is_slapped(NPCData const& d, EventHistory const& history, float now) {
    // The same swing stays young enough for half a second of calls; UpdateNPC sets knocked_ after
    // the first of them, and this test keeps the later ones from slapping again.
    if (d.knocked_ != 0)
        return false;
    std::optional<float> const age = history.TimeSinceLast(EEvent::PoleSwing, now);
    auto const* swing = history.NewestPayload<EEvent::PoleSwing>();
    // The negated less-than also refuses an age that is NaN.
    if (!age || !(*age < 0.5f) || swing == nullptr)
        return false;
    V3 at;  // after the swing's 32-bit value
    std::memcpy(&at, swing->bytes.data() + 4, sizeof at);
    return math::length_sq(at - d.position_) < 9.0f;
}

// --- 4. Neighbour scan.

void scan_neighbours(step_t& s) {
    NPCData& d = s.d;
    // The lists live in NPCData from call to call, so they are emptied first and the finders that
    // walk them see only this scan's ids.
    d.moving_neighbours_.clear();
    d.still_neighbours_.clear();
    entity_sphere_t const sphere{on_ground(s.terrain, d.position_.x, d.position_.y), s.profile.look_ahead_};
    s.tree.CollectSplitByMoving(sphere, sphere, s.self.id_, d.moving_neighbours_, d.still_neighbours_);
}

// --- 6. Neighbour facts.

std::optional<std::uint32_t> find_approaching(step_t const& s) {
    NPCData const& d = s.d;
    float const look = s.profile.look_ahead_;
    V3 const me = d.position_;
    V3 const heading = dir_of(d.motion_);
    math::Vec4<float> const own = FastestShapeMotion(s.self);
    // Both positions are carried one motion further, so the test below compares the gap now with
    // the gap if both keep going.
    V3 const me_later = me + V3{own.x, own.y, own.z} * own.w;
    math::Line3<float> const lane{me, me + heading * (look / 2.0f)};
    std::optional<std::uint32_t> nearest;
    float nearest_sq = look * look;
    for (std::uint32_t const id : d.moving_neighbours_) {
        Entity const& other = s.tree.entity(id);
        // One that is already making way for this character (1) or following it (5) is left out,
        // or the two would keep reacting to each other.
        if (aims_at(other, s.self.id_, {1, 5}))
            continue;
        V3 const at = other.box_.centre;
        if (!IsAheadOf(me, heading, at))
            continue;
        math::Vec4<float> const m = FastestShapeMotion(other);
        V3 const at_later = at + V3{m.x, m.y, m.z} * m.w;
        if (math::length(at_later - me_later) > math::length(at - me))
            continue;
        // The lane is half the look-ahead long and 3 m wide to each side. With a look-ahead of 20
        // it ends at 10 m: a neighbour 12 m straight ahead is 2 m from its end and counts, one at
        // 14 m does not.
        if (math::PointSegmentDistanceSq(at, lane) > 9.0f)
            continue;
        float const flat_sq = (at.x - me.x) * (at.x - me.x) + (at.y - me.y) * (at.y - me.y);
        if (flat_sq < nearest_sq) {
            nearest_sq = flat_sq;
            nearest = id;
        }
    }
    return nearest;
}

// State 8 is the hunt, so this finds a character hunting this one. With several, the last in the
// list is taken, while find_prey and find_leader take the first.
std::optional<std::uint32_t> find_hunter(step_t const& s) {
    std::optional<std::uint32_t> hunter;
    for (std::uint32_t const id : s.d.moving_neighbours_) {
        Entity const& other = s.tree.entity(id);
        if (other.base_type_ == EGameItemBaseType::NPC && aims_at(other, s.self.id_, {8}))
            hunter = id;
    }
    return hunter;
}

std::optional<std::uint32_t> find_hitter(step_t const& s) {
    Entity const& self = s.self;
    // Only a character whose first and last shapes are both capsules can be knocked over.
    if (self.shapes_.empty() || !std::holds_alternative<math::Capsule>(self.shapes_.front().geometry) ||
        !std::holds_alternative<math::Capsule>(self.shapes_.back().geometry))
        return std::nullopt;
    // Collisions count only inside the camera's view; the frustum test also spares the tree query
    // for characters out of sight.
    math::Frustum view;
    view.corners_ = CameraFrustumCorners(s.info.camera_);
    view.make_planes();
    if (!view.test_rect(self.box_))
        return std::nullopt;
    std::optional<std::pair<std::uint32_t, float>> const touch = s.tree.QueryAroundEntity(self.id_);
    if (!touch)
        return std::nullopt;
    Entity const& other = s.tree.entity(touch->first);
    // The query only names a candidate. The shapes themselves must overlap, and subtypes in
    // unshaken_by_ do not knock this character.
    if (!AnyShapeOverlaps({self.shapes_.data(), self.shapes_.size()}, {other.shapes_.data(), other.shapes_.size()}) || listed(s.profile.unshaken_by_, other.subtype_))
        return std::nullopt;
    return touch->first;
}

std::optional<std::uint32_t> find_prey(step_t const& s) {
    for (std::uint32_t const id : s.d.moving_neighbours_) {
        if (listed(s.profile.prey_, s.tree.entity(id).subtype_))
            return id;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> find_leader(step_t const& s) {
    V3 const me = s.d.position_;
    V3 const heading = dir_of(s.d.motion_);
    for (std::uint32_t const id : s.d.moving_neighbours_) {
        Entity const& other = s.tree.entity(id);
        V3 const at = other.box_.centre;
        // A leader must be at least 5 m off, so following does not begin right behind it, and no
        // more than 1 m higher, the same limit at which aim_follow gives up.
        if (FastestShapeSpeedSq(other) < kLeaderSpeedSq || !IsAheadOf(me, heading, at) ||
            math::length_sq(at - me) < 25.0f || at.z - me.z > 1.0f || !listed(s.profile.followed_, other.subtype_))
            continue;
        // A slapped character (3) leads nowhere, and one that follows this character would close a
        // ring of two.
        if (ReadNPCState(other).state_ == 3 || aims_at(other, s.self.id_, {5}))
            continue;
        return id;
    }
    return std::nullopt;
}

facts_t gather_facts(step_t& s, bool slapped) {
    facts_t f;
    f.slapped = slapped;
    // A character already on a detour (2) looks for no other, so its path is not rebuilt at every
    // decision.
    if (s.d.state_.state_ != 2)
        f.detour = FindDetour(s.d.position_, s.d.heading_, s.profile.look_ahead_, s.terrain, s.info.scene_data_);
    f.approaching = find_approaching(s);
    f.hunter = find_hunter(s);
    f.hitter = find_hitter(s);
    // Prey and leader are searched only when the profile allows acting on them; the other facts
    // are gathered regardless and weighed in decide().
    if (s.profile.Allows(8))
        f.prey = find_prey(s);
    if (s.profile.Allows(5))
        f.leader = find_leader(s);
    return f;
}

// --- 7. Interrupt: something more urgent than the current state came up.

bool is_interrupted(step_t const& s, facts_t const& f) {
    NPCState const& st = s.d.state_;
    std::uint32_t const n = st.state_;
    // Nothing interrupts the slapped state, and aim() does not report it over either.
    if (n == 3)
        return false;
    auto const is_target = [&st](std::optional<std::uint32_t> id) { return id && id == st.target_entity_; };
    // A tumble entered at 20.0 gives way from 21.0 on. This is its time limit, as aim() keeps
    // reporting it unfinished.
    if (n == 12 && s.now - st.start_time_ >= 1.0f)
        return true;
    if (f.hitter || f.slapped)
        return true;
    // The one being made way for has turned out to be a leader or prey, so decide() gets the
    // chance to follow or hunt it instead.
    if (n == 1 && (is_target(f.leader) || is_target(f.prey)))
        return true;
    // Closing in on its own target is what following (5) and hunting (8) are for, so that alone
    // does not interrupt them.
    if (n != 1 && f.approaching && !((n == 5 || n == 8) && is_target(f.approaching)))
        return true;
    if (n != 1 && n != 2 && f.detour)
        return true;
    if (n != 1 && n != 2 && n != 4 && s.profile.Allows(4) && f.hunter)
        return true;
    // Only the random walk (13) and the downhill zigzag (7) are dropped for a leader or prey; a
    // track (6) or a groomer line (10) is ridden on.
    if ((n == 13 || n == 7) && ((f.leader && s.profile.Allows(5)) || (f.prey && s.profile.Allows(8))))
        return true;
    return false;
}

// --- 8. Target of the current state; true when the state is over.

void aim_own_speed(NPCData& d, V3 const& target, float speed) {
    d.target_ = target;
    d.target_speed_ = speed;
    d.own_speed_ = true;
}

bool aim_make_way(step_t& s) {
    NPCData& d = s.d;
    NPCState const& st = d.state_;
    if (s.now - st.start_time_ >= 2.5f || !is_live(s.tree, st.target_entity_))
        return true;
    V3 const other = s.tree.entity(*st.target_entity_).box_.centre;
    V3 const me = d.position_;
    float const length = math::length(other - me);
    // Fallback for another character exactly above or below, where the flat distance is 0 and the
    // division would fail.
    math::Vec2<float> across{0.0f, 1.0f};
    float const flat = std::hypot(other.x - me.x, other.y - me.y);
    if (flat > 0.0f)
        across = {-(other.y - me.y) / flat, (other.x - me.x) / flat};
    // The target lies on a short line across the middle between the two. From (0, 0) with the
    // other at (8, 0), that line runs from (4, -1) to (4, 1), and a random value of 0.5 gives (4,
    // 0).
    math::Vec2<float> const mid{(me.x + other.x) / 2.0f, (me.y + other.y) / 2.0f};
    math::Vec2<float> const first = mid - across * (length / 8.0f);
    math::Vec2<float> const second = mid + across * (length / 8.0f);
    // Picked by the character's id, so aiming again does not advance the session's random cursor.
    float const r = RandomFloatAt(s.self.id_);
    math::Vec2<float> const p = first + (second - first) * r;
    d.target_ = on_ground(s.terrain, p.x, p.y);
    if (length < 1.5f) {
        d.target_speed_ = kMakeWaySpeed;
        d.own_speed_ = true;
    } else {
        d.own_speed_ = false;
    }
    return false;
}

bool aim_flee(step_t& s) {
    NPCData& d = s.d;
    std::optional<std::uint32_t> const hunter_id = d.state_.target_entity_;
    if (!is_live(s.tree, hunter_id))
        return true;
    Entity const& hunter = s.tree.entity(*hunter_id);
    // The flight ends as soon as the hunter has turned to another target or to none.
    if (ReadNPCState(hunter).target_entity_ != s.self.id_)
        return true;
    V3 target = d.target_;
    // The present target is kept until the hunter is within 3 m of it; then a point 10 m down the
    // slope from the character replaces it.
    if (math::length_sq(hunter.box_.centre - target) < 9.0f) {
        math::Vec2<float> const down = s.terrain.GetSlopeDirection({d.position_.x, d.position_.y});
        target = on_ground(s.terrain, d.position_.x + down.x * 10.0f, d.position_.y + down.y * 10.0f);
    }
    // A hunter at 5 m/s is fled from at 6 m/s.
    aim_own_speed(d, target, 1.2f * std::sqrt(FastestShapeSpeedSq(hunter)));
    return false;
}

bool aim_follow(step_t& s) {
    NPCData& d = s.d;
    NPCState const& st = d.state_;
    if (!is_live(s.tree, st.target_entity_))
        return true;
    Entity const& leader = s.tree.entity(*st.target_entity_);
    V3 const at = leader.box_.centre;
    float const speed_sq = FastestShapeSpeedSq(leader);
    if (at.z - d.position_.z > 1.0f || s.now - st.start_time_ > 10.0f || speed_sq < kFollowEndSpeedSq)
        return true;
    // The factor is 1.0 at 7 m, less when nearer and more when farther, so the follower settles
    // about 7 m behind.
    float const factor = math::remap_clamped(math::length(at - d.position_), 4.0f, 10.0f, 0.95f, 1.05f);
    aim_own_speed(d, at, factor * std::sqrt(speed_sq));
    return false;
}

bool aim_hunt(step_t& s) {
    NPCData& d = s.d;
    NPCState const& st = d.state_;
    if (s.now - st.start_time_ >= 10.0f || !is_live(s.tree, st.target_entity_))
        return true;
    Entity const& prey = s.tree.entity(*st.target_entity_);
    V3 const at = prey.box_.centre;
    float const distance = math::length(at - d.position_);
    // Aims ahead of the prey from afar and straight at it up close: 3 m ahead from 3 m on, 1.5 m
    // at 2.5 m, nothing at 2 m or less.
    float const lead = math::remap_clamped(distance, 2.0f, 3.0f, 0.0f, 3.0f);
    math::Vec4<float> const m = FastestShapeMotion(prey);
    // The last 10 m are run at twice the profile's hunting speed.
    float const speed = s.profile.hunt_speed_ * (distance < 10.0f ? 2.0f : 1.0f);
    aim_own_speed(d, at + V3{m.x, m.y, m.z} * lead, speed);
    return false;
}

bool aim(step_t& s) {
    NPCData& d = s.d;
    switch (d.state_.state_) {
    case 1:
        return aim_make_way(s);
    case 2:
    case 6:
    case 7:
    case 9:
    case 10:
    case 13:
        return FollowPath(d);
    case 3:
    // Both knocked states keep to the single point that decide() laid 5 m ahead on entry, and they
    // are not ended from here.
    case 12:
        if (!d.state_.path_.empty())
            d.target_ = d.state_.path_.front();
        return false;
    case 4:
        return aim_flee(s);
    case 5:
        return aim_follow(s);
    case 8:
        return aim_hunt(s);
    default:
        // Idle: stand still, and look again on every decision call for something better to do.
        aim_own_speed(d, d.position_, 0.0f);
        return true;
    }
}

// --- 9. Decide.

void play_at(step_t& s, std::string_view name) {
    sound_request_t request;
    request.time = s.now;
    request.SetName(name);
    request.position = s.d.position_;
    request.one_shot = 1;
    s.mutator.PlaySound(request);
}

// Slaps and collisions share this event and differ by the flags: the first byte is set for a slap,
// the second for a collision, the third when the player's proxy was the hitter.
void push_npc_hit(step_t& s, std::array<std::uint8_t, 4> flags) {
    GameEvent e;
    FillEvent<EEvent::NpcHit>(
        e, s.now, s.d.position_,
        ns_events::npc_hit_t{.sub_type = to_index(s.self.subtype_), .id = s.self.id_, .flags = flags});
    s.mutator.event_history_.PushEvent(std::move(e));
}

void slap_effects(step_t& s) {
    push_npc_hit(s, {1, 0, 0, 0});
    GameEvent pushed;
    FillEvent<EEvent::NpcPushed>(pushed, s.now, s.d.position_,
                                 ns_events::counted_id_t{.value = to_index(s.self.subtype_), .id = s.self.id_});
    s.mutator.event_history_.PushEvent(std::move(pushed));

    // The coin is tossed with std::rand, so the choice of sound leaves the session's random cursor
    // alone.
    play_at(s, (std::rand() & 1) != 0 ? "npc_slapped1" : "npc_slapped0");
    std::string const& name = GetEntityTypeLowerName(s.self.subtype_);
    // Matched as a part of the lower-case type name, so every subtype whose name contains the word
    // gets the extra sound.
    if (name.find("kid") != std::string::npos)
        play_at(s, "npc_slapped_kid");
    for (char const* animal : {"wolf", "deer", "fox", "bear"}) {
        if (name.find(animal) != std::string::npos) {
            play_at(s, (std::rand() & 1) != 0 ? "animal_die1" : "animal_die0");
            // At most one animal sound plays, even if a name matches two words.
            break;
        }
    }

    GameEvent level;
    FillEvent<EEvent::TrickLevel>(level, s.now, s.d.position_, ns_events::trick_level_t{.level = 2.0f});
    s.mutator.event_history_.PushEvent(std::move(level));
}

void hit_effects(step_t& s, Entity const& hitter) {
    bool const by_player = hitter.subtype_ == EGameItemSub::Character_PlayerProxy;
    push_npc_hit(s, {0, 1, static_cast<std::uint8_t>(by_player ? 1 : 0), 0});
    if (by_player)
        play_at(s, "npc_tumble");
}

void enter(step_t& s, std::uint32_t state, std::optional<std::uint32_t> target, npc_path_t path = {}) {
    NPCState& st = s.d.state_;
    // Idling (11) is entered anew at every decision that finds nothing better; its start time is
    // kept so that it tells when the idling began.
    if (!(state == 11 && st.state_ == 11))
        st.start_time_ = s.now;
    st.state_ = state;
    st.cursor_ = 0;
    // Makes FollowPath begin at the first point and note a new leg start, rather than go on with
    // the old path's place.
    st.cursor_valid_ = false;
    st.target_entity_ = target;
    st.entry_motion_ = s.d.motion_;
    st.path_ = std::move(path);
}

npc_path_t point_ahead(step_t const& s) {
    V3 const& p = s.d.position_;
    npc_path_t path;
    path.push_back(
        on_ground(s.terrain, p.x + std::cos(s.d.heading_) * 5.0f, p.y + std::sin(s.d.heading_) * 5.0f));
    return path;
}

// The order of the tests is the ranking of the states. A choice that its profile forbids, or whose
// path cannot be built, falls through to the next, and idling takes what is left. The slap alone
// is not subject to the profile.
void decide(step_t& s, facts_t const& f) {
    NPCProfile const& p = s.profile;
    NPCData& d = s.d;
    if (f.slapped) {
        enter(s, 3, std::nullopt, point_ahead(s));
        slap_effects(s);
        return;
    }
    // A character that has been slapped is not sent tumbling by later collisions.
    if (f.hitter && p.Allows(12) && d.knocked_ == 0) {
        Entity const& hitter = s.tree.entity(*f.hitter);
        enter(s, 12, f.hitter, point_ahead(s));
        d.state_.imposed_motion_ = FastestShapeMotion(hitter);
        hit_effects(s, hitter);
        return;
    }
    if (f.approaching && p.Allows(1)) {
        std::uint32_t const a = *f.approaching;
        // The one approaching may be known already: prey is hunted, a leader followed, a hunter
        // fled from, and only a stranger made way for. An empty fact equals no id, so if 7
        // approaches and only the leader is 7, the state is 5.
        std::uint32_t const state = a == f.prey ? 8 : a == f.leader ? 5 : a == f.hunter ? 4 : 1;
        enter(s, state, a);
        return;
    }
    if (f.detour && p.Allows(2)) {
        enter(s, 2, std::nullopt, BuildDetourPath(d.position_, *f.detour));
        return;
    }
    if (f.hunter && p.Allows(4)) {
        enter(s, 4, f.hunter);
        return;
    }
    // The groomer line has no further condition, so a profile that allows 10 does not reach the
    // choices below.
    if (p.Allows(10)) {
        enter(s, 10, std::nullopt, BuildGroomerLine(d.position_, d.heading_, s.terrain));
        return;
    }
    if (f.leader && p.Allows(5)) {
        enter(s, 5, f.leader);
        return;
    }
    if (f.prey && p.Allows(8)) {
        enter(s, 8, f.prey);
        return;
    }
    if (p.Allows(6) && s.info.scene_info_ != nullptr) {
        std::optional<npc_path_t> track =
            BuildTrackPath(s.info.scene_info_->all_ground_paths_, d.position_, s.self.id_, p.zigzag_width_, s.terrain,
                           s.random_cursor);
        // No track may be found from here; the character then tries the downhill zigzag.
        if (track) {
            enter(s, 6, std::nullopt, std::move(*track));
            return;
        }
    }
    if (p.Allows(7)) {
        if (std::optional<V3> const probe = FindDownhillProbe(d.position_, d.heading_, s.terrain)) {
            enter(s, 7, std::nullopt, BuildZigzagPath(d.position_, *probe, p.zigzag_width_, s.terrain, s.random_cursor));
            return;
        }
    }
    // Tested before 9 and without a further condition, so a profile that allows both gets the walk
    // with kWanderSpread.
    if (p.Allows(13)) {
        enter(s, 13, std::nullopt, BuildRandomWalk(d.position_, d.heading_, kWanderSpread, s.terrain, s.random_cursor));
        return;
    }
    if (p.Allows(9)) {
        enter(s, 9, std::nullopt, BuildRandomWalk(d.position_, d.heading_, kDriftSpread, s.terrain, s.random_cursor));
        return;
    }
    enter(s, 11, std::nullopt);
}

// Steps 4 to 9.
void think(step_t& s, bool slapped) {
    scan_neighbours(s);
    facts_t const f = gather_facts(s, slapped);
    bool const interrupted = is_interrupted(s, f);
    // State 0 has nothing to aim at and an interrupted state is about to be replaced, so aim()
    // runs only for a state that goes on.
    bool over = s.d.state_.state_ == 0 || interrupted;
    if (!over)
        over = aim(s);
    if (over)
        decide(s, f);
}

}  // namespace

// Steers to the path's points in turn and returns true when the path is empty or its last point is
// done. At most one point is passed per call.
bool FollowPath(NPCData& d) {
    NPCState& st = d.state_;
    if (st.path_.empty())
        return true;
    auto start_leg = [&d] {
        d.leg_start_ = d.position_;
        d.own_speed_ = false;
    };
    if (!st.cursor_valid_ || st.cursor_ >= st.path_.size()) {
        st.cursor_ = 0;
        st.cursor_valid_ = true;
        start_leg();
    }
    V3 const me = d.position_;
    V3 const current = st.path_[st.cursor_];
    float const d_sq = math::length_sq(current - me);
    // Where the character was one motion_ ago; being farther from the point now than then means it
    // is moving away.
    V3 const second_back = me - dir_of(d.motion_) * d.motion_.w;
    bool const last = st.cursor_ + 1 == st.path_.size();
    // A point is done within 3 m, but also when it was missed: it is now farther off than at the
    // start of the leg or one motion ago, or the next point is already nearer. A point 10 m off at
    // the start of the leg and 11 m off now is passed over, so the character does not circle back
    // for it.
    bool const done_with_point = d_sq < 9.0f || math::length_sq(current - d.leg_start_) < d_sq ||
                                 math::length_sq(current - second_back) < d_sq ||
                                 (!last && math::length_sq(st.path_[st.cursor_ + 1] - me) < d_sq);
    if (done_with_point) {
        if (last)
            return true;
        ++st.cursor_;
        start_leg();
    }
    d.target_ = st.path_[st.cursor_];
    return false;
}

// Measures the free distance in 40 sectors of 9 degrees and returns nothing when the way ahead is
// open, else the ground point at the end of the best sector.
std::optional<math::Vec3<float>> FindDetour(math::Vec3<float> const& position, float heading, float look_ahead,
                                            SceneProxy const& terrain, SceneData const* scene_data) {
    std::array<float, 40> free;
    free.fill(look_ahead);
    float const heading_degrees = heading / kDegree;
    math::Vec2<float> const at{position.x, position.y};

    // One ray along the heading decides whether the fan is needed. At a heading of 0 the fan casts
    // 21 rays, those within 90 degrees; the sectors behind keep the full look-ahead.
    if (scene_data != nullptr &&
        MarchTerrainRay(terrain, *scene_data, at, position.z, heading, look_ahead) < look_ahead) {
        for (int k = 0; k < 40; ++k) {
            if (sector_off_heading(k, heading_degrees) <= 90.0f)
                free[k] = std::min(free[k], MarchTerrainRay(terrain, *scene_data, at, position.z,
                                                            static_cast<float>(k) * 9.0f * kDegree, look_ahead));
        }
    }

    // Captures free by reference, so the end points move in with every cut made below.
    auto end_of = [&](int k) { return at + sector_direction(k) * free[k]; };
    float const border = std::min({at.x - terrain.world_min_.x, terrain.world_max_.x - at.x,
                                   at.y - terrain.world_min_.y, terrain.world_max_.y - at.y});
    // Near the world's edge, sectors ending outside it are cut to 2 m short of the border
    // distance, though not below 1 m. With a look-ahead of 20 and the edge 6 m away, they are cut
    // to 4.
    if (border < look_ahead / 2.0f) {
        for (int k = 0; k < 40; ++k) {
            math::Vec2<float> const end = end_of(k);
            if (end.x < terrain.world_min_.x || end.x > terrain.world_max_.x || end.y < terrain.world_min_.y ||
                end.y > terrain.world_max_.y)
                free[k] = std::min(free[k], std::max(1.0f, border - 2.0f));
        }
    }

    // Each sector takes the least of itself and its two neighbours, which leaves room beside an
    // obstacle. The copy is needed: working in place, one short sector would spread on to all that
    // follow it.
    std::array<float, 40> const raw = free;
    for (int k = 0; k < 40; ++k)
        free[k] = std::min({raw[(k + 39) % 40], raw[k], raw[(k + 1) % 40]});

    int const ahead = math::AngleToSector40(static_cast<std::int32_t>(std::lround(heading_degrees)));
    // With a look-ahead of 20, 12 m free ahead means no detour and 10 m means one.
    if (free[ahead] > look_ahead / 2.0f)
        return std::nullopt;

    // Prefers the longest sector within 70 degrees of the heading that is more than half free and
    // ends on ground no higher than the character. Equal lengths keep the lowest sector number.
    int best = -1;
    for (int k = 0; k < 40; ++k) {
        if (sector_off_heading(k, heading_degrees) > 70.0f || free[k] <= look_ahead / 2.0f)
            continue;
        math::Vec2<float> const end = end_of(k);
        if (TerrainHeight(terrain, end.x, end.y) > position.z)
            continue;
        if (best < 0 || free[k] > free[best])
            best = k;
    }
    // With no such sector the longest of all 40 is taken, even uphill or backwards, so a boxed-in
    // character still gets a point to turn to.
    if (best < 0)
        best = static_cast<int>(std::max_element(free.begin(), free.end()) - free.begin());
    math::Vec2<float> const end = end_of(best);
    return on_ground(terrain, end.x, end.y);
}

void UpdateNPC(Entity& entity, SessionInfo const& info, SessionMutator& mutator) {
    NPCData* data = GetNPCData(entity);
    if (data == nullptr || info.editor_scene_ == nullptr)
        return;
    EntityTree& tree = *mutator.immortal_.Data().entity_tree_;
    if (!switch_on_or_off(entity, *data, info, tree))
        return;
    NPCProfile const profile = MakeNPCProfile(entity.subtype_);
    SceneProxy const terrain = MakeSceneProxy(*info.editor_scene_, info.scene_info_);
    float const now = info.time_;
    bool const slapped = is_slapped(*data, info.event_history_, now);
    // Read before think(), which may replace the state; MoveNPC is handed the old one beside the
    // new.
    std::uint32_t const previous_state = data->state_.state_;

    step_t s{entity, *data, profile, terrain, info, mutator, tree, mutator.immortal_.Data().random_cursor_, now};
    // Calls 3, 6 and 9 think, while the others only move on with the last decision. A slap cannot
    // wait for its turn, because knocked_ is set below and is_slapped would deny it on the next
    // call.
    if (data->call_counter_ % 3 == 0 || data->state_.state_ == 0 || slapped)
        think(s, slapped);
    MoveNPC(entity, *data, profile, terrain, info, mutator, previous_state);
    // Set last, so think() and MoveNPC still see this call's slap with knocked_ clear.
    if (slapped) {
        data->knocked_ = 1;
        data->knocked_time_ = now;
    }
}

}  // namespace game
