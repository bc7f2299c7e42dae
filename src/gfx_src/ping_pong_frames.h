#pragma once
// Animations kept as 16 frames in a 4 x 4 texture atlas (water, smoke, particles) play forward and
// then backward, so they loop without a jump: a time x (in frames) picks the two frames to blend and
// the blend fraction, and each frame names its atlas cell.
//
//   gfx::ping_pong_t const f = gfx::PingPongFrames(2.0f * seconds);
//   use.SetVec2("uCorner0", gfx::AtlasCorner(f.first));
//   use.SetVec2("uCorner1", gfx::AtlasCorner(f.second));
//   use.SetFloat("uAnimationT", f.t);
//
// Pure; any thread.

#include <cstdint>

#include "math_src/vec.h"

namespace gfx {

struct ping_pong_t {
    std::uint32_t first = 0;   // 0..15
    std::uint32_t second = 0;  // 0..15, first or the frame after it
    float t = 0.0f;            // blend from first to second, 0..1
};

// x is taken modulo 31 (a full forward and backward run); f = x up to 15.5, then 31 - x back down
// to 0. The frames are floor(f) and ceil(f), each at most 15; t is the fraction of f.
ping_pong_t PingPongFrames(float x);

// Frame i's cell of the 4 x 4 atlas, (i mod 4, i div 4) x 0.25: the cell's corner in texture units.
math::Vec2<float> AtlasCorner(std::uint32_t frame);

}  // namespace gfx
