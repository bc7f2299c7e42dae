#include "math_src/direction.h"

#include <algorithm>
#include <cmath>

namespace math {

namespace {

constexpr Vec3<float> up{0.0f, 1.0f, 0.0f};

// asin and acos of a ratio that is at most 1 in exact arithmetic; when the squares underflow to
// subnormals the float ratio can exceed 1 slightly and would give NaN. NaN stays NaN.
float clamp_unit(float r) {
    return std::clamp(r, -1.0f, 1.0f);
}

}  // namespace

Vec3<float> triangle_normal(Vec3<float> const& a, Vec3<float> const& b, Vec3<float> const& c) {
    Vec3<float> const n = cross(b - a, c - a);
    return n / length(n);
}

std::pair<Vec3<float>, float> NormalizeWithLength(Vec3<float> const& v) {
    float const len_sq = length_sq(v);
    float const len = std::sqrt(len_sq);
    if (len_sq <= zero_length_sq)
        return {up, len};
    return {v / len, len};
}

Vec3<float> unit_direction(Line3<float> const& line) {
    return NormalizeWithLength(line.end - line.start).first;
}

Vec3<float> direction_or_default(Line3<float> const& line, Vec3<float> const& fallback) {
    Vec3<float> const d = line.end - line.start;
    if (length_sq(d) <= zero_length_sq)
        return fallback;
    return d / length(d);
}

Vec4<float> add_dir_len(Vec4<float> const& a, Vec4<float> const& b) {
    Vec3<float> const sum = xyz(a) * a.w + xyz(b) * b.w;
    float const len = length(sum);
    if (len < 0.001f)
        return {a.x, a.y, a.z, len};
    // Dividing by the length again only matters when the sum was huge and rounding left |n| off 1.
    Vec3<float> const n = sum / len;
    float const n_sq = length_sq(n);
    if (n_sq <= zero_length_sq)
        return {up.x, up.y, up.z, len};
    Vec3<float> const unit = n / std::sqrt(n_sq);
    return {unit.x, unit.y, unit.z, len};
}

Vec4<float> lerp_dir_len(Vec4<float> const& a, Vec4<float> const& b, float f) {
    Vec3<float> dir = lerp(xyz(a), xyz(b), f);
    if (length_sq(dir) <= zero_length_sq)
        dir = xyz(a);
    // Through the guarded normalisation: a zero first direction (a value never set) must not turn
    // into NaN that then spreads through every particle it is added to.
    Vec3<float> const unit = NormalizeWithLength(dir).first;
    return {unit.x, unit.y, unit.z, a.w + (b.w - a.w) * f};
}

spherical_t CartesianToSpherical(Vec3<float> const& v) {
    float q = std::sqrt(v.x * v.x + v.y * v.y);
    if (q == 0.0f)
        q = 1e-6f;
    float const azimuth0 = std::asin(clamp_unit(v.y / q));
    float const radius = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {
        .radius = radius,
        .azimuth = v.x >= 0.0f ? azimuth0 : 3.1415927f - azimuth0,
        .polar = std::acos(clamp_unit(v.z / radius)),
    };
}

polar_t ToPolar(float x, float y) {
    if (x == 0.0f && y == 0.0f)
        return {};
    float const angle = std::atan2(y, x);
    if (!std::isfinite(angle))
        return {};
    return {.length = std::sqrt(x * x + y * y), .angle = angle};
}

}  // namespace math
