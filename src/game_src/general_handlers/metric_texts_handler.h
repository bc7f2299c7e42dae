#pragma once
// The general handler "metrics_texts": the short texts beside the rider during play, and every frame the
// full-screen notices, the challenge HUD and the challenge results, all through the frame's 2D layers.
//
// For now it only holds its place in the update order: it loads, updates and draws nothing.

#include "game_src/general_handlers/general_handler.h"

namespace game {

struct metric_texts_renderdata_t {};

class Handler_MetricTexts final : public GeneralHandler<metric_texts_renderdata_t> {
public:
    Handler_MetricTexts();
};

}  // namespace game
