/*
 * Serves repeatable random numbers from prebuilt shuffled tables and tests two lists of shapes for
 * overlapping capsules. The tables are built on first use from fixed seeds. Reading one does not
 * move the cursor: a caller advances it through the returned reference and passes its value as the
 * index. The overlap test stops at the first pair of capsules whose axes come within the sum of
 * their radii.
 */
#include "game_src/npc/npc_standins.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <variant>
#include <vector>

#include "game_src/scene/entity_tree.h"
#include "math_src/capsule.h"

namespace game {
namespace {

constexpr std::size_t kTableSize = 65536;

template <typename T>
std::vector<T> shuffled_steps(std::uint32_t seed) {
    // A permutation of the steps k / 65536: each value occurs once, so a full pass is evenly
    // spread and 1.0 never comes up.
    std::vector<T> table(kTableSize);
    for (std::size_t k = 0; k < kTableSize; ++k)
        table[k] = static_cast<T>(k) / static_cast<T>(kTableSize);
    std::mt19937 rng(seed);
    std::shuffle(table.begin(), table.end(), rng);
    return table;
}

// Closest distance between two segments, squared.
float segments_distance_sq(math::Vec3<float> p1, math::Vec3<float> q1, math::Vec3<float> p2,
                           math::Vec3<float> q2) {
    math::Vec3<float> const d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float const a = math::dot(d1, d1), e = math::dot(d2, d2), f = math::dot(d2, r);
    float s = 0.0f, t = 0.0f;
    if (a <= 1e-12f && e <= 1e-12f)
        return math::length_sq(r);
    if (a <= 1e-12f) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float const c = math::dot(d1, r);
        if (e <= 1e-12f) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            float const b = math::dot(d1, d2);
            float const denom = a * e - b * b;
            // Parallel axes leave s free, so it starts at 0 and the clamping of t below settles
            // the rest.
            s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // When t runs off its segment it is pinned to that end, and s is solved again for the
            // now fixed point.
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return math::length_sq((p1 + d1 * s) - (p2 + d2 * t));
}

}  // namespace

float RandomFloatAt(std::uint64_t index) {
    static std::vector<float> const table = shuffled_steps<float>(42);
    return table[index % kTableSize];
}

double RandomDoubleAt(std::uint64_t index) {
    static std::vector<double> const table = shuffled_steps<double>(135);
    return table[index % kTableSize];
}

std::uint64_t& RandomCursor() {
    static std::uint64_t cursor = 0;
    return cursor;
}

bool AnyShapeOverlaps(std::span<collision_shape_t const> a, std::span<collision_shape_t const> b) {
    for (collision_shape_t const& sa : a) {
        math::Capsule const* ca = std::get_if<math::Capsule>(&sa.geometry);
        if (ca == nullptr)
            continue;
        for (collision_shape_t const& sb : b) {
            math::Capsule const* cb = std::get_if<math::Capsule>(&sb.geometry);
            if (cb == nullptr)
                continue;
            float const reach = ca->radius + cb->radius;
            // Squares spare the root: radii 0.3 and 0.2 reach 0.5, so a squared distance up to
            // 0.25 overlaps.
            if (segments_distance_sq(ca->a, ca->b, cb->a, cb->b) <= reach * reach)
                return true;
        }
    }
    return false;
}

}  // namespace game
