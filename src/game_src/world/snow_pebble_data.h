#pragma once
// The payload of a snow pebble in the entity index: a lump of snow thrown off the rider's skis by
// the spray (snow_spray.h), flying and rolling over the terrain for at most 15 s with a trail of
// particles behind it (snow_pebble_update.cpp).

#include <cstdint>
#include <optional>

#include "game_src/scene/entity_tree.h"
#include "math_src/vec.h"

namespace game::ns_entitydata {

struct SnowPebbleData : entity_data_base_t {
    float size = 0.3f;  // metres, as thrown
    math::Vec3<float> position;
    // The velocity is direction x speed (m/s). At the throw the direction is the launch direction
    // as given; after the first update it is a unit vector.
    math::Vec3<float> direction{0.0f, 1.0f, 0.0f};
    float speed = 0.0f;
    math::Vec3<float> launch_direction{0.0f, 1.0f, 0.0f};  // unit
    float launch_weight = 1.0f;
    float drawn_size = 0.05f;            // metres; shrinks to 0.9 size over the first 4 s
    std::optional<std::uint32_t> trail;  // the particle proxy drawing its trail
};

}  // namespace game::ns_entitydata

namespace game {

struct SessionMutator;

// Seconds of session time a pebble lives.
inline constexpr float kSnowPebbleLifetime = 15.0f;

// Adds a Moving_SnowPebble entity with the box and tag (the session time of the throw) and a copy
// of the record; its id. May move every entity of the index in memory.
std::uint32_t AddSnowPebbleEntity(EntityTree& tree, math::BoundingBox const& box,
                                  ns_entitydata::SnowPebbleData const& pebble, float tag);

// Queues the pebble's removal, and its trail's, whose proxy is marked finished.
void RemoveSnowPebble(std::uint32_t id, ns_entitydata::SnowPebbleData const& pebble, SessionMutator& mutator);

// Removes (RemoveSnowPebble) every pebble older than kSnowPebbleLifetime at `now`, wherever it is. The
// world update visits a pebble only near the view, so one left behind the camera would otherwise stay
// in the index for good, its trail's proxy updated every frame; the player's proxy, updated every
// frame, sweeps them.
void RemoveExpiredSnowPebbles(float now, SessionMutator& mutator);

}  // namespace game
