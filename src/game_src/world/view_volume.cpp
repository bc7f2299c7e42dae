/*
 * Puts the point into each view plane's equation: with margin 10, a result of -10 passes and -10.5
 * fails.
 */
#include "game_src/world/view_volume.h"

namespace game {

bool InsideViewVolume(math::Frustum const& view, math::Vec3<float> point, float margin) {
    for (math::Vec4<float> const& plane : view.planes_) {
        if (plane.x * point.x + plane.y * point.y + plane.z * point.z + plane.w < -margin)
            return false;
    }
    return true;
}

}  // namespace game
