#pragma once
// The time window of a fade: when something started, when it ended, and the present. Built from the
// event history (for example the newest open and close events of a menu) and weighed by
// math::fade_envelope (remap.h).

#include <optional>

namespace math {

struct FadeTimes {
    std::optional<float> start;  // game time in seconds; empty while the thing never started
    std::optional<float> end;    // game time in seconds; empty while it is still going
    float now = 0.0f;            // the current game time in seconds
};

}  // namespace math
