/*
 * Measures, resamples, joins and groups lists of points, taking its input as spans or by value and
 * returning new data, with no state between calls. Looking up a fraction walks the cumulative
 * lengths, which are either summed on the spot or read from a measure the caller keeps. The two
 * Catmull-Rom resamplers share one path: add a phantom point at each end, sample each window of
 * four points, then append the last point. Chaining and clustering take their work from the back
 * of a list, so the order of the input shapes their results.
 */
#include "math_src/polyline.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "math_src/remap.h"
#include "math_src/segment.h"
#include "util_src/exception.h"

namespace {

using math::Vec2;
using math::Vec3;

template <typename V>
float total_length(std::span<V const> points) {
    float sum = 0.0f;
    // Starting at 1 lets empty and single-point lists fall through to 0 without computing size() -
    // 1, which would wrap for an empty list.
    for (std::size_t k = 1; k < points.size(); ++k)
        sum += math::length(points[k] - points[k - 1]);
    return sum;
}

template <typename V>
V point_at_fraction(std::span<V const> points, float f) {
    KESTEL_ASSERT_MSG(!points.empty(), "no points");
    if (f <= 0.0f)
        return points.front();
    if (f >= 1.0f || points.size() < 2)
        return points.back();

    // With points at x = 0, 3 and 4 and f = 0.875, the target is 3.5; the segment from 0 to 3 is
    // passed over, and the next gives t = 0.5 and x = 3.5.
    float const target = f * total_length(points);
    float m = 0.0f;  // distance along the line at the segment's start
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        float const seg = math::length(points[k + 1] - points[k]);
        float const l = m + seg;
        // Both ends are inclusive, so a target exactly on a vertex is answered by the earlier
        // segment. A zero-length segment takes t = 0, as its range from m to l is empty.
        if (m <= target && target <= l) {
            float const t = seg == 0.0f ? 0.0f : math::remap_clamped(target, m, l, 0.0f, 1.0f);
            return math::lerp(points[k], points[k + 1], t);
        }
        m = l;
    }
    return points.back();  // the target passed the summed lengths by rounding
}

// Beyond the samples of t = i / c below, 2^24 samples per segment could no longer be told apart in
// float; a count that large is a caller's mistake (a spacing near zero, a non-finite point).
constexpr float max_samples_per_segment = 16777216.0f;

// Appends the Catmull-Rom samples t = i / c, i = 0 .. c - 1, of the window starting at e[k - 1].
void append_blend_samples(std::vector<Vec3<float>>& out, std::vector<Vec3<float>> const& e, std::size_t k,
                          float c) {
    // Must come before the cast to int below, which is undefined for an infinite or oversized
    // count.
    KESTEL_ASSERT_MSG(c <= max_samples_per_segment, "samples:" << static_cast<double>(c));
    // Equals 1 / c in exact arithmetic: c = 4 gives 0.75 / 3 = 0.25 and samples at 0, 0.25, 0.5
    // and 0.75. The sample t = 1 is left to the next segment or the final point. A count of 1
    // would divide 0 by 0, so both callers pass at least 2.
    float const step = (1.0f - 1.0f / c) / (c - 1.0f);
    auto const count = static_cast<int>(c);
    for (int i = 0; i < count; ++i) {
        out.push_back(math::catmull_rom_point(e[k - 1], e[k], e[k + 1], e[k + 2],
                                              static_cast<float>(i) * step));
    }
}

void merge_equal_neighbours(std::vector<Vec3<float>>& points) {
    // unique compares only adjacent points with ==, so equal points further apart both stay, as do
    // neighbours that differ by rounding.
    points.erase(std::unique(points.begin(), points.end()), points.end());
}

float dist_sq(Vec3<float> const& a, Vec3<float> const& b) {
    return math::length_sq(a - b);
}

}  // namespace

