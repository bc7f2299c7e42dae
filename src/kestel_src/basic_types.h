#pragma once

#include <cstdint>

namespace kestel {

// A size or position in whole pixels.
struct int2 {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(int2, int2) = default;
};

}  // namespace kestel
