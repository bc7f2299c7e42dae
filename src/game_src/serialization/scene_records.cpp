/*
 * Builds bounding boxes whose centre and radius follow from their corners; a merged hull goes
 * through BoxFromMinMax to keep that so.
 */
#include "game_src/serialization/scene_records.h"

#include <algorithm>
#include <cmath>

namespace math {

BoundingBox BoxFromMinMax(Vec3<float> const& min, Vec3<float> const& max) {
    BoundingBox b;
    b.min = min;
    b.max = max;
    b.centre = (min + max) / 2.0f;
    Vec3<float> const d = max - min;
    // Half the diagonal: corners (0, 0, 0) and (2, 4, 4) give sqrt(0.25 * 36) = 3.
    b.radius = std::sqrt(0.25f * (d.x * d.x + d.y * d.y + d.z * d.z));
    return b;
}

BoundingBox BoxUnion(BoundingBox const& a, BoundingBox const& b) {
    if (IsEmpty(b))
        return a;
    if (IsEmpty(a))
        return b;
    Vec3<float> const lo{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::min(a.min.z, b.min.z)};
    Vec3<float> const hi{std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), std::max(a.max.z, b.max.z)};
    return BoxFromMinMax(lo, hi);
}

}  // namespace math
