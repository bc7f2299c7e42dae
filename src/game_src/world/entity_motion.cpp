#include "game_src/world/entity_motion.h"

#include <cmath>
#include <variant>

namespace game {
namespace {

// One axis of WrapIntoRange2D.
float WrapIntoRange(float value, float minimum, float maximum) {
    float const extent = maximum - minimum;
    if (!(extent > 0.0f) || !std::isfinite(extent))
        return minimum;
    float wrapped = value >= minimum ? minimum + std::fmod(value - minimum, extent)
                                     : minimum + (extent - std::fmod(minimum - value, extent));
    // A value a whole number of extents below the minimum, or a remainder that rounds up to the
    // extent, lands on the maximum, which the half-open range leaves out: it is the minimum again.
    if (wrapped >= maximum)
        wrapped = minimum;
    return wrapped;
}

}  // namespace

void DirectionAndSpeed(collision_shape_t& shape, math::Vec3<float> from, math::Vec3<float> to, float step) {
    math::Vec3<float> const travel = to - from;
    float const distance_sq = math::length_sq(travel);
    float distance = 0.0f;
    if (distance_sq > 0.0f) {
        distance = std::sqrt(distance_sq);
        shape.direction = travel / distance;
    } else if (math::length_sq(shape.direction) <= math::zero_length_sq) {
        shape.direction = {0.0f, 1.0f, 0.0f};
    }
    float const duration = std::fabs(step);
    shape.speed = duration > 0.0f ? distance / duration : 0.0f;
}

void SetShapesMotion(Entity& entity, math::Vec3<float> from, math::Vec3<float> to, float step) {
    for (collision_shape_t& shape : entity.shapes_)
        DirectionAndSpeed(shape, from, to, step);
}

math::Capsule const& GetCapsuleShape(collision_shape_t const& shape) {
    return std::get<math::Capsule>(shape.geometry);
}

math::Vec2<float> WrapIntoRange2D(math::Rect<float> const& rect, float x, float y) {
    return {WrapIntoRange(x, rect.x0, rect.x1), WrapIntoRange(y, rect.y0, rect.y1)};
}

}  // namespace game
