#pragma once
// Directions: normals, unit directions with a safe fallback, direction-plus-length values, and the
// spherical and polar forms.
//
// Everywhere here a vector whose squared length is at most `zero_length_sq` (2^-21) counts as zero
// and gives a fallback direction instead of a normalised one; (0, 1, 0), straight up, is the default
// because a particle or a posture bone without a direction should point up.
//
// A direction-plus-length value is a Vec4: xyz a unit direction, w a magnitude (m/s for a velocity).

#include <utility>

#include "math_src/vec.h"

namespace math {

// Unit normal of (b - a) x (c - a), counter-clockwise corners facing the viewer. A degenerate
// triangle gives non-finite components; callers that may meet one test for it first.
Vec3<float> triangle_normal(Vec3<float> const& a, Vec3<float> const& b, Vec3<float> const& c);

// The unit vector and the length of `v`; a zero vector gives (0, 1, 0) and its (tiny) length.
std::pair<Vec3<float>, float> NormalizeWithLength(Vec3<float> const& v);

// Unit vector from `line.start` to `line.end`; a zero-length segment gives (0, 1, 0).
Vec3<float> unit_direction(Line3<float> const& line);

// Unit vector from `line.start` to `line.end`; a zero-length segment gives `fallback` as it is.
Vec3<float> direction_or_default(Line3<float> const& line, Vec3<float> const& fallback);

// The sum of two direction-plus-length values as vectors. A sum shorter than 0.001 keeps the first
// value's direction (with the short length), so opposite pushes that cancel do not flip the particle.
Vec4<float> add_dir_len(Vec4<float> const& a, Vec4<float> const& b);

// Interpolates direction and length separately, f in [0, 1] (not clamped). When the directions
// cancel (opposite at f = 0.5) the first direction is kept; a zero first direction gives (0, 1, 0).
Vec4<float> lerp_dir_len(Vec4<float> const& a, Vec4<float> const& b, float f);

struct spherical_t {
    float radius = 0.0f;
    // Angle in the x-y plane from +x towards +y, in [-pi/2, 3pi/2] radians.
    float azimuth = 0.0f;
    // Angle from +z in [0, pi] radians; not finite for the zero vector.
    float polar = 0.0f;
};
spherical_t CartesianToSpherical(Vec3<float> const& v);

struct polar_t {
    float length = 0.0f;
    float angle = 0.0f;  // atan2(y, x), radians in [-pi, pi]
};
// (0, 0) and inputs whose angle is not finite give length 0 and angle 0.
polar_t ToPolar(float x, float y);

}  // namespace math
