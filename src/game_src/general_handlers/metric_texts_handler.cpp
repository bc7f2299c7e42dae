#include "game_src/general_handlers/metric_texts_handler.h"

#include "game_src/general_handlers/detail/general_handler_impl.h"

namespace game {

template class GeneralHandler<metric_texts_renderdata_t>;

Handler_MetricTexts::Handler_MetricTexts() : GeneralHandler("metrics_texts") {}

}  // namespace game
