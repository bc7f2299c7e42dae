#include "game_src/general_handlers/music_handler.h"

#include "game_src/general_handlers/detail/general_handler_impl.h"

template class game::GeneralHandler<game::ns_audio::music_renderdata_t>;

namespace game::ns_audio {

MusicHandler::MusicHandler() : GeneralHandler("audio_music") {}

}  // namespace game::ns_audio
