#include "game_src/general_handlers/weapons_handler.h"

#include "game_src/general_handlers/detail/general_handler_impl.h"

namespace game {

template class GeneralHandler<weapons_renderdata_t>;

Handler_Weapons::Handler_Weapons() : GeneralHandler("weapons") {}

}  // namespace game
