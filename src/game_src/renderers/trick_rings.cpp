/*
 * Samples the terrain around a trick place into a closed ring of raised points and keeps the
 * result in a two-level cache, first by scene key, then by trick position. Both levels are vectors
 * kept sorted by inserting at the lower bound, so a hit costs two binary searches and a miss
 * builds the ring on the spot.
 */
#include "game_src/renderers/trick_rings.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

namespace game {
namespace {

constexpr int kFirstStep = 25;  // metres out from the trick where the search starts
constexpr int kLastStep = 51;   // taken when no nearer ground point lies beyond the radius
constexpr float kRaise = 2.0f;

bool TrickBefore(math::Vec3<float> const& a, math::Vec3<float> const& b) {
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
}

}  // namespace

trick_ring_t BuildTrickRing(math::Vec3<float> const& trick, height_at_fn const& height_at) {
    trick_ring_t ring{.trick = trick};
    for (std::size_t k = 0; k < kTrickRingPoints; ++k) {
        double const a = static_cast<double>(k) * 5.0 * std::numbers::pi / 180.0;
        float const c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
        math::Vec3<float> q;
        // On a straight 45 degree climb i = 35 lies 49.5 m away and i = 36 lies 50.9 m, so the
        // search stops at 36. When no step passes the radius, q simply keeps the last sample.
        for (int i = kFirstStep; i <= kLastStep; ++i) {
            float const x = trick.x + static_cast<float>(i) * c, y = trick.y + static_cast<float>(i) * s;
            q = {x, y, height_at(x, y)};
            if (math::length(q - trick) > kTrickRingRadius)
                break;
        }
        ring.points[k] = q + math::Vec3<float>{0.0f, 0.0f, kRaise};
    }
    ring.bounds = math::make_bounds_sphere(ring.points);
    return ring;
}

trick_ring_t const& TrickRingCache::FindOrBuild(std::uint64_t scene_key, math::Vec3<float> const& trick,
                                                height_at_fn const& height_at) {
    auto scene =
        std::lower_bound(scenes.begin(), scenes.end(), scene_key,
                         [](scene_entry_t const& e, std::uint64_t key) { return e.scene_key < key; });
    if (scene == scenes.end() || scene->scene_key != scene_key)
        scene = scenes.insert(scene, scene_entry_t{.scene_key = scene_key, .rings = {}});
    std::vector<trick_ring_t>& rings = scene->rings;
    auto ring = std::lower_bound(
        rings.begin(), rings.end(), trick,
        [](trick_ring_t const& r, math::Vec3<float> const& p) { return TrickBefore(r.trick, p); });
    if (ring == rings.end() || !(ring->trick == trick))
        ring = rings.insert(ring, BuildTrickRing(trick, height_at));
    // The reference points into the scene's vector: a later call that inserts another ring there
    // can move it, so finish with it first.
    return *ring;
}

}  // namespace game
