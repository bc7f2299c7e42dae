#include "game_src/general_handlers/cloud_service_event_handler.h"

#include "game_src/general_handlers/detail/general_handler_impl.h"

namespace game {

template class GeneralHandler<cloud_service_renderdata_t>;

CloudServiceEventHandler::CloudServiceEventHandler() : GeneralHandler("csp_handler") {}

}  // namespace game
