#pragma once
// The weapons' entities: a thrown snowball (its flight, its trail, who touched it last and how it
// ended) and a dropped ramp obstacle, the payloads of the entity sub-types Weapon_Proxy_WeaponBullet0
// and Weapon_Proxy_WeaponObstacle0, and the geometry the weapons handler and the weapon renderer
// share.
//
//   game::AddWeaponTrailSample(bullet.trail, now, position);
//   game::weapon_obstacle_shapes_t s = game::MakeWeaponObstacleShapes(height_at, obstacle, age);
//
// Worker thread, like the entity index.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "game_src/scene/entity_tree.h"
#include "math_src/capsule.h"
#include "math_src/vec.h"

namespace game {

struct weapon_touch_t {
    float time = 0.0f;
    math::Vec3<float> position;
    std::uint32_t participant = 0;  // the client that threw or slapped it
};

struct weapon_trail_sample_t {
    float time = 0.0f;
    math::Vec3<float> position;
};

namespace ns_entitydata {

struct WeaponBullet : entity_data_base_t {
    enum State : std::int32_t { Flying = 0, HitParticipant = 1, HitObstacle = 2, Expired = 3 };
    static constexpr float kRadius = 0.35f;  // m
    static constexpr std::size_t kTrailSamples = 64;

    std::uint64_t id = 0;  // random, the same on every client of the room
    float radius = kRadius;
    std::int32_t kind = 1;
    float charge = 0.0f;  // in [0, 1]: how long the button was held (s)
    math::Vec3<float> position;
    math::Vec3<float> velocity;           // m/s
    float distance = 0.0f;                // m travelled
    std::optional<std::uint32_t> target;  // the participant it homes in on
    std::optional<math::Vec3<float>> hit_position;
    std::optional<math::Vec3<float>> hit_velocity;
    boost::container::small_vector<weapon_touch_t, 3> touches;  // the throw, then every slap; oldest first
    std::optional<float> hit_time;
    std::optional<std::uint32_t> hit_participant;
    std::int32_t state = Flying;
    std::vector<weapon_trail_sample_t> trail;  // at most kTrailSamples, oldest first; never empty
};

struct WeaponObstacle : entity_data_base_t {
    math::Vec3<float> position;
    math::Vec2<float> direction;  // the placer's ski direction
    float charge = 0.0f;          // in [0, 1]
    std::uint64_t id = 0;
    std::uint8_t kind = 2;
    std::uint32_t owner = 0;
};

}  // namespace ns_entitydata

// Appends a sample; one less than 0.05 s after the last moves the last one instead (keeping its
// time); a full trail drops its oldest first.
void AddWeaponTrailSample(std::vector<weapon_trail_sample_t>& trail, float time, math::Vec3<float> position);

// Whether the direction from `from` to `to` lies strictly inside the sector from `start` to `end`
// (radians, counter-clockwise); false for points less than 0.1 m apart.
bool IsInAngleSector(math::Vec2<float> from, math::Vec2<float> to, float start, float end);

// The bullet entity with that payload id, or none.
std::optional<std::uint32_t> FindWeaponBulletEntity(EntityTree const& tree, std::uint64_t bullet_id);

// A ramp of three beams rising toward a point 1 m behind where it was dropped, each beam on a post.
struct weapon_obstacle_shapes_t {
    boost::container::small_vector<math::Capsule, 3> beams;
    boost::container::small_vector<math::Capsule, 3> posts;
};
using height_at_t = std::function<float(math::Vec2<float>)>;
weapon_obstacle_shapes_t MakeWeaponObstacleShapes(height_at_t const& height_at,
                                                  ns_entitydata::WeaponObstacle const& obstacle, float age);

// A throw's speed before the rider's own: 27.8 m/s (100 km/h) plus 41.7 m/s per second of charge, at
// most 69.4 m/s.
float WeaponThrowSpeed(float charge);

}  // namespace game
