#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/player/player_state.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/player/ballistic_step.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/world/snow_slide_data.h"
#include "game_src/world/world_families.h"
#include "math_src/bounds.h"
#include "math_src/capsule.h"
#include "math_src/direction.h"
#include "util_src/log.h"

namespace game {
namespace {

using ns_entitydata::AvalancheData;

using V3 = math::Vec3<float>;
using ns_entitydata::avalanche_velocity_t;

constexpr float kStartSpeedPerFall = 13.888889f;  // m/s (50 km/h) per unit of the fall line
constexpr float kSpreadDelay = 0.1f;               // s between a point starting and its neighbours
constexpr float kHeightAboveGround = 1.0f;         // m: the front rides on a layer of snow
constexpr float kStopAfter = 2.5f;                 // s: a point never stops earlier
constexpr float kSlowSq = 69.444458f;              // (8.3333 m/s, 30 km/h)^2: stops, and pushes nothing
constexpr float kStoppedSpeedFactor = 0.01f;       // a stopped point's speed blends toward this fraction
constexpr float kTrailSpacing = 7.0f;              // m between trail samples, spread by 0.9 .. 1.1
constexpr float kTrailMinInterval = 0.001f;        // s
constexpr std::size_t kLoggedTrailSamples = 8;      // about 50 m of flow: logged once per avalanche
constexpr float kCapsuleRadius = 1.5f;             // m
constexpr float kCoincidentDrop = 0.075f;          // m: keeps a capsule of two equal points a segment
constexpr float kBoxGrowth = 1.1f;
// The snow's motion over the ground: light friction (1 m/s lost per second sliding), a cap of
// 40 m/s (144 km/h), flight while leaving the ground within 1.3 rad of the normal, and a little air
// drag, so that it outruns a rider on a steep slope and stops on the flat.
constexpr float kFriction = 0.1f;
constexpr float kSpeedCap = 40.0f;
constexpr float kMaxFlightAngle = 1.3f;
constexpr float kHorizontalDrag = 0.006f;

bool InsideATrigger(AvalancheData const& a, math::Vec3<float> p) {
    for (ns_entitydata::avalanche_sphere_t const& t : a.triggers)
        if (math::length_sq(p - t.centre) < t.radius * t.radius)
            return true;
    return false;
}

std::size_t NearestSource(AvalancheData const& a, math::Vec3<float> p) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < a.sources.size(); ++i)
        if (math::length_sq(a.sources[i] - p) < math::length_sq(a.sources[best] - p))
            best = i;
    return best;
}

std::optional<math::Vec3<float>> FallLineAt(SceneProxy const& terrain, math::Vec3<float> p) {
    if (terrain.editor_scene_ == nullptr || terrain.material_grid_ == nullptr)
        return std::nullopt;
    return ns_scene::SampleFallLine(terrain.heights(), *terrain.material_grid_, terrain.world_min_,
                                    terrain.world_max_, p.x, p.y, terrain.cell_size_.x, terrain.cell_size_.y);
}

bool HasTerrain(SceneProxy const& terrain) {
    return terrain.editor_scene_ != nullptr && terrain.material_grid_ != nullptr && !terrain.heights().empty();
}

avalanche_velocity_t VelocityOf(V3 v) {
    float const len = math::length(v);
    return {.direction = len > 0.0f ? v / len : V3{0.0f, 1.0f, 0.0f}, .speed = len};
}

math::Vec4<float> DirLen(avalanche_velocity_t const& v) {
    return {v.direction.x, v.direction.y, v.direction.z, v.speed};
}

avalanche_velocity_t FromDirLen(math::Vec4<float> const& v) {
    return {.direction = {v.x, v.y, v.z}, .speed = v.w};
}

// Spreads the trail spacing: any hash of the bit patterns serves.
std::uint64_t PositionHash(V3 p) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (float const c : {p.x, p.y, p.z}) {
        h ^= std::bit_cast<std::uint32_t>(c);
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
    }
    return h;
}

bool StartedBefore(std::optional<float> const& started, float now) {
    return started.has_value() && now - *started > kSpreadDelay;
}