namespace math {

PolylineMeasure measure_polyline(std::span<Vec3<float> const> points) {
    PolylineMeasure m;
    // Returning early also keeps points.size() - 1 below from wrapping around.
    if (points.empty())
        return m;
    m.segment_lengths.reserve(points.size() - 1);
    m.distances.reserve(points.size());
    m.distances.push_back(0.0f);
    for (std::size_t k = 1; k < points.size(); ++k) {
        // Points at x = 0, 3 and 7 give segment lengths {3, 4}, distances {0, 3, 7} and a total of
        // 7. The last distance and the total come from the same running sum, so they are
        // identical.
        float const seg = length(points[k] - points[k - 1]);
        m.segment_lengths.push_back(seg);
        m.total_length += seg;
        m.distances.push_back(m.total_length);
    }
    return m;
}

float polyline_length(std::span<Vec3<float> const> points) {
    return total_length(points);
}

float polyline_length2d(std::span<Vec2<float> const> points) {
    return total_length(points);
}

Vec3<float> polyline_point_at_fraction3(std::span<Vec3<float> const> points, float f) {
    // Adds up the whole line on each call. For repeated lookups on a fixed line, a stored measure
    // saves that pass, but that overload extends beyond the ends where this one clamps.
    return point_at_fraction(points, f);
}

Vec2<float> polyline_point_at_fraction2d(std::span<Vec2<float> const> points, float f) {
    return point_at_fraction(points, f);
}

Vec3<float> polyline_point_at_fraction(std::span<Vec3<float> const> points, PolylineMeasure const& measure,
                                       float f) {
    std::size_t const n = points.size();
    KESTEL_ASSERT_MSG(n >= 2, "points:" << n);
    // Only the counts are compared, so the caller has to make a new measure after moving points,
    // even when their number is unchanged.
    KESTEL_ASSERT_MSG(measure.distances.size() == n && measure.segment_lengths.size() == n - 1,
                      "points:" << n << "distances:" << measure.distances.size()
                                << "segments:" << measure.segment_lengths.size());
    float const total = measure.total_length;

    // Outside [0, 1] the end segment, stretched to the whole length, gives the direction; a zero-length
    // end segment has none and the point stays at the end.
    if (f < 0.0f) {
        // Runs from the second point to the first so that it points outwards. On a straight line
        // along x from 0 to 4, f = -0.25 adds a quarter of (-4, 0, 0) and lands at x = -1.
        Line3<float> const back = segment_set_length3({points[1], points[0]}, total);
        return points[0] + (back.end - back.start) * std::fabs(f);
    }
    if (f > 1.0f) {
        Line3<float> const ahead = segment_set_length3({points[n - 2], points[n - 1]}, total);
        return points[n - 1] + (ahead.end - ahead.start) * (f - 1.0f);
    }
    // The exact ends return the stored points themselves, free of interpolation rounding.
    if (f == 0.0f)
        return points[0];
    if (f == 1.0f)
        return points[n - 1];

    float const target = total * f;
    std::vector<float> const& s = measure.distances;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (s[i] <= target && target <= s[i + 1]) {
            float const t = measure.segment_lengths[i] == 0.0f
                                ? 0.0f
                                : math::remap_clamped(target, s[i], s[i + 1], 0.0f, 1.0f);
            return lerp(points[i], points[i + 1], t);
        }
    }
    // With a measure from measure_polyline and finite lengths, total * f cannot exceed the last
    // distance, so the loop finds a segment; a NaN f matches none and ends here.
    return points[n - 1];
}

Line2<float> polyline_corner_offset(std::span<Vec2<float> const> points, std::size_t i) {
    KESTEL_ASSERT_MSG(i < points.size(), "index:" << i << "points:" << points.size());
    Vec2<float> const prev = i == 0 ? points[0] : points[i - 1];
    Vec2<float> const next = i + 1 < points.size() ? points[i + 1] : points[i];
    Vec2<float> const c = points[i];
    Vec2<float> const d = next - prev;
    float const len = length(d);
    // Written as a negated test so that a NaN length also collapses to the vertex instead of
    // reaching the division.
    if (!(len > 0.0f))
        return {c, c};
    // The chord turned a quarter clockwise. For (0, 0), (1, 0), (2, 0) and i = 1, d = (2, 0) and n
    // = (0, -1), so the segment runs from (1, -0.5) to (1, 0.5).
    Vec2<float> const n = Vec2<float>{d.y, -d.x} / len;
    return {c + n * 0.5f, c - n * 0.5f};
}

std::vector<Vec3<float>> polyline_smooth3(std::span<Vec3<float> const> points) {
    std::vector<Vec3<float>> out(points.begin(), points.end());
    // Reads from `points` and writes to `out`, so a mean already stored never feeds the next one.
    // Heights 0, 3, 0 become 0, 1, 0.
    for (std::size_t k = 1; k + 1 < points.size(); ++k)
        out[k] = (points[k - 1] + points[k] + points[k + 1]) / 3.0f;
    return out;
}

std::vector<Vec3<float>> polyline_subdivide(std::span<Vec3<float> const> points, int n) {
    KESTEL_ASSERT_MSG(n >= 0, "n:" << n);
    std::vector<Vec3<float>> out;
    if (points.empty())
        return out;
    // Slightly more than needed: three points with n = 3 produce 2 * 4 + 1 = 9 and reserve 12.
    out.reserve(points.size() * (static_cast<std::size_t>(n) + 1));
    float const step = 1.0f / static_cast<float>(n + 1);
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        Vec3<float> const a = points[k];
        Vec3<float> const ab = points[k + 1] - a;
        out.push_back(a);
        // Each point is computed from a with its own multiple of the step, so rounding does not
        // build up along the segment.
        for (int j = 1; j <= n; ++j)
            out.push_back(a + ab * (static_cast<float>(j) * step));
    }
    out.push_back(points.back());
    return out;
}

