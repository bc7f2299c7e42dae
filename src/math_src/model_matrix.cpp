/*
 * Builds model matrices in two ways: by multiplying translation, scale and rotation matrices, and
 * by writing axis vectors straight into the elements. The helpers in the unnamed namespace make
 * the factors, and product multiplies them from left to right, so the last factor listed is the
 * first to act on a point. The frame functions are layered: the segment frame picks a usable up
 * axis, then hands over to the scaled frame, which builds on the plain one. No state is kept
 * between calls.
 */
#include "math_src/model_matrix.h"

#include <cmath>
#include <initializer_list>

namespace {

using math::Mat4;
using math::Vec3;

constexpr float half_pi = 1.5707964f;

Mat4 translation(Vec3<float> const& t) {
    Mat4 m = math::mat4_identity();
    m.m[3] = t.x;
    m.m[7] = t.y;
    m.m[11] = t.z;
    return m;
}

Mat4 scaling(Vec3<float> const& s) {
    // Starts all zero, so element 15 has to be set below: with 0 there, a translation multiplied
    // on the left would lose its offset.
    Mat4 m;
    m.m[0] = s.x;
    m.m[5] = s.y;
    m.m[10] = s.z;
    m.m[15] = 1.0f;
    return m;
}

Mat4 rot_z(float a) {
    Mat4 m = math::mat4_identity();
    float const c = std::cos(a);
    float const s = std::sin(a);
    m.m[0] = c;
    m.m[1] = -s;
    m.m[4] = s;
    m.m[5] = c;
    return m;
}

Mat4 rot_x(float a) {
    Mat4 m = math::mat4_identity();
    float const c = std::cos(a);
    float const s = std::sin(a);
    m.m[5] = c;
    m.m[6] = -s;
    m.m[9] = s;
    m.m[10] = c;
    return m;
}

// Rows 0-2 of a rotation from three row vectors.
Mat4 from_rows(Vec3<float> const& r0, Vec3<float> const& r1, Vec3<float> const& r2) {
    Mat4 m;
    m.m = {r0.x, r0.y, r0.z, 0.0f, r1.x, r1.y, r1.z, 0.0f, r2.x, r2.y, r2.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    return m;
}

// The half turn about a unit axis n perpendicular to a: 2 n n^T - I maps a to -a. The axis comes
// from the coordinate axis least aligned with a, so the cross product is never short.
Mat4 half_turn_perpendicular_to(Vec3<float> const& a) {
    // For a = (0, 0, 1) the x and y parts tie and e stays the x axis; n is then the y axis up to
    // sign, and the result diag(-1, 1, -1) sends a to (0, 0, -1).
    Vec3<float> const ax{std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)};
    Vec3<float> e{1.0f, 0.0f, 0.0f};
    if (ax.y < ax.x && ax.y <= ax.z)
        e = {0.0f, 1.0f, 0.0f};
    else if (ax.z < ax.x && ax.z < ax.y)
        e = {0.0f, 0.0f, 1.0f};
    Vec3<float> n = math::cross(a, e);
    n = n / math::length(n);
    return from_rows({2 * n.x * n.x - 1, 2 * n.x * n.y, 2 * n.x * n.z},
                     {2 * n.y * n.x, 2 * n.y * n.y - 1, 2 * n.y * n.z},
                     {2 * n.z * n.x, 2 * n.z * n.y, 2 * n.z * n.z - 1});
}

Mat4 product(std::initializer_list<Mat4> factors) {
    Mat4 m = math::mat4_identity();
    for (Mat4 const& f : factors)
        m = math::mat4_mul(m, f);
    return m;
}

}  // namespace

