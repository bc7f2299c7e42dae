#include "game_src/general_handlers/flow_handler.h"

#include <vector>

#include "game_src/general_handlers/detail/general_handler_impl.h"

namespace game {

struct FlowHandler::ImplFlowHandler {
    std::vector<flow_colour_step_t> colour_scale{
        {.threshold = 0.4f, .colour = {1.0f, 0.5f, 0.0f, 1.0f}},
        {.threshold = 0.6f, .colour = {1.0f, 1.0f, 0.0f, 1.0f}},
        {.threshold = 0.8f, .colour = {0.0f, 1.0f, 0.0f, 1.0f}},
    };
};

template class GeneralHandler<flow_handler_renderdata_t>;

FlowHandler::FlowHandler() : GeneralHandler("flowhandler"), impl_(std::make_unique<ImplFlowHandler>()) {}

FlowHandler::~FlowHandler() = default;

std::span<flow_colour_step_t const> FlowHandler::ColourScale() const { return impl_->colour_scale; }

}  // namespace game
