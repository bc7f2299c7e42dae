#pragma once
// Hash of a float position, the key hash of hash maps keyed by positions (vertex welding, face
// lookup). Kept out of vec.h because it needs <functional>.
//
// Both zeros hash alike, so that (0, 0, 0) and (-0, 0, -0), which compare equal, land in the same
// bucket. NaN components hash by their bits; they never compare equal, so such keys never match.

#include <bit>
#include <cstdint>
#include <functional>

#include "math_src/vec.h"

template <>
struct std::hash<math::Vec3<float>> {
    std::size_t operator()(math::Vec3<float> const& v) const noexcept {
        std::uint64_t h = 0;
        for (float const c : {v.x, v.y, v.z}) {
            std::uint64_t const b = c == 0.0f ? 0 : std::bit_cast<std::uint32_t>(c);
            h ^= b + 0x9e3779b9u + (h << 6) + (h >> 2);
        }
        return static_cast<std::size_t>(h);
    }
};
