/*
 * Turns geometric descriptions into pixels. A shape is a function from a point to a signed
 * distance, and the combinators wrap copies of other shapes in a new function, so nothing is drawn
 * until a canvas samples the result at its pixel centres. Painting turns the distance into
 * coverage and blends into one shared row-major pixel buffer, so the order of paint calls decides
 * what ends up on top. Conversion to bytes comes last and leaves the canvas unchanged. The noise
 * functions stand apart and hold no state.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace gt {
namespace {

double dot(vec2 a, vec2 b) { return a.x * b.x + a.y * b.y; }
double length(vec2 a) { return std::sqrt(dot(a, a)); }

// Straight-alpha "over".
rgba_t over(rgba_t dst, rgba_t src, double coverage) {
    // White at coverage 0.5 over opaque black gives a = 0.5, out_a = 1 and channels of 0.5. The
    // early return also prevents 0 / 0 when source and destination are both fully transparent.
    double const a = src.a * coverage;
    if (a <= 0.0) return dst;
    double const out_a = a + dst.a * (1.0 - a);
    auto channel = [&](double s, double d) { return (s * a + d * dst.a * (1.0 - a)) / out_a; };
    return {channel(src.r, dst.r), channel(src.g, dst.g), channel(src.b, dst.b), out_a};
}

}  // namespace

vec2 rotate(vec2 p, double radians) {
    double const c = std::cos(radians);
    double const s = std::sin(radians);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

rgba_t grey(double v, double alpha) { return {v, v, v, alpha}; }

rgba_t hex(std::uint32_t rgb, double alpha) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

rgba_t mix(rgba_t a, rgba_t b, double t) {
    return {std::lerp(a.r, b.r, t), std::lerp(a.g, b.g, t), std::lerp(a.b, b.b, t), std::lerp(a.a, b.a, t)};
}

shape circle(vec2 centre, double radius) {
    return [=](vec2 p) { return length(p - centre) - radius; };
}

shape box(vec2 centre, vec2 half, double radius) {
    return [=](vec2 p) {
        // q is measured from a core shrunk by `radius`, which the last subtraction grows back, so
        // `half` already includes the rounding. Outside, the positive parts of q give the
        // distance; inside, the larger negative one does.
        vec2 const q{std::abs(p.x - centre.x) - half.x + radius, std::abs(p.y - centre.y) - half.y + radius};
        vec2 const outside{std::max(q.x, 0.0), std::max(q.y, 0.0)};
        return length(outside) + std::min(std::max(q.x, q.y), 0.0) - radius;
    };
}

shape segment(vec2 a, vec2 b, double half_width) {
    return [=](vec2 p) {
        vec2 const pa = p - a;
        vec2 const ba = b - a;
        double const len2 = dot(ba, ba);
        // t is the nearest position along the line, clamped to its ends, which makes the caps
        // round. When a equals b, t stays 0 and the result is a circle.
        double const t = len2 > 0.0 ? std::clamp(dot(pa, ba) / len2, 0.0, 1.0) : 0.0;
        return length(pa - ba * t) - half_width;
    };
}

shape polygon(std::vector<vec2> points) {
    return [pts = std::move(points)](vec2 p) {
        // Distances stay squared until the single root at the end. At least one point is required,
        // because the first one seeds the minimum.
        double d = dot(p - pts[0], p - pts[0]);
        double sign = 1.0;
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i, ++i) {
            vec2 const e = pts[j] - pts[i];
            vec2 const w = p - pts[i];
            vec2 const b = w - e * std::clamp(dot(w, e) / dot(e, e), 0.0, 1.0);
            d = std::min(d, dot(b, b));
            // Even-odd test: each edge crossed by a ray from p flips the sign. One end compares
            // with >= and the other with <, so a vertex level with p is not counted twice.
            bool const c1 = p.y >= pts[i].y;
            bool const c2 = p.y < pts[j].y;
            bool const c3 = e.x * w.y > e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
        }
        return sign * std::sqrt(d);
    };
}

shape star(vec2 centre, double outer, double inner, int points, double turn) {
    std::vector<vec2> pts;
    for (int i = 0; i < points * 2; ++i) {
        // Tips and notches alternate every kPi / points, 36 degrees for five points. Starting at
        // -kPi / 2 puts the first tip up, since y grows downwards.
        double const a = -kPi / 2 + turn + i * kPi / points;
        double const r = i % 2 == 0 ? outer : inner;
        pts.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
    }
    return polygon(std::move(pts));
}

shape stroke(shape s, double half_width) {
    return [=](vec2 p) { return std::abs(s(p)) - half_width; };
}

shape arc(vec2 centre, double radius, double a0, double a1, double half_width) {
    vec2 const end0 = centre + vec2{std::cos(a0), std::sin(a0)} * radius;
    vec2 const end1 = centre + vec2{std::cos(a1), std::sin(a1)} * radius;
    return [=](vec2 p) {
        vec2 const d = p - centre;
        // atan2 returns -kPi to kPi, so the angle is shifted by whole turns until it lies in the
        // turn starting at a0. For an arc from -0.25 to 1.3 kPi, straight up (-0.5 kPi) becomes
        // 1.5 kPi, falls in the gap and is measured to the nearer end.
        double a = std::atan2(d.y, d.x);
        while (a < a0) a += 2 * kPi;
        while (a > a0 + 2 * kPi) a -= 2 * kPi;
        if (a <= a1) return std::abs(length(d) - radius) - half_width;
        return std::min(length(p - end0), length(p - end1)) - half_width;
    };
}

shape unite(shape a, shape b) {
    return [=](vec2 p) { return std::min(a(p), b(p)); };
}
shape subtract(shape a, shape b) {
    return [=](vec2 p) { return std::max(a(p), -b(p)); };
}
shape intersect(shape a, shape b) {
    return [=](vec2 p) { return std::max(a(p), b(p)); };
}

shape transformed(shape s, vec2 pivot, double radians, double scale, vec2 offset) {
    return [=](vec2 p) {
        // The point is carried back into the shape's own space, so the steps run inverted: offset,
        // turn, scale. Multiplying the result by `scale`, which must be positive, restores canvas
        // units and keeps the edge one pixel soft.
        vec2 const local = rotate(p - offset - pivot, -radians) * (1.0 / scale) + pivot;
        return s(local) * scale;
    };
}

shape mirrored_x(shape s, double axis) {
    return [=](vec2 p) { return s({2 * axis - p.x, p.y}); };
}

canvas::canvas(int width, int height, rgba_t background)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, background) {}

double canvas::coverage(shape const& s, int x, int y) const {
    double const px = 1.0 / height_;
    // Distance in pixels becomes coverage: 0.5 on the edge, 1 from half a pixel inside, 0 from
    // half a pixel outside. Both axes divide by the height, so pixels stay square.
    double const d = s({(x + 0.5) * px, (y + 0.5) * px});
    return std::clamp(0.5 - d / px, 0.0, 1.0);
}

void canvas::fill(shape const& s, rgba_t colour) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) at(x, y) = over(at(x, y), colour, coverage(s, x, y));
}

void canvas::fill(shape const& s, std::function<rgba_t(vec2)> const& colour_at) {
    double const px = 1.0 / height_;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            double const c = coverage(s, x, y);
            // The colour function is called only for pixels the shape touches.
            if (c > 0.0) at(x, y) = over(at(x, y), colour_at({(x + 0.5) * px, (y + 0.5) * px}), c);
        }
}

void canvas::erase(shape const& s) {
    // Only alpha shrinks; the colour stays stored under the hole and still shows in the RGB of a
    // four-channel image.
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) at(x, y).a *= 1.0 - coverage(s, x, y);
}

void canvas::fill_mask(std::vector<double> const& mask, rgba_t colour) {
    // The mask needs a value for each pixel of this canvas; neither its size nor its range is
    // checked.
    for (std::size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = over(pixels_[i], colour, mask[i]);
}

void canvas::set(std::function<rgba_t(vec2)> const& colour_at) {
    double const px = 1.0 / height_;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) at(x, y) = colour_at({(x + 0.5) * px, (y + 0.5) * px});
}

void canvas::blit(canvas const& other, int x0, int y0) {
    for (int y = 0; y < other.height(); ++y)
        for (int x = 0; x < other.width(); ++x)
            if (x0 + x >= 0 && x0 + x < width_ && y0 + y >= 0 && y0 + y < height_) at(x0 + x, y0 + y) = other.at(x, y);
}

etc2::image_u8_t canvas::to_image(int channels) const {
    // `channels` must be 1, 3 or 4: other values take the four-byte branch below while the buffer
    // is sized by `channels`.
    etc2::image_u8_t img{.width = width_, .height = height_, .channels = channels,
                         .texels = std::vector<std::uint8_t>(pixels_.size() * channels)};
    std::uint8_t* out = img.texels.data();
    for (rgba_t const& p : pixels_) {
        if (channels == 1) {
            *out++ = to_byte((p.r + p.g + p.b) / 3.0 * p.a);
        } else if (channels == 3) {
            *out++ = to_byte(p.r * p.a);
            *out++ = to_byte(p.g * p.a);
            *out++ = to_byte(p.b * p.a);
        } else {
            *out++ = to_byte(p.r);
            *out++ = to_byte(p.g);
            *out++ = to_byte(p.b);
            *out++ = to_byte(p.a);
        }
    }
    return img;
}

namespace {
// % keeps the sign of i, so the second step lifts negatives: wrap(-1, 8) is 7.
int wrap(int i, int period) { return ((i % period) + period) % period; }
double lattice(std::uint32_t seed, int i, int j, int period) {
    // The period is part of the hash, so one seed gives different values at different periods.
    std::uint32_t h = seed ^ static_cast<std::uint32_t>(period) * 0x27d4eb2dU;
    h ^= static_cast<std::uint32_t>(i) * 0x85ebca6bU;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(j) * 0xc2b2ae35U;
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / double(0xFFFFFF);
}
double fade(double t) { return t * t * (3.0 - 2.0 * t); }
}  // namespace

double periodic_noise(std::uint32_t seed, double u, double v, int period) {
    double const x = u * period;
    double const y = v * period;
    // floor rather than truncation keeps cells even for negative coordinates. At u = 0.95 and
    // period 4, x is 3.8: cell 3 blends towards cell 4, which wraps to 0 and closes the seam.
    int const x0 = static_cast<int>(std::floor(x));
    int const y0 = static_cast<int>(std::floor(y));
    double const fx = fade(x - x0);
    double const fy = fade(y - y0);
    auto at = [&](int i, int j) { return lattice(seed, wrap(i, period), wrap(j, period), period); };
    return std::lerp(std::lerp(at(x0, y0), at(x0 + 1, y0), fx), std::lerp(at(x0, y0 + 1), at(x0 + 1, y0 + 1), fx), fy);
}

double periodic_fbm(std::uint32_t seed, double u, double v, int period, int octaves, std::uint32_t seed_step) {
    double sum = 0.0, weight = 1.0, total = 0.0;
    for (int o = 0; o < octaves; ++o) {
        // The doubled period stays whole, so every octave tiles. Three octaves weigh 1, 0.5 and
        // 0.25, and dividing by 1.75 restores the range; `octaves` must be at least 1.
        sum += weight * periodic_noise(seed + seed_step * o, u, v, period << o);
        total += weight;
        weight *= 0.5;
    }
    return sum / total;
}

double smoothstep(double edge0, double edge1, double x) {
    // The edges must differ. With edge0 above edge1 the ramp falls instead of rising.
    double const t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

std::uint8_t to_byte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

}  // namespace gt
