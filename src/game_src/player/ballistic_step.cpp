#include "game_src/player/ballistic_step.h"

#include <cmath>

#include "game_src/player/player_motion.h"
#include "math_src/remap.h"

namespace game {

ballistic_point_t PredictBallisticPoint(math::Vec3<float> position, math::Vec3<float> velocity,
                                        math::Vec3<float> ground_normal, float ground_height, float step,
                                        float friction, float speed_cap, float max_angle, float horizontal_drag) {
    math::Vec3<float> v = velocity;
    v.z -= 9.82f * step;
    v = LimitHorizontalSpeed(v, speed_cap, step, horizontal_drag);

    // A zero velocity has no angle to the normal: AngleBetween reads it as a right angle, so an object
    // at rest on the ground stays there.
    bool const flying = position.z > ground_height || AngleBetween(v, ground_normal) <= max_angle;
    float z = position.z;
    if (!flying) {
        v += RemoveNormalComponent(ground_normal, v);
        float const loss = step * math::remap_clamped(friction, 0.0f, 1.0f, 0.0f, 10.0f);
        float const speed = math::length(v);
        v = speed < loss || speed <= 0.0f ? math::Vec3<float>{} : v * ((speed - loss) / speed);
        z = ground_height;
    }
    return {.position = {position.x + v.x * step, position.y + v.y * step, z + v.z * step}, .velocity = v};
}

}  // namespace game