// A point waiting at the start line starts once a neighbour has run for a moment, the one uphill in
// the list first.
void SpreadStart(AvalancheData& a, std::size_t i, float now) {
    std::size_t const before = i == 0 ? 0 : i - 1;
    std::size_t const after = std::min(i + 1, a.front.size() - 1);
    for (std::size_t const n : {before, after})
        if (StartedBefore(a.started[n], now)) {
            a.started[i] = now;
            a.velocities[i] = a.velocities[n];
            return;
        }
}

void MoveStartedPoint(AvalancheData& a, std::size_t i, SceneProxy const& terrain, float now, float dt) {
    V3 const p = a.front[i];
    V3 normal{0.0f, 0.0f, 1.0f};
    float ground = p.z - kHeightAboveGround;  // without terrain it slides on a level plane
    if (HasTerrain(terrain)) {
        math::Vec2<float> const xy{p.x, p.y};
        normal = ns_scene::SampleGroundNormal(terrain.heights(), *terrain.material_grid_, terrain.world_min_,
                                              terrain.world_max_, p.x, p.y, terrain.cell_size_.x,
                                              terrain.cell_size_.y);
        ground = ns_scene::SampleHeight(terrain.heights(), *terrain.material_grid_, terrain.world_min_,
                                        terrain.world_max_, xy);
    }
    avalanche_velocity_t const& v = a.velocities[i];
    ballistic_point_t const next = PredictBallisticPoint(p, v.direction * v.speed, normal,
                                                         ground + kHeightAboveGround, dt, kFriction, kSpeedCap,
                                                         kMaxFlightAngle, kHorizontalDrag);
    std::vector<ns_entitydata::avalanche_trail_sample_t>& trail = a.trails[i];
    if (trail.empty()) {
        trail.push_back({.time = now, .position = next.position});
    } else {
        ns_entitydata::avalanche_trail_sample_t const& last = trail.back();
        float const r = RandomFloatAt(PositionHash(last.position) % kRandomTableSize);
        float const spacing = kTrailSpacing * (0.9f + 0.2f * r);
        if (now - last.time > kTrailMinInterval && math::length_sq(next.position - last.position) > spacing * spacing) {
            trail.push_back({.time = now, .position = next.position});
            // Logged once per avalanche, by the first point to get that far.
            auto const further = [&](auto const& other) {
                return &other != &trail && other.size() >= kLoggedTrailSamples;
            };
            if (trail.size() == kLoggedTrailSamples && std::none_of(a.trails.begin(), a.trails.end(), further))
                LOG_I << "Avalanche point" << i << "has flowed about 50 m, to" << next.position.x << next.position.y;
        }
    }
    a.front[i] = next.position;
    a.velocities[i] = VelocityOf(next.velocity);
    if (now - *a.started[i] > kStopAfter && a.velocities[i].speed * a.velocities[i].speed < kSlowSq)
        a.stopped[i] = now;
}

void AdvanceFront(AvalancheData& a, SceneProxy const& terrain, float now, float dt) {
    for (std::size_t i = 0; i < a.front.size(); ++i) {
        if (!a.started[i]) {
            SpreadStart(a, i, now);
        } else if (a.stopped[i]) {
            avalanche_velocity_t& v = a.velocities[i];
            v = FromDirLen(math::lerp_dir_len(DirLen(v), DirLen({.direction = v.direction,
                                                                 .speed = kStoppedSpeedFactor * v.speed}), dt));
            a.front[i] += v.direction * (v.speed * std::abs(dt));
        } else {
            MoveStartedPoint(a, i, terrain, now, dt);
        }
    }
}

// A capsule between each pair of started neighbours while their mean motion is faster than 30 km/h:
// what the rider, trees and standing objects are pushed by.
void RebuildCapsules(AvalancheData const& a, Entity& entity) {
    entity.shapes_.clear();
    for (std::size_t i = 1; i < a.front.size(); ++i) {
        if (!a.started[i - 1] || !a.started[i])
            continue;
        avalanche_velocity_t const v = FromDirLen(math::lerp_dir_len(DirLen(a.velocities[i - 1]),
                                                                     DirLen(a.velocities[i]), 0.5f));
        if (v.speed * v.speed < kSlowSq)
            continue;
        V3 const from = a.front[i - 1];
        V3 to = a.front[i];
        if (to == from)
            to.z -= kCoincidentDrop;
        entity.shapes_.push_back({.geometry = math::Capsule{.a = from, .b = to, .radius = kCapsuleRadius},
                                  .direction = v.direction,
                                  .speed = v.speed});
    }
}

