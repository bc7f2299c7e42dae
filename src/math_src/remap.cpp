/*
 * Combines a ramp up from the start time and a ramp down from the end time into one weight.
 */
#include "math_src/remap.h"

#include "math_src/fade_times.h"

namespace math {

float fade_envelope(math::FadeTimes const& times, float fade_in, float fade_out) {
    if (!times.start)
        return 0.0f;
    float const since_start = times.now - *times.start;
    float const in = remap_clamped(since_start, 0.0f, fade_in, 0.0f, 1.0f);
    if (!times.end)
        return in;
    float const since_end = times.now - *times.end;
    float const out = remap_clamped(since_end, 0.0f, fade_out, 1.0f, 0.0f);
    if (since_end <= since_start)
        return in * out;
    // With start 10, end 9, now 11 and both fades 1, in is 1 and out 0; a product would give 0.
    return std::max(in, out);
}

}  // namespace math
