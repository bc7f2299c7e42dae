#pragma once
// What every family of the world update does with an entity it moves: give its shapes the motion of
// the step (so the contact queries treat it as a moving obstacle), read a shape as a capsule, reach
// the family's own data record, and wrap positions into a rectangle (swarms that leave one side of
// the mountain enter at the other).
//
//   math::Vec3<float> const before = entity.box_.centre;
//   Entity& moved = mutator.entity_tree_.MoveBody(entity.id_, new_box, 2);
//   SetShapesMotion(moved, before, moved.box_.centre, info.step_);
//
// Free functions over one entity; worker thread, like the update that calls them.

#include "game_src/scene/entity_tree.h"
#include "math_src/capsule.h"
#include "math_src/vec.h"

namespace game {

// The motion of one step from `from` to `to` over `step` seconds: the unit direction from `from` to
// `to` and the speed distance / |step| (m/s). Equal points keep the shape's previous direction
// (or (0, 1, 0) when its squared length is at most math::zero_length_sq) with speed 0. A zero step gives speed 0, not a division
// by zero: a shape that would read as infinitely fast would push the player without bound.
void DirectionAndSpeed(collision_shape_t& shape, math::Vec3<float> from, math::Vec3<float> to, float step);

// DirectionAndSpeed on every shape of the entity: the shapes carry the entity's velocity.
void SetShapesMotion(Entity& entity, math::Vec3<float> from, math::Vec3<float> to, float step);

// The capsule of a shape; a shape of another geometry throws std::bad_variant_access (the item
// renderers only ever build capsules, so a throw is a programming error, not a content fault).
math::Capsule const& GetCapsuleShape(collision_shape_t const& shape);

// (x, y) wrapped into [minimum, maximum) on each axis of the rectangle (x0, y0)..(x1, y1),
// so x = min - 1 on an extent of 10 becomes min + 9. An axis whose extent is not positive (or not
// finite) has only its minimum to offer, and gives that.
math::Vec2<float> WrapIntoRange2D(math::Rect<float> const& rect, float x, float y);

// The entity's data record as the family's record type, or nullptr when the entity has no record
// or one of another type: an entity the item renderers left without its record stays untouched
// instead of being read through the wrong type.
template <typename Record>
Record* EntityData(Entity& entity) {
    return dynamic_cast<Record*>(entity.data_.get());
}

}  // namespace game
