#pragma once
// The position-dependent byte rule that keeps the configuration tables and the shader sources from
// being read as plain text in the asset folder. It hides text from a casual look; it is no cipher.
//
// Byte i of a file (0 for the first) is stored increased, modulo 256, by (i * i + addend) mod modulus,
// computed in unsigned 64-bit arithmetic (the square wraps for i >= 2^32, harmlessly). The baking
// tool (tools/scramble.cpp) and every reader use the two constants below and nothing else: change
// them here and both sides follow at the next build.
//
//   std::string text = *kestel::assets::load_text("config/camera.yaml");
//   misc::scramble::unscramble(text);

#include <cstdint>
#include <span>
#include <string>

namespace misc::scramble {

inline constexpr std::uint64_t addend = 11611;
inline constexpr std::uint64_t modulus = 241;

constexpr unsigned char offset_at(std::uint64_t position) {
    return static_cast<unsigned char>((position * position + addend) % modulus);
}

// In place; the byte count never changes.
constexpr void scramble(std::span<unsigned char> bytes) {
    for (std::uint64_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(bytes[i] + offset_at(i));
}

constexpr void unscramble(std::span<unsigned char> bytes) {
    for (std::uint64_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(bytes[i] - offset_at(i));
}

inline void scramble(std::string& text) {
    scramble(std::span<unsigned char>(reinterpret_cast<unsigned char*>(text.data()), text.size()));
}

inline void unscramble(std::string& text) {
    unscramble(std::span<unsigned char>(reinterpret_cast<unsigned char*>(text.data()), text.size()));
}

}  // namespace misc::scramble
