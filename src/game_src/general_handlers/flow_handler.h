#pragma once
// The general handler "flowhandler": measures flow runs, stretches of fast, uninterrupted riding whose
// rate (0..1) follows the rider's carving, jumps and tricks, and keeps the mountain's best flow score and
// longest flow distance. Active only while the player owns the flowometer and has it switched on.
//
// For now it only holds its place in the update order and its colour scale: it loads, updates and draws
// nothing.

#include <memory>
#include <span>

#include "game_src/general_handlers/general_handler.h"
#include "math_src/vec.h"

namespace game {

// A flow rate from `threshold` on (0..1) shows in `colour` (RGBA, 0..1), up to the next step's threshold.
struct flow_colour_step_t {
    float threshold = 0.0f;
    math::Vec4<float> colour;
};

struct flow_handler_renderdata_t {};

class FlowHandler final : public GeneralHandler<flow_handler_renderdata_t> {
public:
    FlowHandler();
    ~FlowHandler() override;

    // Ascending by threshold: 0.4 orange, 0.6 yellow, 0.8 green.
    std::span<flow_colour_step_t const> ColourScale() const;

private:
    struct ImplFlowHandler;
    std::unique_ptr<ImplFlowHandler> impl_;
};

}  // namespace game
