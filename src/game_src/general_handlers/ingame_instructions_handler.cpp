#include "game_src/general_handlers/ingame_instructions_handler.h"

#include "game_src/general_handlers/detail/general_handler_impl.h"

namespace game {

template class GeneralHandler<dummy_ingameinstr_handler_renderdata_t>;

IngameInstructionsHandler::IngameInstructionsHandler() : GeneralHandler("ingame_instructions") {}

}  // namespace game
