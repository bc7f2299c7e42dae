#include "game_src/general_handlers/ghost_handler.h"

#include "game_src/general_handlers/detail/general_handler_impl.h"

namespace game {

template class GeneralHandler<ghost_handler_renderdata_t>;

GhostHandler::GhostHandler() : GeneralHandler("ghosthandler") {}

}  // namespace game
