#pragma once
// Model matrices of placed objects: frames from two axes, the rotation turning one direction into
// another, and the poses of items, characters and standing objects from their positions, scales and
// angles.
//
// Matrices are Mat4 rows (translation in elements 3, 7, 11). Products read in mathematical order:
// in A x B, B acts on the point first. T is a translation, S a scale, Rz and Rx the rotations about
// the z and x axes (counter-clockwise looking down the axis). Angles are radians; z is up.

#include <cstdint>

#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace math {

// Columns 0, 1, 2 are X, u, v with X = normalise(u x v), zero translation. When u and v are
// parallel (|u x v|^2 <= 2^-21) X is u itself and the matrix is singular: callers pass independent
// axes.
Mat4 make_frame(Vec3<float> const& u, Vec3<float> const& v);

// T(p) x make_frame(u, v) x S(s).
Mat4 make_scaled_frame(Vec3<float> const& u, Vec3<float> const& v, Vec3<float> const& p, float s);

// The frame of a thing driving along a segment: its model y axis along `forward`, its z axis along
// `up` made square to `forward`, x to the right, then translated to `p` and scaled by `s`. An `up`
// parallel to `forward` (or zero) is replaced by world z, and by world x when that is parallel too.
Mat4 transform_segment_frame(Vec3<float> const& forward, Vec3<float> const& up, Vec3<float> const& p, float s);

// The rotation that turns unit vector a onto unit vector b, about their common perpendicular. Equal
// directions give the identity; opposite directions, which have no common perpendicular, give the
// half turn about an axis perpendicular to a.
Mat4 rotation_between(Vec3<float> const& a, Vec3<float> const& b);

// An item's placement: position, a lift above it, a uniform scale and two angles.
struct pose_t {
    Vec3<float> position;
    float height_offset = 0.0f;  // metres added to position.z
    float scale = 1.0f;
    float rot_z = 0.0f;  // about the vertical axis
    float rot_x = 0.0f;  // tilt about the item's own x axis, after rot_z
};

// T(x, y, z + h) x S(s) x Rz(rot_z - pi/2) x Rx(pi/2 - rot_x): rot_z is the heading measured from
// +x for a model facing +y, rot_x the pitch with pi/2 upright.
Mat4 make_rotation_pose(pose_t const& pose);

// T(x, y, z + h) x S(s) x Rz(rot_z + pi/2) x Rx(rot_x).
Mat4 make_pose_matrix(pose_t const& pose);

// A standing object (a tree, a pole, a sign) as its record keeps it.
struct standing_pose_t {
    Vec3<float> position;
    Vec3<float> scale{1.0f, 1.0f, 1.0f};
    Vec3<float> up{0.0f, 0.0f, 1.0f};        // unit; the ground normal for objects that follow it
    Vec2<float> planar_direction{1.0f, 0.0f};  // facing in the ground plane, any length
    float rot_z = 0.0f;                        // psi, extra turn about the (tilted) up axis
    float rot_x = 0.0f;                        // omega, tilt; mode 1 only
    std::int32_t mode = 0;
};

// Mode 1: T(p) x S(scale) x Rz(rot_z) x Rx(rot_x). Any other mode stands the object on `up`:
// T(p) x S(scale) x rotation_between((0, 0, 1), up) x Rz(atan2(dir.y, dir.x) + pi/2) x Rz(rot_z).
Mat4 make_pose_from_record(standing_pose_t const& r);

}  // namespace math
