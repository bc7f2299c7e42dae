#pragma once
// The season and light environment the environment handler chooses. The update keeps the session's
// copy in the immortal data and hands a copy to the render side through the session mutator. Only
// the sky colour exists so far; the light, fog and season join it with the environment handler.

#include "math_src/vec.h"

namespace game {

struct SeasonEnv {
    math::Vec3<float> sky_colour_{0.35f, 0.55f, 0.85f};  // linear RGB, 0..1
    friend bool operator==(SeasonEnv const&, SeasonEnv const&) = default;
};

// The environment and fog parameters read by the session info, the environment and fog handlers
// and the render-data job; filled by the environment handler.
struct env_fog_params_t {
    float fog_density = 0.0f;
};

}  // namespace game