Vec3<float> catmull_rom_point(Vec3<float> const& p0, Vec3<float> const& p1, Vec3<float> const& p2,
                              Vec3<float> const& p3, float t) {
    // The Hermite basis in double: t^3 of a float t near 1 loses the low bits that separate
    // neighbouring samples of a long segment.
    double const td = t;
    double const t2 = td * td;
    double const t3 = t2 * td;
    // h00 and h01 weight the two points and sum to 1; h10 and h11 weight the tangents, each half
    // the chord between a point's neighbours. Adjacent segments therefore share the tangent at
    // their common point and join without a kink. At t = 0.5 the weights are 0.5, 0.5, 0.125 and
    // -0.125.
    auto const h00 = static_cast<float>(2.0 * t3 - 3.0 * t2 + 1.0);
    auto const h01 = static_cast<float>(-2.0 * t3 + 3.0 * t2);
    auto const h10 = static_cast<float>(t3 - 2.0 * t2 + td);
    auto const h11 = static_cast<float>(t3 - t2);
    return p1 * h00 + p2 * h01 + (p2 - p0) * 0.5f * h10 + (p3 - p1) * 0.5f * h11;
}

std::vector<Vec3<float>> extend_polyline_ends(std::vector<Vec3<float>> points) {
    std::size_t const n = points.size();
    KESTEL_ASSERT_MSG(n >= 2, "points:" << n);
    // Both phantoms are computed before the insert, which shifts the indices by one. Afterwards
    // input point j sits at index j + 1. Points at x = 0 and 3 get a phantom at -3 in front.
    Vec3<float> const before = points[0] * 2.0f - points[1];
    Vec3<float> const after = points[n - 1] * 2.0f - points[n - 2];
    points.insert(points.begin(), before);
    points.push_back(after);
    return points;
}

std::vector<Vec3<float>> polyline_smooth(std::span<Vec3<float> const> points, float spacing) {
    KESTEL_ASSERT_MSG(spacing > 0.0f, "spacing:" << static_cast<double>(spacing));
    if (points.size() < 2)
        return {points.begin(), points.end()};

    std::vector<Vec3<float>> const e = extend_polyline_ends({points.begin(), points.end()});
    std::vector<Vec3<float>> out;
    for (std::size_t k = 1; k < points.size(); ++k) {  // window e[k - 1] .. e[k + 2]
        // The sample at t = 0 repeats this point exactly for finite input, and the merge at the
        // end drops the copy.
        out.push_back(e[k]);
        // A length of 10 at spacing 4 gives ceil(2.5) = 3 samples. The count follows the straight
        // distance, not the curve's length, so the real spacing varies.
        float c = std::ceil(length(e[k + 1] - e[k]) / spacing);
        if (!(c >= 3.0f))  // also a NaN length: two samples, never an undefined count
            c = 2.0f;
        append_blend_samples(out, e, k, c);
    }
    out.push_back(points.back());
    merge_equal_neighbours(out);
    return out;
}

std::vector<Vec3<float>> polyline_subdivide_hermite(std::span<Vec3<float> const> points, int samples,
                                                    bool keep_duplicates) {
    if (points.size() < 2)
        return {points.begin(), points.end()};

    std::vector<Vec3<float>> const e = extend_polyline_ends({points.begin(), points.end()});
    // At least 2, because the sample step divides by c - 1.
    auto const c = static_cast<float>(std::max(samples, 2));
    std::vector<Vec3<float>> out;
    for (std::size_t k = 1; k < points.size(); ++k) {  // window e[k - 1] .. e[k + 2]
        out.push_back(e[k]);
        append_blend_samples(out, e, k, c);
    }
    out.push_back(points.back());
    // With duplicates kept, the size depends only on the counts: three points at 4 samples give 2
    // * 5 + 1 = 11, so a segment's samples can be found by index.
    if (!keep_duplicates)
        merge_equal_neighbours(out);
    return out;
}

Vec3<float> closest_point_on_polyline(Vec3<float> const& q, std::span<Vec3<float> const> points) {
    if (points.size() < 2)
        return {};
    // Seeding with the first segment gives `best` a real candidate; the strict comparison in the
    // loop then keeps the earlier segment on a tie.
    Vec3<float> best = closest_point_on_segment3(q, {points[0], points[1]});
    float best_d = dist_sq(best, q);
    for (std::size_t k = 1; k + 1 < points.size(); ++k) {
        Vec3<float> const p = closest_point_on_segment3(q, {points[k], points[k + 1]});
        float const d = dist_sq(p, q);
        if (d < best_d) {
            best = p;
            best_d = d;
        }
    }
    return best;
}

