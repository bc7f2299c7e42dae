#include "game_src/general_handlers/xp_handler.h"

#include "game_src/general_handlers/detail/general_handler_impl.h"

namespace game {

template class GeneralHandler<xp_handler_renderdata_t>;

XPHandler::XPHandler() : GeneralHandler("xp_handler") {}

}  // namespace game
