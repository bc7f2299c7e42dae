#pragma once
// Index triangles and directed edges, the vocabulary of the mesh code (face mesh, half-edge mesh,
// triangle strips, OBJ loading).
//
// A face (a, b, c) lists vertex indices in winding order and owns the directed edges a->b, b->c and
// c->a. Two faces are the same triangle when one is a rotation of the other; `canonical_triangle`
// picks one rotation so that such faces compare equal. A reversed face (a, c, b) is the same triangle
// seen from the other side.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace math {

struct Face {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t c = 0;
    friend auto operator<=>(Face const&, Face const&) = default;
};

// One directed edge. Ordered by `from`, then `to`.
struct FaceEdge {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    friend auto operator<=>(FaceEdge const&, FaceEdge const&) = default;
};

static_assert(sizeof(Face) == 12 && std::is_trivially_copyable_v<Face>);
static_assert(sizeof(FaceEdge) == 8 && std::is_trivially_copyable_v<FaceEdge>);

// The edge as one map key: `from` in the low 32 bits, `to` in the high 32 bits (the pair's own
// little-endian layout).
constexpr std::uint64_t edge_key(FaceEdge e) {
    return static_cast<std::uint64_t>(e.from) | (static_cast<std::uint64_t>(e.to) << 32);
}
constexpr FaceEdge edge_from_key(std::uint64_t key) {
    return {static_cast<std::uint32_t>(key), static_cast<std::uint32_t>(key >> 32)};
}
constexpr FaceEdge reversed(FaceEdge e) { return {e.to, e.from}; }

// The rotation of a face that starts with its smallest index: (a, b, c) stays when a is strictly
// smaller than b and c, else (b, c, a) when b is strictly smaller than a and c, else (c, a, b).
// Repeated indices follow the same rule as written: (2, 2, 1) -> (1, 2, 2), (0, 0, 1) -> (1, 0, 0);
// rotations of such a face need not map to one triple, which only matters for singular faces.
constexpr Face canonical_triangle(Face f) {
    if (f.a < f.b && f.a < f.c)
        return f;
    if (f.b < f.a && f.b < f.c)
        return {f.b, f.c, f.a};
    return {f.c, f.a, f.b};
}

// The same triangle wound the other way: (a, c, b).
constexpr Face reversed(Face f) { return {f.a, f.c, f.b}; }

// The hash_combine shape shared with the vector hashes: seed 0, then for each value
// seed ^= value + 0x9e3779b9 + (seed << 6) + (seed >> 2).
constexpr std::size_t hash_combine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b9u + (seed << 6) + (seed >> 2));
}

struct FaceEdgeHash {
    std::size_t operator()(FaceEdge const& e) const noexcept { return hash_combine(hash_combine(0, e.from), e.to); }
};

struct FaceHash {
    std::size_t operator()(Face const& f) const noexcept {
        return hash_combine(hash_combine(hash_combine(0, f.a), f.b), f.c);
    }
};

}  // namespace math
