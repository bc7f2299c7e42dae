#pragma once
// One request for a sound, written by an update through the session mutator and turned into mixer
// requests by the last step of the same update. A plain record: the name is stored inline so that
// requesting a sound allocates nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "math_src/vec.h"

namespace game {

struct sound_request_t {
    static constexpr std::size_t kMaxNameLength = 31;

    float time = 0.0f;                            // game seconds of the request
    std::array<char, kMaxNameLength + 1> name{};  // zero-terminated
    std::uint64_t name_length = 0;
    float volume = 1.0f;
    float pan = 0.0f;       // used when the request has no position
    std::uint8_t menu = 0;  // 1 for menu and challenge sounds, 0 for world sounds
    // World position, metres; the mixer derives gain and pan from the listener when engaged.
    std::optional<math::Vec3<float>> position;
    // Carried to the mixer unchanged (0 and 1 in the game's requests).
    float value_a = 0.0f;
    float value_b = 0.0f;
    std::uint8_t one_shot = 1;   // 0: a continuous sound, held per name
    std::int32_t mix_group = 0;  // 0 world sounds, 2 menu and challenge sounds

    std::string_view Name() const { return {name.data(), name_length}; }
    // A name longer than kMaxNameLength is a programmer error (assertion).
    void SetName(std::string_view text);
};

}  // namespace game
