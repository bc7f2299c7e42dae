/*
 * Folds a running time into a forward-and-back frame position and converts frame numbers to atlas
 * corners.
 */
#include "gfx_src/ping_pong_frames.h"

#include <algorithm>
#include <cmath>

namespace gfx {

ping_pong_t PingPongFrames(float x) {
    float m = std::fmod(x, 31.0f);
    if (m < 0.0f)
        m += 31.0f;  // times before the start run the same cycle
    float const f = m < 15.5f ? m : std::clamp(31.0f - m, 0.0f, 15.5f);
    auto const frame = [](float v) {
        // At f = 15.25 the ceiling is 16; the cap makes both frames 15.
        return std::min<std::uint32_t>(static_cast<std::uint32_t>(std::max(v, 0.0f)), 15u);
    };
    return {.first = frame(std::floor(f)), .second = frame(std::ceil(f)), .t = f - std::trunc(f)};
}

math::Vec2<float> AtlasCorner(std::uint32_t frame) {
    // Frame 6 gives (0.5, 0.25).
    return {static_cast<float>(frame % 4u) * 0.25f, static_cast<float>(frame / 4u) * 0.25f};
}

}  // namespace gfx
