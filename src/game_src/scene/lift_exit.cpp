/*
 * Turns the index of a lift into the place and facing where its ride ends. A listed spot close
 * enough to the end of the lift's curve wins; without one the place is worked out from the curve's
 * last segment. Spots and curve are only read.
 */
#include "game_src/scene/lift_exit.h"

#include <cmath>

#include "game_src/scene/scene_info.h"
#include "util_src/exception.h"

namespace game::ns_scene {
namespace {

constexpr float kSpotReachSq = 900.0f;          // (30 m)^2
constexpr float kBeyondTopMetres = 5.0f;

}  // namespace

listed_point_t FindNearestListedPoint(SceneInfo const& info, std::size_t lift_index) {
    KESTEL_ASSERT(lift_index < info.lifts_.size());
    auto const& curve = info.lifts_[lift_index].smooth_curve_;
    KESTEL_ASSERT(!curve.empty());
    math::Vec3<float> const p = curve.back();
    math::Vec4<float> const* nearest = nullptr;
    float nearest_sq = 0.0f;
    for (math::Vec4<float> const& spot : info.event_spots_) {
        float const d_sq = math::length_sq(math::Vec3<float>{spot.x, spot.y, spot.z} - p);
        if (!nearest || d_sq < nearest_sq) {
            nearest = &spot;
            nearest_sq = d_sq;
        }
    }
    // Both sides are squared metres, so no root is taken, and a spot exactly 30 m away still
    // counts.
    if (nearest && nearest_sq <= kSpotReachSq)
        return {.pos = {nearest->x, nearest->y}, .dir = {std::cos(nearest->w), std::sin(nearest->w)}};
    math::Vec2<float> d{0.0f, 1.0f};
    if (curve.size() >= 2) {
        math::Vec3<float> const before = curve[curve.size() - 2];
        math::Vec2<float> const seg{p.x - before.x, p.y - before.y};
        float const len_sq = math::length_sq(seg);
        // A last segment that is vertical or of no length has no horizontal direction, so d keeps
        // (0, 1).
        if (len_sq > math::zero_length_sq)
            d = seg * (1.0f / std::sqrt(len_sq));
    }
    return {.pos = math::Vec2<float>{p.x, p.y} + d * kBeyondTopMetres, .dir = d * -1.0f};
}

}  // namespace game::ns_scene
