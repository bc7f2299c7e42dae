#include "math_src/vertex_pack.h"

#include <algorithm>
#include <cmath>

namespace math {

double remap_clamped_d(double v, double a0, double a1, double b0, double b1) {
    if (a0 == a1) {
        if (v == a1)
            return (b0 + b1) * 0.5;
        return v < a1 ? b0 : b1;
    }
    double const r = (v - a0) * (b1 - b0) / (a1 - a0) + b0;
    return std::clamp(r, std::min(b0, b1), std::max(b0, b1));
}


namespace {

// Half away from zero; the clamped remap keeps the result inside the target type's range.
double round_half_away(double x) { return x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5); }

// The clamp lets a NaN through, and converting a NaN to an integer is undefined: a NaN packs as 0
// does.
double not_nan(double v) { return std::isnan(v) ? 0.0 : v; }

}  // namespace

std::int16_t pack_snorm16(double v) {
    return static_cast<std::int16_t>(round_half_away(math::remap_clamped_d(not_nan(v), -1, 1, -32768, 32767)));
}

std::uint64_t pack_snorm16x3(Vec3<double> const& v) {
    auto const bits = [](double c) { return static_cast<std::uint64_t>(static_cast<std::uint16_t>(pack_snorm16(c))); };
    return bits(v.x) | (bits(v.y) << 16) | (bits(v.z) << 32);
}

std::uint8_t pack_unorm8(double v) {
    return static_cast<std::uint8_t>(round_half_away(math::remap_clamped_d(not_nan(v), 0, 1, 0, 255)));
}

}  // namespace math
