#include "game_src/general_handlers/scene_audio_state_handler.h"

#include "game_src/general_handlers/detail/general_handler_impl.h"

template class game::GeneralHandler<game::ns_audio::scene_audio_state_renderdata_t>;

namespace game::ns_audio {

Handler_SceneAudioState::Handler_SceneAudioState() : GeneralHandler("audio_state") {}

}  // namespace game::ns_audio
