#pragma once
// The ground material ids: the values of a scene's material grid and the keys of its ground meshes,
// stored in the mountain files, so an id never changes its number. 100..199 are snow kinds, 200 and
// up hard ground. The names are the ones the content gives its materials. Standard headers only.

#include <cstdint>

namespace game::ns_ground {

inline constexpr std::uint8_t kSnowAnyNormal = 100;
inline constexpr std::uint8_t kSnowAnyPowder = 101;
inline constexpr std::uint8_t kSnowAnyPistFast = 102;
inline constexpr std::uint8_t kSnowAnyAvalanche = 103;
inline constexpr std::uint8_t kSnowPist = 104;
inline constexpr std::uint8_t kSnowWindBlown = 105;
inline constexpr std::uint8_t kSnowCracked = 106;
inline constexpr std::uint8_t kSnowRough = 107;
inline constexpr std::uint8_t kSnowMeshDetail = 108;
inline constexpr std::uint8_t kSnowOutOfBounds = 150;
inline constexpr std::uint8_t kHardStone0 = 200;
inline constexpr std::uint8_t kHardStone1 = 201;
inline constexpr std::uint8_t kHardGrass = 202;
inline constexpr std::uint8_t kHardMud = 203;
inline constexpr std::uint8_t kHardIce = 204;
inline constexpr std::uint8_t kHardSnow = 205;
inline constexpr std::uint8_t kHardAsphalt = 206;
inline constexpr std::uint8_t kHardOutOfBounds = 250;
inline constexpr std::uint8_t kUndefined = 255;

}  // namespace game::ns_ground
