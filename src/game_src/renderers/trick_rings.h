#pragma once
// The glowing rings the trick spots draw around the player's best trick places: 72 points on the
// terrain 50 m around the trick (just beyond, measured in 3D, so the ring climbs a slope), 2 m above
// the snow. A ring depends on the terrain only, so it is built once per trick place and scene and
// kept in the renderer's cache for the rest of the process.
//
//   trick_ring_t const& ring = cache.FindOrBuild(scene_key, trick, height_at);
//   if (frustum.test_rect(ring.bounds)) ... beams from ring.points[k] to ring.points[(k + 1) % 72]
//
// Worker thread: only the render-data job's trick-spot step touches the cache, one frame at a time.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "math_src/bounds.h"
#include "math_src/vec.h"

namespace game {

inline constexpr std::size_t kTrickRingPoints = 72;  // every 5 degrees
inline constexpr float kTrickRingRadius = 50.0f;     // metres from the trick, in 3D

// The terrain height at (x, y), metres.
using height_at_fn = std::function<float(float x, float y)>;

struct trick_ring_t {
    math::Vec3<float> trick;
    std::array<math::Vec3<float>, kTrickRingPoints> points;
    math::BoundingBox bounds;  // of the points
};

// For each angle 0, 5, ..., 355 degrees the first ground point (x + i cos a, y + i sin a, ground) with
// i = 25, 26, ... that lies more than 50 m from the trick, taking i = 51 at the latest (where the
// ground falls away so steeply that no earlier one does); then raised by 2 m.
trick_ring_t BuildTrickRing(math::Vec3<float> const& trick, height_at_fn const& height_at);

struct TrickRingCache {
    struct scene_entry_t {
        std::uint64_t scene_key = 0;
        std::vector<trick_ring_t> rings;  // sorted by trick position (x, then y, then z)
    };
    std::vector<scene_entry_t> scenes;  // sorted by scene key; entries are never removed

    // The ring of this trick position in this scene, built with `height_at` when it is not cached.
    trick_ring_t const& FindOrBuild(std::uint64_t scene_key, math::Vec3<float> const& trick,
                                    height_at_fn const& height_at);
};

}  // namespace game
