#pragma once
// The clamped linear remap on which easing, fades and tuning curves stand, and the fade envelope of
// a time window.

#include <algorithm>

namespace math {

struct FadeTimes;

// v mapped linearly from [a0, a1] onto [b0, b1], clamped to the target range. The target may run
// downwards (b0 > b1) for fades out. An empty source range (a0 == a1) is a step: b0 below it, b1
// above it, the midpoint exactly at it, so a zero fade time switches instead of dividing by zero.
inline float remap_clamped(float v, float a0, float a1, float b0, float b1) {
    if (a0 == a1) {
        if (v == a1)
            return (b0 + b1) * 0.5f;
        return v < a1 ? b0 : b1;
    }
    float const r = (v - a0) * (b1 - b0) / (a1 - a0) + b0;
    return std::clamp(r, std::min(b0, b1), std::max(b0, b1));
}

inline float remap_clamped_fwd(float v, float a0, float a1, float b0, float b1) {
    return remap_clamped(v, a0, a1, b0, b1);
}

// The weight in [0, 1] of a window: 0 before it starts, rising to 1 over `fade_in` seconds after the
// start, falling to 0 over `fade_out` seconds after the end. When the window ended before it started
// (an end left over from an earlier window) the two ramps do not multiply; the larger one counts.
float fade_envelope(FadeTimes const& times, float fade_in, float fade_out);

}  // namespace math