namespace math {

Mat4 make_frame(Vec3<float> const& u, Vec3<float> const& v) {
    Vec3<float> x = cross(u, v);
    float const x_len_sq = length_sq(x);
    x = x_len_sq <= zero_length_sq ? u : x / std::sqrt(x_len_sq);
    Mat4 m;
    // The vectors are interleaved because storage runs by rows and they must land in columns. u
    // and v go in unnormalised, so their lengths stretch the model.
    m.m = {x.x, u.x, v.x, 0.0f, x.y, u.y, v.y, 0.0f, x.z, u.z, v.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    return m;
}

Mat4 make_scaled_frame(Vec3<float> const& u, Vec3<float> const& v, Vec3<float> const& p, float s) {
    Mat4 m = make_frame(u, v);
    // Only the 3x3 part is scaled, and the position is written afterwards, so p is never
    // multiplied by s.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m.m[r * 4 + c] *= s;
    }
    m.m[3] = p.x;
    m.m[7] = p.y;
    m.m[11] = p.z;
    return m;
}

Mat4 transform_segment_frame(Vec3<float> const& forward, Vec3<float> const& up, Vec3<float> const& p, float s) {
    // Removes from u its part along f; this is exact only when f has length 1, so `forward` is
    // expected to be a unit vector.
    auto const square_to = [](Vec3<float> const& f, Vec3<float> const& u) { return u - f * dot(u, f); };
    Vec3<float> v = square_to(forward, up);
    if (length_sq(v) <= zero_length_sq)
        v = square_to(forward, {0.0f, 0.0f, 1.0f});
    if (length_sq(v) <= zero_length_sq)
        v = square_to(forward, {1.0f, 0.0f, 0.0f});
    return make_scaled_frame(forward, v / length(v), p, s);
}

Mat4 rotation_between(Vec3<float> const& a, Vec3<float> const& b) {
    // This is b x a, the negated turning axis, which sets the signs below. For a = +x and b = +y,
    // v = (0, 0, -1), c = 0 and k = 1, giving a quarter turn about z.
    Vec3<float> const v = cross(b, a);
    float const c = dot(a, b);
    if (length_sq(v) <= zero_length_sq) {
        // Parallel: nothing to turn. Opposite: the general form below divides by 1 + c = 0.
        return c < 0.0f ? half_turn_perpendicular_to(a) : mat4_identity();
    }
    // For unit vectors |v|^2 = (1 - c)(1 + c), so the test above keeps 1 + c above zero here.
    float const k = 1.0f / (1.0f + c);
    return from_rows({c + k * v.x * v.x, k * v.x * v.y + v.z, k * v.x * v.z - v.y},
                     {k * v.x * v.y - v.z, c + k * v.y * v.y, k * v.y * v.z + v.x},
                     {k * v.x * v.z + v.y, k * v.y * v.z - v.x, c + k * v.z * v.z});
}

Mat4 make_rotation_pose(pose_t const& pose) {
    Vec3<float> const p = pose.position;
    return product({translation({p.x, p.y, p.z + pose.height_offset}),
                    scaling({pose.scale, pose.scale, pose.scale}), rot_z(pose.rot_z - half_pi),
                    rot_x(half_pi - pose.rot_x)});
}

Mat4 make_pose_matrix(pose_t const& pose) {
    Vec3<float> const p = pose.position;
    return product({translation({p.x, p.y, p.z + pose.height_offset}),
                    scaling({pose.scale, pose.scale, pose.scale}), rot_z(pose.rot_z + half_pi),
                    rot_x(pose.rot_x)});
}

Mat4 make_pose_from_record(standing_pose_t const& r) {
    if (r.mode == 1)
        return product({translation(r.position), scaling(r.scale), rot_z(r.rot_z), rot_x(r.rot_x)});
    // atan2 needs only the ratio, so the direction may have any length. Direction (1, 0) gives
    // pi/2, which turns the model's -y side towards +x.
    float const facing = std::atan2(r.planar_direction.y, r.planar_direction.x) + half_pi;
    return product({translation(r.position), scaling(r.scale), rotation_between({0.0f, 0.0f, 1.0f}, r.up),
                    rot_z(facing), rot_z(r.rot_z)});
}

}  // namespace math
