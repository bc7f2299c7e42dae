#include "game_src/general_handlers/sfx_handler.h"

#include "game_src/general_handlers/detail/general_handler_impl.h"

template class game::GeneralHandler<game::ns_audio::sfx_renderdata_t>;

namespace game::ns_audio {

SfxHandler::SfxHandler() : GeneralHandler("audio_sfx") {}

}  // namespace game::ns_audio
