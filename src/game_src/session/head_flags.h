#pragma once
// Bytes and small numbers of the immortal data that every session info copies. Their meanings
// belong to the code that reads them; these are the start values.

#include <array>
#include <cstdint>
#include <optional>

namespace game {

struct head_flags_t {
    std::array<std::uint8_t, 10> bytes_a{0, 1, 1, 1, 1, 1, 1, 0, 1, 0};
    std::int32_t value_a = 0;
    std::array<std::uint8_t, 8> bytes_b{1, 1, 1, 1, 1, 1, 1, 0};
    std::int32_t value_b = 0;
    std::uint8_t byte_c = 1;
    std::int32_t value_c = 5;
    std::array<std::uint8_t, 4> bytes_d{1, 1, 1, 1};
    std::uint16_t value_d = 0;
    std::optional<std::uint8_t> head_byte;  // handed to the session info by the update job
};

}  // namespace game
