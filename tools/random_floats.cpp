// Writes the game's random float table, "gen_brenholt_floats.bin": 65,536 little-endian 32-bit
// floats, the steps k / 65536 shuffled with seed 42 (util_src/shuffled_steps.h), no header.
//
//   zuv_random_floats <out file>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "util_src/shuffled_steps.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zuv_random_floats <out file>\n");
        return 2;
    }
    std::vector<float> const floats = util::ShuffledSteps<float>(65536, 42);
    std::vector<unsigned char> bytes;
    bytes.reserve(floats.size() * 4);
    for (float const f : floats) {
        std::uint32_t const bits = std::bit_cast<std::uint32_t>(f);
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<unsigned char>(bits >> (8 * b)));
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "zuv_random_floats: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
