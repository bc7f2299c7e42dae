#pragma once
// The particles of every particle system (the player's snow trail, pebbles, non-player characters,
// chimney smoke) are trail samples: the birth state of one particle, from which everything it shows
// later is a closed-form function of its age. A trail is a vector of samples in ascending
// `spawn_time`; it grows at the end by TrailAppend or TrailPush and loses its oldest samples at the
// front by TrimTrailBefore, so it stays ordered without sorting.
//
//   game::ns_particles::TrailEmitter emitter;
//   trail_emission_t const e{.segment = {a, b}, .vel_a = v0, .vel_b = v1, .value_b_range = {0.9f, 1.1f},
//                            .value_a_range = {1, 1}};
//   emitter.last_position = TrailPush(emitter, here, e, trail, 0.5f, now, cursor);
//   emitter.has_last = 1;
//   TrimTrailBefore(trail, 1.0f, now);
//
// Random values are entries of the shared random float table taken modulo 512 at indices derived from
// the session's random cursor, which every append advances by one (so a replayed session emits the
// same particles). Worker thread only, like the cursor.

#include <cstdint>
#include <vector>

#include "math_src/vec.h"

namespace game::ns_particles {

struct TrailSample {
    math::Vec3<float> direction;  // unit direction of the initial velocity
    float speed = 0.0f;           // initial speed, m/s
    math::Vec3<float> position;   // spawn position, metres
    std::uint64_t seed = 0;       // per-sample random seed (particle systems pick atlas frames by it)
    float value_a = 0.0f;         // in the caller's range for it (particle systems: the opacity factor)
    float value_b = 0.0f;         // in the caller's range for it (particle systems: the size factor)
    float spawn_time = 0.0f;      // game seconds
};

// Where a moving emitter last emitted.
struct TrailEmitter {
    math::Vec3<float> last_position;
    std::uint8_t has_last = 0;  // 1 once a position was recorded
};

// What one emission spreads its samples over: each sample starts at a random point of `segment`,
// with a velocity between `vel_a` and `vel_b` (direction plus length, math::lerp_dir_len) and the two
// free values drawn from their ranges ((lo, hi) in x, y; either order).
struct trail_emission_t {
    math::Line3<float> segment;
    math::Vec4<float> vel_a{0.0f, 1.0f, 0.0f, 0.0f};
    math::Vec4<float> vel_b{0.0f, 1.0f, 0.0f, 0.0f};
    math::Vec2<float> value_b_range;
    math::Vec2<float> value_a_range;
};

// The scramble of a counter value into a seed: c ^ (c * 0x7fff) ^ (c * 0x3ffe0003), 64-bit wrap-around.
std::uint64_t ScrambleCounter(std::uint64_t c);

// Appends `count` samples born at `time`. Advances `random_cursor` by one; its scramble s is the first
// sample's seed (the next ones s + 1, s + 2, ...) and picks where in the table's first 512 entries
// the samples' random values are read (four per sample).
void TrailAppend(std::size_t count, trail_emission_t const& emission, std::vector<TrailSample>& trail, float time,
                 std::uint64_t& random_cursor);

// Emission along a moving emitter at `position`, one sample per `spacing` metres travelled: nothing
// while the emitter is within `spacing` of its last position (that position is returned); else
// distance / spacing rounded, but at least 1 and at most 2 samples (1 on an emitter's first push),
// and `position` is returned. The caller stores the result as the emitter's last position.
math::Vec3<float> TrailPush(TrailEmitter const& emitter, math::Vec3<float> const& position,
                            trail_emission_t const& emission, std::vector<TrailSample>& trail, float spacing,
                            float time, std::uint64_t& random_cursor);

// Drops the samples older than `max_age` seconds at `now` (a sample exactly that old stays).
void TrimTrailBefore(std::vector<TrailSample>& trail, float max_age, float now);

}  // namespace game::ns_particles
