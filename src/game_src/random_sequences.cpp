/*
 * Each table is built on first use inside a function-local static, from its own seed, and read by
 * remainder. RandomFloatAt and RandomFloatSequence share one float table, so an entry read either
 * way is the same.
 */
#include "game_src/random_sequences.h"

#include <algorithm>
#include <random>
#include <vector>

namespace game {
namespace {

constexpr std::size_t kTableSize = 65536;

// The steps k / 65536, shuffled once with a fixed seed: every value appears exactly once.
template <typename T>
std::vector<T> ShuffledSteps(std::uint32_t seed) {
    std::vector<T> table(kTableSize);
    // Dividing by 2^16 is exact even in float; the largest step is 65535 / 65536, just below 1.
    for (std::size_t k = 0; k < kTableSize; ++k)
        table[k] = static_cast<T>(k) / static_cast<T>(kTableSize);
    std::mt19937 rng(seed);
    std::shuffle(table.begin(), table.end(), rng);
    return table;
}

std::vector<float> const& FloatTable() {
    static std::vector<float> const table = ShuffledSteps<float>(42);
    return table;
}

}  // namespace

float RandomFloatAt(std::uint64_t index) {
    return FloatTable()[index % kTableSize];
}

double RandomDoubleAt(std::uint64_t index) {
    static std::vector<double> const table = ShuffledSteps<double>(135);
    return table[index % kTableSize];
}

std::span<float const> RandomFloatSequence() {
    return FloatTable();
}

}  // namespace game