std::vector<Vec3<float>> chain_points(std::span<Vec3<float> const> points) {
    using fragment = std::vector<Vec3<float>>;
    std::vector<fragment> fragments;
    fragments.reserve(points.size());
    for (Vec3<float> const& p : points)
        fragments.push_back({p});

    // Each round takes one fragment off the back and merges it into another, so n points need n -
    // 1 rounds. Points at x = 0, 5, 1 first join 1 to 0 as {1, 0}, then 5 to that, giving {5, 1,
    // 0}.
    while (fragments.size() > 1) {
        fragment p = std::move(fragments.back());
        fragments.pop_back();

        auto end_gap = [&p](fragment const& q) {
            return std::min({dist_sq(p.front(), q.front()), dist_sq(p.front(), q.back()),
                             dist_sq(p.back(), q.front()), dist_sq(p.back(), q.back())});
        };
        // fragments[0] exists because the loop ran with at least two and removed one. Equal gaps
        // keep the lowest index.
        std::size_t nearest = 0;
        float nearest_gap = end_gap(fragments[0]);
        for (std::size_t j = 1; j < fragments.size(); ++j) {
            float const gap = end_gap(fragments[j]);
            if (gap < nearest_gap) {
                nearest = j;
                nearest_gap = gap;
            }
        }

        // Turn the two so that p's back meets q's front; the first of the four pairs at the minimum
        // decides, so ties between ends resolve the same way every time.
        fragment& q = fragments[nearest];
        float const ff = dist_sq(p.front(), q.front());
        float const fb = dist_sq(p.front(), q.back());
        float const bf = dist_sq(p.back(), q.front());
        float const bb = dist_sq(p.back(), q.back());
        float const least = std::min({ff, fb, bf, bb});
        // Comparing floats with == is sound here, since `least` is a copy of one of the four.
        // Front to front reverses p, front to back reverses both, back to front needs nothing, and
        // back to back reverses q.
        if (ff == least) {
            std::reverse(p.begin(), p.end());
        } else if (fb == least) {
            std::reverse(p.begin(), p.end());
            std::reverse(q.begin(), q.end());
        } else if (bf != least) {
            std::reverse(q.begin(), q.end());
        }
        p.insert(p.end(), q.begin(), q.end());
        // The joined line takes over q's slot, so the other fragments keep their places for later
        // ties.
        q = std::move(p);
    }
    return fragments.empty() ? std::vector<Vec3<float>>{} : std::move(fragments.front());
}

std::vector<std::vector<std::size_t>> cluster_point_indices(std::span<Vec3<float> const> points, float radius) {
    // Compared with squared distances, which avoids a square root per pair. A radius of 0 links
    // nothing, not even equal points, as the test is strict.
    float const r2 = radius * radius;
    std::vector<std::size_t> remaining(points.size());
    for (std::size_t i = 0; i < remaining.size(); ++i)
        remaining[i] = i;

    std::vector<std::vector<std::size_t>> groups;
    while (!remaining.empty()) {
        std::vector<std::size_t> group;
        group.reserve(10);
        group.push_back(remaining.back());
        remaining.pop_back();
        // Each member takes every remaining point closer than the radius, scanning from the first;
        // a point that joins is replaced by the last remaining one, which is examined next. Points
        // only ever leave `remaining`, so a member or a position already passed never finds a close
        // point later: this gives the same order as rescanning every member from the first after
        // each join, in one pass per member.
        for (std::size_t m = 0; m < group.size(); ++m) {
            Vec3<float> const member = points[group[m]];
            for (std::size_t j = 0; j < remaining.size();) {
                if (dist_sq(points[remaining[j]], member) < r2) {
                    group.push_back(remaining[j]);
                    // j stays put after a join so that the index moved into this slot is tested
                    // too. When j is already the last slot, this is a self-assignment and the pop
                    // ends the scan.
                    remaining[j] = remaining.back();
                    remaining.pop_back();
                } else {
                    ++j;
                }
            }
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<std::vector<Vec3<float>>> cluster_points(std::vector<Vec3<float>> points, float radius) {
    std::vector<std::vector<Vec3<float>>> out;
    for (std::vector<std::size_t> const& group : cluster_point_indices(points, radius)) {
        // The reference is used only until the next emplace_back, which may move the groups.
        std::vector<Vec3<float>>& g = out.emplace_back();
        g.reserve(group.size());
        for (std::size_t const i : group)
            g.push_back(points[i]);
    }
    return out;
}

}  // namespace math
