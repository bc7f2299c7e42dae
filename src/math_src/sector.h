#pragma once
// The 9-degree sector of a heading: 40 sectors around the circle, sector k centred on k * 9 degrees.
// The world simulation sorts headings into these sectors.

#include <cstdint>

namespace math {

// Any whole-degree angle (negative and multi-turn included) to the sector of the nearest multiple of
// 9 degrees, halves rounding up: 0 to 4 give 0, 5 to 13 give 1, 351 to 355 give 39 and 356 to 359
// wrap to 0. In 0 .. 39.
std::int32_t AngleToSector40(std::int32_t degrees);

}  // namespace math
