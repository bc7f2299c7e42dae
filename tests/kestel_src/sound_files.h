#pragma once
// Test helpers for sounds: the baked sound files beside the test binary (bin/assets/sounds/), and
// Ogg files of a chosen shape encoded on the spot.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "ogg_vorbis_writer.h"

namespace test {

// The whole file assets/sounds/<name>.ogg; fails the test when it cannot be read.
inline std::vector<std::uint8_t> read_baked_sound(std::string const& name) {
    char* base = SDL_GetBasePath();
    std::string const path = std::string(base ? base : "./") + "assets/sounds/" + name + ".ogg";
    SDL_free(base);
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty()) << "cannot read " << path;
    return bytes;
}

// An Ogg file of `seconds` of a sine at `hz` and amplitude 0.5 on every channel; channel c is
// shifted by c quarter periods, or all channels are identical when `identical` is set.
inline std::vector<std::uint8_t> encode_sine(int rate, int channels, double hz, double seconds, bool identical = false) {
    auto const frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            double const shift = identical ? 0.0 : c * std::numbers::pi / 2;
            samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate + shift));
        }
    }
    return tools::encode_ogg_vorbis(samples, channels, rate);
}

}  // namespace test
