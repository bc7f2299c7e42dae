#pragma once
// Where a lift ride ends: the listed point (event spot) nearest to the lift's top station, or a
// point just beyond the top station. The end of a lift ride places the player here, and the map's
// lift actions warp to it. Pure function of the scene info: any thread.

#include <cstddef>

#include "math_src/vec.h"

namespace game::ns_scene {

struct SceneInfo;

struct listed_point_t {
    math::Vec2<float> pos;  // metres
    math::Vec2<float> dir;  // unit facing direction
};

// With p the last point of the lift's smooth curve: the event spot nearest to p (3-D, the first of
// equals) when it lies within 30 m, facing (cos a, sin a) of its angle a; otherwise p + 5 d facing -d,
// d the unit direction of the curve's last segment ((0, 1) when it has none). `lift_index` must be
// below the lift count and the lift's curve must not be empty (assertions).
listed_point_t FindNearestListedPoint(SceneInfo const& info, std::size_t lift_index);

}  // namespace game::ns_scene
