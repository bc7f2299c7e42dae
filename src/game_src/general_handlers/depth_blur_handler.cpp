#include "game_src/general_handlers/depth_blur_handler.h"

#include "game_src/general_handlers/detail/general_handler_impl.h"

namespace game {

template class GeneralHandler<depth_blur_renderdata_t>;

Handler_DepthBlur::Handler_DepthBlur() : GeneralHandler("depth_blur") {}

}  // namespace game
