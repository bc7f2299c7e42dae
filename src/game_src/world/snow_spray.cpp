/*
 * Decides for each ski whether the spray throws a pebble this update, then builds the pebble and
 * adds it to the entity index with a particle trail that follows it. The ground is tested first,
 * so off special snow no random number is drawn. The draws share one session cursor: one per ski
 * for the decision, then two more for each pebble thrown, so adding, removing or reordering a draw
 * changes the values every later draw gets.
 */
#include "game_src/world/snow_spray.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "game_src/player/player_motion.h"
#include "game_src/player/player_state.h"
#include "game_src/player/ski_spray.h"
#include "game_src/renderers/particles/particle_proxy_data.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/world/player_ski_contact.h"
#include "game_src/world/snow_pebble_data.h"
#include "math_src/bounds.h"
#include "math_src/remap.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;

constexpr float kMinSlope = 0.05235988f;  // 3 degrees, radians
constexpr float kMinThrowSpeedKmh = 40.0f;
constexpr float kLaunchSpeed = 12.0f;      // m/s at spray strength 1
constexpr float kThrownSize = 0.3f;        // metres
constexpr float kThrownDrawnSize = 0.05f;  // metres
constexpr float kThrownHalfBox = 0.05f;    // metres

bool IsSpecialSnow(std::uint8_t material) {
    return material >= 100 && material <= 199;
}

// True on special snow sloping more than 3 degrees under the point.
bool SprayGround(SceneProxy const& terrain, V3 const& p) {
    // The samplers below need the scene, its material grid and its heights; without any one of
    // them there is no spray.
    if (terrain.editor_scene_ == nullptr || terrain.material_grid_ == nullptr || terrain.heights().empty())
        return false;
    if (!IsSpecialSnow(ns_scene::SampleMaterialIdx(*terrain.material_grid_, terrain.world_min_,
                                                   terrain.world_max_, {p.x, p.y})))
        return false;
    V3 const normal = ns_scene::SampleGroundNormal(terrain.heights(), *terrain.material_grid_,
                                                   terrain.world_min_, terrain.world_max_, p.x, p.y,
                                                   terrain.cell_size_.x, terrain.cell_size_.y);
    // The angle between the ground normal and the vertical is the slope itself, so flat ground
    // gives 0 and fails.
    return AngleBetween(normal, {0.0f, 0.0f, 1.0f}) > kMinSlope;
}

// Steps the caller's cursor before reading, so two calls in a row read neighbouring table entries.
// The cursor itself keeps counting; only the lookup wraps.
float NextRandom(std::uint64_t& cursor) {
    ++cursor;
    return RandomFloatAt(cursor % kRandomTableSize);
}

V3 ToFloat(math::Vec3<double> const& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// The pebble starts between the ski's tail and tip and flies off along the spray.
ns_entitydata::SnowPebbleData ThrownPebble(V3 const& tail, V3 const& tip, ski_spray_t const& spray,
                                           std::uint64_t& cursor) {
    V3 const start = tail + (tip - tail) * NextRandom(cursor);
    // Varies the launch speed around the spray's strength: a draw of 0.5 gives k = 0.85 and, at
    // strength 1, 10.2 m/s.
    float const k = 0.3f * NextRandom(cursor) + 0.7f;
    V3 const launch = k < 0.0f ? -spray.direction : spray.direction;
    ns_entitydata::SnowPebbleData pebble;
    pebble.size = kThrownSize;
    pebble.position = start;
    pebble.direction = launch;
    pebble.speed = spray.strength * kLaunchSpeed * std::fabs(k);
    pebble.launch_direction = NormalizeOrDefault(launch);
    pebble.launch_weight = 1.0f;
    pebble.drawn_size = kThrownDrawnSize;
    return pebble;
}

// The pebble and its trail, the trail's id kept in the pebble.
void AddPebbleWithTrail(EntityTree& tree, ns_entitydata::SnowPebbleData pebble, float now) {
    V3 const half{kThrownHalfBox, kThrownHalfBox, kThrownHalfBox};
    math::BoundingBox const box = math::box_from_min_max(pebble.position - half, pebble.position + half);
    // The pebble goes in first because the trail needs its id as target.
    std::uint32_t const id = AddSnowPebbleEntity(tree, box, pebble, now);
    auto trail =
        std::make_unique<ns_entitydata::ParticleProxyData>(ns_particles::MakeParticleSystem_Pebbles());
    trail->target_id = id;
    trail->target_sub_type = EGameItemSub::Moving_SnowPebble;
    std::uint32_t const trail_id = AddParticleProxyEntity(tree, box, std::move(trail));
    // The pebble is looked up again by id, since adding the trail may have moved the entities in
    // memory. Without this link RemoveSnowPebble could not find the trail, which would outlive its
    // pebble.
    static_cast<ns_entitydata::SnowPebbleData&>(*tree.entity(id).data_).trail = trail_id;
}

}  // namespace

float SpraySpeedFactor(PlayerMotion const& m) {
    // At a fifth of the top speed the factor is 0.5.
    return math::remap_clamped(SpeedFraction(m), 0.1f, 0.3f, 0.0f, 1.0f);
}

void ThrowSnowPebbles(SessionInfo const& info, SessionMutator& mutator) {
    PlayerState const& player = info.players_[0];
    PlayerMotion const& m = player.motion_;
    if (!SprayGround(info.scene_proxy_, GetPlayerCenterPosition(player)))
        return;
    float const f = SpraySpeedFactor(m);
    float const kmh = math::length(Velocity(m)) * 3.6f;
    std::array<ski_spray_t, 2> const spray = SkiSpray(m);
    posture_contact_nodes_t const nodes = PlayerContactNodes(player);
    std::uint64_t& cursor = mutator.immortal_.Data().random_cursor_;
    for (std::size_t ski = 0; ski < spray.size(); ++ski) {
        // Drawn before the tests, so each ski uses up its draw whether or not it throws.
        float const u = NextRandom(cursor);
        // Strength and speed factor together act as the chance of a throw: 0.8 times 0.5 lets one
        // go when the draw is under 0.4 in magnitude. At exactly 40 km/h nothing is thrown.
        if (!(spray[ski].strength * f > std::fabs(u)) || !(kmh > kMinThrowSpeedKmh))
            continue;
        // Each ski has two neighbouring nodes, tip then tail: 0 and 1 for the first ski, 2 and 3
        // for the second.
        V3 const tip = ToFloat(nodes.skis[2 * ski]);
        V3 const tail = ToFloat(nodes.skis[2 * ski + 1]);
        AddPebbleWithTrail(mutator.entity_tree_, ThrownPebble(tail, tip, spray[ski], cursor), info.time_);
    }
}

}  // namespace game
