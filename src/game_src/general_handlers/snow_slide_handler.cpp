#include "game_src/general_handlers/snow_slide_handler.h"

#include "game_src/general_handlers/detail/general_handler_impl.h"

namespace game {

template class GeneralHandler<snow_slide_renderdata_t>;

Handler_SnowSlide::Handler_SnowSlide() : GeneralHandler("snowslide") {}

}  // namespace game
