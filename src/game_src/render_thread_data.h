#pragma once
// Data read by the render side only. The update never writes it: it queues requests through the
// session mutator, and the frame driver runs them on the main thread while the worker is idle, so
// the render side sees a change from the next frame on.

#include "game_src/season_env.h"

namespace game {

struct RenderThreadData {
    SeasonEnv season_env_;  // the environment the render passes apply
};

}  // namespace game
