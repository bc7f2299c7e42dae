/*
 * Moves one bird entity by one step per call, choosing the motion by the type of its payload. Each
 * motion writes the new position into the payload and then hands a box around it to the entity
 * tree, so the index follows the bird. The traits that differ between birds, such as pace and
 * nerve, are not stored but read again each step from the random table at the entity id. The flags
 * for flying, scared and landing are only set here, never cleared, so those changes are final as
 * far as this code goes.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "game_src/events/event_history.h"
#include "game_src/player/player_state.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/world/bird_data.h"
#include "game_src/world/entity_motion.h"
#include "game_src/world/loose_object_motion.h"
#include "game_src/world/world_families.h"
#include "game_src/world/world_sound.h"
#include "math_src/angle.h"
#include "math_src/bounds.h"
#include "math_src/direction.h"
#include "util_src/log.h"

namespace game {
namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;
using ns_entitydata::BirdFollowingPlayer;
using ns_entitydata::BirdGround;
using ns_entitydata::BirdSwarm;

using math::kPi;
// Compared with squared lengths, so a vector shorter than about 0.0007 counts as having no
// direction.
constexpr float kDegenerateSq = 4.7683716e-7f;  // 2^-21

// The bird's own random float k: each bird draws its personality at its entity id.
float R(std::uint32_t id, std::uint64_t k) {
    // The same id and k give the same value on every step. Traits overlap between birds: id 5 with
    // k 12 reads the same entry as id 17 with k 0. Adding in 64 bits keeps a large id from
    // wrapping before the modulo.
    return RandomFloatAt((std::uint64_t{id} + k) % kRandomTableSize);
}

bool HasTerrain(SceneProxy const& terrain) {
    return terrain.editor_scene_ != nullptr && terrain.material_grid_ != nullptr;
}

float TerrainHeight(SceneProxy const& terrain, float x, float y) {
    return HasTerrain(terrain) ? terrain.GetGroundPoint({x, y}).z : 0.0f;
}

math::BoundingBox Cube(V3 centre, float half) {
    return math::box_from_min_max(centre - V3{half, half, half}, centre + V3{half, half, half});
}

// The comparison is exact: a bird that stayed put yields the very same corners, and the tree is
// left alone.
void SetBoxIfChanged(EntityTree& tree, Entity const& entity, math::BoundingBox const& box) {
    if (entity.box_.min != box.min || entity.box_.max != box.max)
        tree.SetBodyBox(entity.id_, box);
}

// The fallback is returned as it is, so callers must pass one that is already a unit vector.
V3 Unit(V3 v, V3 fallback) {
    float const l = math::length(v);
    return l * l > kDegenerateSq ? v / l : fallback;
}

char const* LiftingSound(bool first) {
    return first ? "bird_lifting0" : "bird_lifting1";
}

// ---- On the ground

bool ScaredOffTheGround(BirdGround const& bird, std::uint32_t id, SessionInfo const& info) {
    PlayerState const& player = info.players_[0];
    V3 const centre = GetPlayerCenterPosition(player);
    V2 const velocity{player.velocity_.x, player.velocity_.y};
    V2 const to_bird{bird.position_.x - centre.x, bird.position_.y - centre.y};
    if (!(math::dot(to_bird, velocity) > 0.0f))
        return false;  // behind the rider, or the rider stands
    V2 const screen = info.camera_.WorldToScreen(bird.position_);
    if (!(screen.x > 0.0f && screen.x < 1.0f && screen.y > 0.0f && screen.y < 1.0f))
        return false;
    // The distance is horizontal, and each bird has its own limit between 10 and 40 m: a random
    // value of 0.5 gives 25 m.
    return math::length(to_bird) < 10.0f + 30.0f * R(id, 0);
}

// The direction a frightened bird leaves in: the rider's way, rising.
V3 TakeOffDirection(PlayerState const& player) {
    V2 travel{player.velocity_.x, player.velocity_.y};
    // Below about 2.2 m/s the velocity is a poor guide to where the rider is heading, so the skis
    // decide.
    if (!(math::length_sq(travel) > 5.0f))
        travel = GetSkiDirectionXY(player);
    V3 const flat = Unit({travel.x, travel.y, 0.0f}, {0.0f, 1.0f, 0.0f});
    // The blend is 0.6 flat and 0.4 up, which after scaling to unit length climbs at about 34
    // degrees.
    return Unit(flat + (V3{0.0f, 0.0f, 1.0f} - flat) * 0.4f, {0.0f, 0.0f, 1.0f});
}

void UpdateGroundBird(Entity& entity, BirdGround& bird, SessionInfo const& info, SessionMutator& mutator) {
    std::uint32_t const id = entity.id_;
    float const dt = info.step_;
    if (bird.flying_ == 0 && ScaredOffTheGround(bird, id, info)) {
        bird.flying_ = 1;
        bird.direction_ = TakeOffDirection(info.players_[0]);
        bird.speed_factor_ = 1.0f;
        // A reference into the session's data: the draw advances the cursor that the session
        // keeps, so each take-off shifts what later users of it read.
        std::uint64_t& cursor = mutator.immortal_.Data().random_cursor_;
        ++cursor;
        bool const first = RandomDoubleAt(cursor % kRandomTableSize) < 0.5;
        mutator.PlaySound(WorldSound(LiftingSound(first), 1.0f, bird.position_, info.time_));
        LOG_I << "Bird takes off at" << bird.position_.x << bird.position_.y << bird.position_.z;
    }
    // The direction stays as set at take-off, so the flight is a straight line at 22.5 to 25 m/s.
    if (bird.flying_ != 0)
        bird.position_ += bird.direction_ * (dt * bird.speed_factor_ * 25.0f * (0.9f + 0.1f * R(id, 0)));
    // Holds the bird in the scene box grown by 15 % about its middle: 0 .. 1000 becomes -75 ..
    // 1075. It stops at the edge instead of wrapping. Skipping an empty box also keeps lo below
    // hi, which std::clamp requires.
    if (info.scene_info_ != nullptr && !math::is_empty_box(info.scene_info_->bounds_)) {
        math::BoundingBox const& b = info.scene_info_->bounds_;
        V3 const mid = (b.min + b.max) * 0.5f;
        V3 const lo = mid + (b.min - mid) * 1.15f;
        V3 const hi = mid + (b.max - mid) * 1.15f;
        bird.position_ = {std::clamp(bird.position_.x, lo.x, hi.x), std::clamp(bird.position_.y, lo.y, hi.y),
                          std::clamp(bird.position_.z, lo.z, hi.z)};
    }
    SetBoxIfChanged(mutator.entity_tree_, entity, Cube(bird.position_, 1.5f));
}

// ---- Swarms

void UpdateSwarm(Entity& entity, BirdSwarm& swarm, SessionInfo const& info, SessionMutator& mutator) {
    SceneProxy const& terrain = info.scene_proxy_;
    float const now = info.time_;
    // The aim point is taken anew from the current position each step, so the swarm chases it
    // without arriving. Its ground height is read there and not below the swarm, which therefore
    // starts to climb before it reaches a slope.
    V2 const ahead = V2{swarm.position_.x, swarm.position_.y} + swarm.heading_ * swarm.look_ahead_;
    float const ground = HasTerrain(terrain)
                             ? ns_scene::SampleGridNearest(terrain.heights(), terrain.world_min_, terrain.world_max_, ahead)
                             : 0.0f;
    V3 const target{ahead.x, ahead.y, ground + swarm.height_above_ground_};
    V3 const to_target = target - swarm.position_;
    float const distance = math::length(to_target);
    swarm.direction_ = Unit(to_target, Unit(swarm.direction_, {0.0f, 1.0f, 0.0f}));
    // A distance, not a rate: a step of 0.02 s covers a tenth of the way to the aim point.
    swarm.speed_ = distance * std::abs(info.step_) * 5.0f;
    swarm.position_ += swarm.direction_ * swarm.speed_;
    if (HasTerrain(terrain)) {
        math::Rect<float> const world{terrain.world_min_.x, terrain.world_min_.y, terrain.world_max_.x,
                                      terrain.world_max_.y};
        // Only x and y wrap: in a world of 0 .. 1000, x = 1003 comes back as 3. The height carries
        // over and is steered toward the new ground in the following steps.
        V2 const wrapped = WrapIntoRange2D(world, swarm.position_.x, swarm.position_.y);
        swarm.position_.x = wrapped.x;
        swarm.position_.y = wrapped.y;
    }
    mutator.entity_tree_.SetBodyBox(entity.id_, Cube(swarm.position_, 5.0f));
    if (now - swarm.last_sound_time_ > 1.0f) {
        char const* name = (std::rand() & 1) == 0 ? "bird_flying0" : "bird_flying1";
        mutator.PlaySound(WorldSound(name, 0.1f, swarm.position_, now));
        swarm.last_sound_time_ = now;
    }
}

// ---- Following the player

// The heading (about z) and pitch (from straight up) of a direction.
std::pair<float, float> AnglesOf(V3 v) {
    math::spherical_t const s = math::CartesianToSpherical(v);
    return {s.azimuth, s.polar};
}

void UpdateFollowingBird(Entity& entity, BirdFollowingPlayer& bird, SessionInfo const& info,
                         SessionMutator& mutator) {
    std::uint32_t const id = entity.id_;
    float const now = info.time_;
    float const dt = info.step_;
    SceneProxy const& terrain = info.scene_proxy_;
    V3 const centre = GetPlayerCenterPosition(info.players_[0]);

    float const speed = (bird.scared_ != 0 ? 60.0f : 20.0f) * (0.9f + 0.20000005f * R(id, 0));
    // This is a hundred full turns, so birds with nearly equal random values, and hence nearly
    // equal speeds, still end up on different sides of the player.
    float const around = 628.31854f * R(id, 0);
    float const radius = 0.1f + 2.9f * R(id, 12);
    // At most 3 m aside and 3 m up, about 4.2 m from the player's centre. A bird that reaches its
    // place has thus come within the 5 m that scare it.
    V3 target = centre + V3{radius * std::cos(around), radius * std::sin(around), 1.0f + 2.0f * R(id, 40)};

    float const near_sq = math::length_sq(centre - bird.position_);
    if (bird.scared_ == 0 && near_sq < 25.0f) {
        bird.scared_ = 1;
        bird.scare_time_ = now;
        LOG_I << "Following bird scared off at" << bird.position_.x << bird.position_.y << bird.position_.z;
    }
    // For up to half a second a scared bird still makes for the player, then it flees. The point
    // lies so far off that only its direction matters: 45 degrees steeper than the present pitch,
    // so level flight turns into a climb.
    if (bird.scared_ != 0 && now - bird.scare_time_ > 0.5f * R(id, 80))
        target = bird.position_ + UnitFromAngles({.heading = bird.heading_, .pitch = bird.pitch_ - kPi / 4.0f}) * (10000.0f * bird.reach_factor_);

    // Uses the distance from before this step's move: a pole swing within 6 m brings the bird
    // down, and within 3 m the time goes into the near field instead of the far one.
    if (info.frame_events_.Contains(EEvent::PoleSwing) && near_sq < 36.0f) {
        mutator.PlaySound(WorldSound(LiftingSound((std::rand() & 1) == 0), 1.0f, bird.position_, now));
        (near_sq < 9.0f ? bird.landing_time_near_ : bird.landing_time_far_) = now;
        bird.landing_ = 1;
    }

    V3 const to_target = target - bird.position_;
    if (math::length_sq(to_target) > 0.0f)
        std::tie(bird.wanted_heading_, bird.wanted_pitch_) = AnglesOf(to_target);
    bird.reach_ = 1.0f;
    bird.reach_factor_ = 1.0f;
    // At a step of 0.02 s the bird closes 8 % of the remaining angle; the cap at 1 keeps a long
    // step from turning past the wanted one.
    float const k = std::min(4.0f * dt, 1.0f);
    // The heading goes the short way round, 20 degrees from 170 to -170 and not 340. The pitch
    // does not wrap, so a plain difference serves.
    bird.heading_ += k * math::shortest_turn(bird.heading_, bird.wanted_heading_);
    bird.pitch_ += k * (bird.wanted_pitch_ - bird.pitch_);

    V3 p = bird.position_;
    if (bird.landing_ == 0) {
        // It flies along its own smoothed angles, not straight at the target, so it curves in; the
        // floor keeps it 2 m above the ground.
        p += UnitFromAngles({.heading = bird.heading_, .pitch = bird.pitch_}) * (speed * dt);
        p.z = std::max(p.z, TerrainHeight(terrain, p.x, p.y) + 2.0f);
    } else {
        // Landing ignores the angles: the bird drops straight down and rests once it meets the
        // ground.
        p.z = std::max(p.z - speed * dt, TerrainHeight(terrain, p.x, p.y));
    }
    if (HasTerrain(terrain)) {
        // The wrap range is the world grown by 10 % about its middle, so 0 .. 1000 becomes -50 ..
        // 1050 and the jump happens outside the terrain.
        V2 const mid = (terrain.world_min_ + terrain.world_max_) * 0.5f;
        V2 const lo = mid + (terrain.world_min_ - mid) * 1.1f;
        V2 const hi = mid + (terrain.world_max_ - mid) * 1.1f;
        V2 const wrapped = WrapIntoRange2D({lo.x, lo.y, hi.x, hi.y}, p.x, p.y);
        p.x = wrapped.x;
        p.y = wrapped.y;
    }
    if (info.scene_info_ != nullptr && !math::is_empty_box(info.scene_info_->bounds_))
        p.z = std::clamp(p.z, info.scene_info_->bounds_.min.z, info.scene_info_->bounds_.max.z + 10.0f);
    bird.position_ = p;
    SetBoxIfChanged(mutator.entity_tree_, entity, Cube(p, 1.0f));
}

}  // namespace

// An entity with none of the three payloads is left unchanged.
void UpdateBird(Entity& entity, SessionInfo const& info, SessionMutator& mutator) {
    if (auto* bird = EntityData<BirdGround>(entity))
        UpdateGroundBird(entity, *bird, info, mutator);
    else if (auto* swarm = EntityData<BirdSwarm>(entity))
        UpdateSwarm(entity, *swarm, info, mutator);
    else if (auto* follower = EntityData<BirdFollowingPlayer>(entity))
        UpdateFollowingBird(entity, *follower, info, mutator);
}

}  // namespace game