math::BoundingBox FrontBox(AvalancheData const& a) {
    math::BoundingBox const tight = math::make_bounds_sphere(a.front);
    return math::scaled_box_bounds(tight, {kBoxGrowth, kBoxGrowth}, kBoxGrowth);
}

// The state lists were sized by Start; a record that lost them (or has no points) cannot run.
bool ListsSized(AvalancheData const& a) {
    std::size_t const n = a.front.size();
    return n > 0 && a.velocities.size() == n && a.started.size() == n && a.stopped.size() == n &&
           a.trails.size() == n;
}

void Run(Entity& entity, AvalancheData& a, SessionInfo const& info, SessionMutator& mutator) {
    if (!ListsSized(a)) {
        entity.shapes_.clear();
        return;
    }
    float const now = info.time_;
    AdvanceFront(a, info.scene_proxy_, now, info.step_);
    RebuildCapsules(a, entity);
    mutator.entity_tree_.SetBodyBox(entity.id_, FrontBox(a));
    auto const stopped = [](std::optional<float> const& s) { return s.has_value(); };
    auto const stopped_now = [now](std::optional<float> const& s) { return *s == now; };
    if (std::all_of(a.stopped.begin(), a.stopped.end(), stopped) &&
        std::any_of(a.stopped.begin(), a.stopped.end(), stopped_now)) {
        float const first = **std::min_element(a.started.begin(), a.started.end());
        math::BoundingBox const tight = math::make_bounds_sphere(a.front);
        LOG_I << "Avalanche came to rest around" << tight.centre.x << tight.centre.y << "after" << now - first
              << "s";
    }
}

// The rider has entered a trigger sphere: the front starts at the nearest source point, down the
// fall line there.
void Start(AvalancheData& a, SessionInfo const& info, SessionMutator& mutator, math::Vec3<float> rider) {
    std::size_t const n = a.sources.size();
    std::size_t const first = NearestSource(a, rider);
    a.velocities.assign(n, {});
    a.started.assign(n, std::nullopt);
    a.stopped.assign(n, std::nullopt);
    a.trails.assign(n, {});
    a.front = a.sources;
    a.started[first] = info.time_;
    if (std::optional<math::Vec3<float>> const fall = FallLineAt(info.scene_proxy_, a.sources[first])) {
        float const len = math::length(*fall);
        a.velocities[first] = {.direction = len > 0.0f ? *fall / len : math::Vec3<float>{0.0f, 1.0f, 0.0f},
                               .speed = len * kStartSpeedPerFall};
    }
    a.state = AvalancheData::kRunning;
    a.trails[first].push_back({.time = info.time_, .position = a.front[first]});
    mutator.event_history_.PushEmpty(EEvent::AvalancheStarted, info.time_);
    LOG_I << "Avalanche started at" << a.sources[first].x << a.sources[first].y << "by the rider at" << rider.x
          << rider.y;
}

}  // namespace

// Armed, the avalanche waits for the rider to enter one of its trigger spheres (never during a lift
// ride). Running, its front spreads along the start line and flows down the slope, leaving a trail,
// its capsules pushing what they meet; resting, it is only kept in the index.
void UpdateAvalanche(Entity& entity, SessionInfo const& info, SessionMutator& mutator) {
    auto* a = dynamic_cast<AvalancheData*>(entity.data_.get());
    if (a == nullptr)
        return;
    if (a->state == AvalancheData::kArmed) {
        if (a->sources.empty() || info.event_history_.ActiveLiftRidePayload() != nullptr)
            return;
        math::Vec3<float> const rider = GetPlayerCenterPosition(info.players_[0]);
        if (InsideATrigger(*a, rider))
            Start(*a, info, mutator, rider);
        return;
    }
    if (a->state == AvalancheData::kRunning)
        Run(entity, *a, info, mutator);
    else
        mutator.entity_tree_.ReinsertBody(entity.id_);
}

}  // namespace game
