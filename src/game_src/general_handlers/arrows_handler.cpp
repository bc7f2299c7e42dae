#include "game_src/general_handlers/arrows_handler.h"

#include "game_src/general_handlers/detail/general_handler_impl.h"

namespace game {

template class GeneralHandler<arrows_renderdata_t>;

Handler_Arrows::Handler_Arrows() : GeneralHandler("arw") {}

}  // namespace game
