/*
 * Rotates vectors and the solved pose with quaternions, as q v conj(q) with the half angle in q.
 * The sign differs between the helpers: RotateAboutAxisF64 turns by plus the angle,
 * RotatePointAboutAxis by minus it. RotateSegmentAboutAxis negates the angle it hands on, so in
 * RotatePostureAboutAxis the segments, turned in doubles, and the body axes, turned in floats,
 * move the same way.
 */
#include "game_src/player/posture_rotation.h"

#include <cmath>

#include "game_src/player/player_motion.h"
#include "game_src/player/posture_state.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;
using D3 = math::Vec3<double>;

}  // namespace

std::array<float, 4> QuatMultiply(std::array<float, 4> const& p, std::array<float, 4> const& q) {
    return {p[0] * q[0] - p[1] * q[1] - p[2] * q[2] - p[3] * q[3],
            p[0] * q[1] + p[1] * q[0] + p[2] * q[3] - p[3] * q[2],
            p[0] * q[2] - p[1] * q[3] + p[2] * q[0] + p[3] * q[1],
            p[0] * q[3] + p[1] * q[2] - p[2] * q[1] + p[3] * q[0]};
}

std::array<double, 4> QuatMultiplyF64(std::array<double, 4> const& p, std::array<double, 4> const& q) {
    return {p[0] * q[0] - p[1] * q[1] - p[2] * q[2] - p[3] * q[3],
            p[0] * q[1] + p[1] * q[0] + p[2] * q[3] - p[3] * q[2],
            p[0] * q[2] - p[1] * q[3] + p[2] * q[0] + p[3] * q[1],
            p[0] * q[3] + p[1] * q[2] - p[2] * q[1] + p[3] * q[0]};
}

// The order counts, since rotations about different axes do not commute; axis2 is used as given
// and is not carried along by the first turn.
V3 RotateAboutTwoAxes(V3 v, V3 axis1, V3 axis2, float angle1, float angle2) {
    return RotateAboutAxis(RotateAboutAxis(v, axis1, angle1), axis2, angle2);
}

V3 TurnTowardQuarter(V3 a, V3 b, float length) {
    V3 const d = SlerpDirection(a, b, 0.25f);
    // Dividing by the direction's own length first gives the result the requested length even if
    // the interpolated vector is not exactly unit.
    return d / math::length(d) * length;
}

V3 RotatePointAboutAxis(V3 centre, V3 point, V3 axis, float angle) {
    // The minus sign reverses the turn: for a quarter turn about +z, the offset (1, 0, 0) ends at
    // (0, -1, 0), where RotateAboutAxisF64 gives (0, 1, 0).
    float const half = -angle * 0.5f;
    float const s = std::sin(half);
    std::array<float, 4> const q{std::cos(half), axis.x * s, axis.y * s, axis.z * s};
    std::array<float, 4> const conj{q[0], -q[1], -q[2], -q[3]};
    V3 const v = point - centre;
    std::array<float, 4> const r = QuatMultiply(QuatMultiply(q, {0.0f, v.x, v.y, v.z}), conj);
    return centre + V3{r[1], r[2], r[3]};
}

D3 RotateAboutAxisF64(D3 v, D3 axis, double angle) {
    double const half = angle * 0.5;
    double const s = std::sin(half);
    std::array<double, 4> const q{std::cos(half), axis.x * s, axis.y * s, axis.z * s};
    std::array<double, 4> const conj{q[0], -q[1], -q[2], -q[3]};
    std::array<double, 4> const r = QuatMultiplyF64(QuatMultiplyF64(q, {0.0, v.x, v.y, v.z}), conj);
    return {r[1], r[2], r[3]};
}

void RotateSegmentAboutAxis(PostureSegment& segment, D3 centre, D3 axis, double angle) {
    segment.start_ = centre + RotateAboutAxisF64(segment.start_ - centre, axis, -angle);
    segment.end_ = centre + RotateAboutAxisF64(segment.end_ - centre, axis, -angle);
    // The cross axis is a direction, so the centre plays no part. It is turned at full length and
    // split again; a vanishing one becomes +y with its tiny length kept.
    D3 const across = RotateAboutAxisF64(segment.axis_ * segment.axis_length_, axis, -angle);
    double const len_sq = math::length_sq(across);
    double const len = std::sqrt(len_sq);
    segment.axis_ = len_sq <= math::zero_length_sq_d ? D3{0.0, 1.0, 0.0} : across / len;
    segment.axis_length_ = len;
}

void RotatePostureAboutAxis(PostureState& posture, V3 axis, bool poles, V3 centre, float angle) {
    D3 a{axis.x, axis.y, axis.z};
    double const a_len_sq = math::length_sq(a);
    a = a_len_sq <= math::zero_length_sq_d ? D3{0.0, 1.0, 0.0} : a / std::sqrt(a_len_sq);
    D3 const c{centre.x, centre.y, centre.z};
    // Skis, hands, head, legs, arms, torso; the poles on request.
    static constexpr int kTurned[] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 21};
    for (int k : kTurned)
        RotateSegmentAboutAxis(posture.segments_[k], c, a, angle);
    if (poles) {
        RotateSegmentAboutAxis(posture.segments_[2], c, a, angle);
        RotateSegmentAboutAxis(posture.segments_[3], c, a, angle);
    }
    for (int k : {0, 4, 5, 6, 7, 8, 9}) {
        math::Vec4<float>& e = posture.body_axes_[k];
        // Turned about the origin, as these are directions. The new w is the length of the turned
        // xyz; the old w is not read.
        V3 const v = RotatePointAboutAxis({}, {e.x, e.y, e.z}, axis, angle);
        float const len_sq = math::length_sq(v);
        float const len = std::sqrt(len_sq);
        V3 const d = len_sq <= math::zero_length_sq ? V3{0.0f, 1.0f, 0.0f} : v / len;
        e = {d.x, d.y, d.z, len};
    }
}

}  // namespace game
