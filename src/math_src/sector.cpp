#include "math_src/sector.h"

namespace math {

std::int32_t AngleToSector40(std::int32_t degrees) {
    // The remainder keeps the sign of the dividend; one turn up makes it 0 .. 359. Done by
    // arithmetic rather than by adding turns in a loop, which would take millions of steps near
    // INT32_MIN.
    std::int32_t a = degrees % 360;
    if (a < 0)
        a += 360;
    std::int32_t const q = a / 9;
    std::int32_t const r = a % 9;
    return r < 5 ? q : (q + 1) % 40;
}

}  // namespace math
