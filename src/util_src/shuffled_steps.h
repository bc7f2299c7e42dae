#pragma once
// The shuffled step tables behind the game's shared random sequences: the values k / n for
// k = 0 .. n - 1, in an order shuffled by a 32-bit Mersenne Twister with a fixed seed. Every value
// appears exactly once, and one seed gives one order on every machine, because the shuffle draws
// its indices itself (the low bits of the generator's outputs, rejecting those out of range)
// instead of through a standard distribution whose algorithm each library chooses.
//
//   std::vector<float> floats = util::ShuffledSteps<float>(65536, 42);
//
// Pure; any thread. The game reads the tables through game_src/random_sequences.h; the asset baker
// writes the float table with the same function.

#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace util {

// Fisher-Yates forwards: position k swaps with k + j, j drawn from 0 .. n - 1 - k.
template <typename T>
std::vector<T> ShuffledSteps(std::size_t n, std::uint32_t seed) {
    std::vector<T> table(n);
    for (std::size_t k = 0; k < n; ++k)
        table[k] = static_cast<T>(k) / static_cast<T>(n);
    std::mt19937 generator(seed);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        std::uint64_t const d = n - 1 - k;  // at least 1
        // The bits needed for the d + 1 values 0 .. d.
        int bits = 0;
        while ((std::uint64_t{1} << bits) < d + 1)
            ++bits;
        std::uint64_t const mask = (std::uint64_t{1} << bits) - 1;
        std::uint64_t j = 0;
        do {
            j = generator() & mask;
        } while (j > d);
        if (j != 0)
            std::swap(table[k], table[k + j]);
    }
    return table;
}

}  // namespace util
