#pragma once
// Packing of normals and unit values into the 16-bit and 8-bit vertex attributes of the mesh
// buffers, and the double-precision remap they are built on.

#include <cstdint>

#include "math_src/vec.h"

namespace math {

// The double form of math::remap_clamped (remap.h): v mapped from [a0, a1] onto [b0, b1], clamped to
// the target range; an empty source range is a step with the midpoint exactly at a1.
double remap_clamped_d(double v, double a0, double a1, double b0, double b1);



// [-1, 1] onto [-32768, 32767], rounded half away from zero. The mapping is not symmetric: -1 -> -32768,
// 1 -> 32767, 0 -> -1 (0 lands on -0.5). A NaN packs as 0 does.
std::int16_t pack_snorm16(double v);
// x in bits 0-15, y in bits 16-31, z in bits 32-47 (the three shorts of the attribute in memory
// order); the high 16 bits are zero.
std::uint64_t pack_snorm16x3(Vec3<double> const& v);
// [0, 1] onto [0, 255], rounded half away from zero (0.5 -> 128). A NaN packs as 0 does.
std::uint8_t pack_unorm8(double v);

}  // namespace math
