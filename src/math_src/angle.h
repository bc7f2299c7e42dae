#pragma once
// Angle constants and the wrapping of angles and angle differences, in float as the simulation and
// the renderers keep their headings.
//
// Headings are eased the short way round with `shortest_turn`. The NPC heading and the snow slide
// take the turn as the remainder of twice the difference instead, which goes the other way on an
// exact half turn; `shortest_turn_flipping_half` keeps that apart rather than folding it in.

#include <cmath>
#include <numbers>

namespace math {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2.0f * kPi;
// A hundred turns: a random float in [0, 1) times this is an angle spread over many turns, whose
// sine and cosine vary faster than those of one turn.
inline constexpr float kHundredTurns = 100.0f * kTwoPi;

// The signed difference `to - from` brought into (-period / 2, period / 2] by whole periods: exactly
// half a period either way gives +period / 2. Any finite inputs; the remainder is exact, so the
// result is the nearest float to the true one.
inline float shortest_difference(float from, float to, float period) {
    float d = std::fmod(to - from, period);
    if (d > period / 2.0f)
        d -= period;
    else if (d <= -period / 2.0f)
        d += period;
    return d;
}

// The signed turn in (-pi, pi] radians that takes heading `from` to heading `to`.
inline float shortest_turn(float from, float to) {
    return shortest_difference(from, to, kTwoPi);
}

// The signed turn in (-180, 180] degrees that takes `from` to `to`.
inline float shortest_turn_degrees(float from, float to) {
    return shortest_difference(from, to, 360.0f);
}

// The turn from `from` to `to` as fmod(2o, 2pi) - o with o = fmod(to - from, 2pi). Equal to
// `shortest_turn` except when o is exactly +pi, which gives -pi (o of exactly -pi gives +pi, as
// `shortest_turn` does). In [-pi, pi] radians.
inline float shortest_turn_flipping_half(float from, float to) {
    float const o = std::fmod(to - from, kTwoPi);
    return std::fmod(2.0f * o, kTwoPi) - o;
}

// `a` brought into one turn from 0 by whole turns: in [0, 2pi], where 2pi itself comes only from a
// negative angle a hair below a whole turn, whose sum with 2pi rounds up.
inline float wrap_one_turn(float a) {
    a = std::fmod(a, kTwoPi);
    return a < 0.0f ? a + kTwoPi : a;
}

}  // namespace math
