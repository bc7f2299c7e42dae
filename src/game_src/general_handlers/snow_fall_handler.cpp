#include "game_src/general_handlers/snow_fall_handler.h"

#include "game_src/general_handlers/detail/general_handler_impl.h"

namespace game {

template class GeneralHandler<snow_fall_renderdata_t>;

Handler_SnowFall::Handler_SnowFall() : GeneralHandler("snowfall") {}

}  // namespace game
