#pragma once
// Stand-ins for services that other parts of the game own and that the non-player characters use
// before those parts exist here: the shared random sequences, the track sampler of the world update
// and the shape-list overlap test. Each keeps the owner's name and the behaviour the characters rely
// on; remove an entry when its owner's version arrives.

#include <cstdint>
#include <span>

#include "math_src/vec.h"

namespace game {

struct collision_shape_t;

// The shared random sequences: 65,536 floats in [0, 1) (the values k / 65536 shuffled once) and
// 65,536 doubles in [0, 1), read at an index modulo 65,536, and the one shared 64-bit cursor through
// which a draw reads the entry at the incremented cursor. Game update thread only (no lock); the
// tables themselves are built once on first use and never change.
float RandomFloatAt(std::uint64_t index);
double RandomDoubleAt(std::uint64_t index);
std::uint64_t& RandomCursor();

// Spaces the marks a walker leaves: accepts a new sample only past a minimum distance and interval.
struct TrackSampler {
    bool restart_ = true;  // the next accepted sample only restarts the track
    math::Vec3<float> older_point_;
    math::Vec3<float> last_point_;
    float last_time_ = 0.0f;  // session seconds of the last accepted sample
    float min_distance_sq_ = 0.0f;
    float min_interval_ = 0.0f;  // seconds
};

// Whether any capsule of one list overlaps any capsule of the other (touching counts); shapes that
// are not capsules never overlap.
bool AnyShapeOverlaps(std::span<collision_shape_t const> a, std::span<collision_shape_t const> b);

}  // namespace game
