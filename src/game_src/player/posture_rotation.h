#pragma once
// Rotations the pose solvers share: turning a vector about one or two axes, a quarter turn toward
// another direction, and turning the whole solved pose about an axis through a centre (a flip or a
// roll in the air).
//
//   V3 up = RotateAboutTwoAxes(u, side, heading, pitch, roll);
//   RotatePostureAboutAxis(posture, side, /*poles=*/true, centre, flip_angle);

#include <array>

#include "math_src/vec.h"

namespace game {

struct PostureSegment;
struct PostureState;

// The Hamilton product p q of quaternions stored (w, x, y, z).
std::array<float, 4> QuatMultiply(std::array<float, 4> const& p, std::array<float, 4> const& q);
std::array<double, 4> QuatMultiplyF64(std::array<double, 4> const& p, std::array<double, 4> const& q);

// v turned about axis1 by angle1, then about axis2 by angle2 (unit axes, right-handed).
math::Vec3<float> RotateAboutTwoAxes(math::Vec3<float> v, math::Vec3<float> axis1, math::Vec3<float> axis2,
                                     float angle1, float angle2);
// A quarter of the way from a to b along the great circle, scaled to `length`.
math::Vec3<float> TurnTowardQuarter(math::Vec3<float> a, math::Vec3<float> b, float length);

// The point turned about the axis through the centre by minus the angle, as the quaternion
// (cos, sin axis) of the half angle turns it: an axis that is not unit also scales the offset.
math::Vec3<float> RotatePointAboutAxis(math::Vec3<float> centre, math::Vec3<float> point, math::Vec3<float> axis,
                                       float angle);
// v turned about the unit axis by the angle, in doubles.
math::Vec3<double> RotateAboutAxisF64(math::Vec3<double> v, math::Vec3<double> axis, double angle);
// The segment's points turned about the line through the centre along the unit axis by minus the
// angle; its cross axis turned likewise and renormalised (length kept in axis_length_).
void RotateSegmentAboutAxis(PostureSegment& segment, math::Vec3<double> centre, math::Vec3<double> axis,
                            double angle);

// Turns the solved parts (the poles only with `poles`) about the axis through the centre by minus
// the angle, and the body axes 0 and 4 to 9 with them. The derived arm and leg parts are left for
// the posture update to rebuild.
void RotatePostureAboutAxis(PostureState& posture, math::Vec3<float> axis, bool poles, math::Vec3<float> centre,
                            float angle);

}  // namespace game
