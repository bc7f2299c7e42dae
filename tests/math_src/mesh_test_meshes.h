#pragma once
// Meshes for the mesh-algorithm tests: closed solids, terrain-like grids with holes, and random
// soups, all from a caller's seeded generator so that every run sees the same meshes.

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "math_src/face.h"

namespace test {

using faces_t = std::vector<math::Face>;

// Outward-facing (counter-clockwise seen from outside) with vertices 0..3.
inline faces_t tetrahedron() { return {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}}; }

// A w x h grid of vertices (index x + w y), every cell split along a random diagonal (or all along
// the same one, as terrain is), both triangles counter-clockwise seen from +z; each triangle dropped
// with probability `hole_fraction`. Every directed edge belongs to at most one face; dropped faces
// leave holes and vertices where two border loops touch.
inline faces_t grid(std::uint32_t w, std::uint32_t h, std::mt19937& rng, double hole_fraction = 0.0,
                    bool random_diagonals = true) {
    std::bernoulli_distribution drop(hole_fraction);
    std::bernoulli_distribution flip(random_diagonals ? 0.5 : 1.0);
    faces_t faces;
    for (std::uint32_t y = 0; y + 1 < h; ++y) {
        for (std::uint32_t x = 0; x + 1 < w; ++x) {
            std::uint32_t const a = x + w * y, b = a + 1, c = a + w + 1, d = a + w;
            faces_t const cell = flip(rng) ? faces_t{{a, b, c}, {a, c, d}} : faces_t{{a, b, d}, {b, c, d}};
            for (math::Face const& f : cell)
                if (!drop(rng))
                    faces.push_back(f);
        }
    }
    return faces;
}

// The same triangles under sparse, shuffled vertex numbers (a random map into [0, range)), in a
// shuffled order, each face starting at a random corner.
inline faces_t scramble(faces_t faces, std::mt19937& rng, std::uint32_t range) {
    std::uint32_t largest = 0;
    for (math::Face const& f : faces)
        largest = std::max({largest, f.a, f.b, f.c});
    std::vector<std::uint32_t> pool(range);
    std::iota(pool.begin(), pool.end(), 0u);
    std::shuffle(pool.begin(), pool.end(), rng);
    pool.resize(largest + 1);
    std::uniform_int_distribution<int> corner(0, 2);
    for (math::Face& f : faces) {
        f = {pool[f.a], pool[f.b], pool[f.c]};
        for (int r = corner(rng); r > 0; --r)
            f = {f.b, f.c, f.a};
    }
    std::shuffle(faces.begin(), faces.end(), rng);
    return faces;
}

// Triangles over `vertices` vertices with three different indices each: shared, repeated and
// reversed faces and non-manifold edges all occur.
inline faces_t soup(std::size_t count, std::uint32_t vertices, std::mt19937& rng) {
    std::uniform_int_distribution<std::uint32_t> pick(0, vertices - 1);
    faces_t faces;
    while (faces.size() < count) {
        math::Face const f{pick(rng), pick(rng), pick(rng)};
        if (f.a != f.b && f.b != f.c && f.c != f.a)
            faces.push_back(f);
    }
    return faces;
}

}  // namespace test
