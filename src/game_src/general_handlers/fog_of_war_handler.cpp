#include "game_src/general_handlers/fog_of_war_handler.h"

#include "game_src/general_handlers/detail/general_handler_impl.h"

namespace game {

template class GeneralHandler<fog_of_war_renderdata_t>;

FogOfWarHandler::FogOfWarHandler() : GeneralHandler("fog_of_war") {}

}  // namespace game
