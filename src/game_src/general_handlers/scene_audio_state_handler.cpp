#include "game_src/general_handlers/scene_audio_state_handler.h"

#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "kestel_src/audio_handler.h"
#include "kestel_src/env.h"

template class game::GeneralHandler<game::ns_audio::scene_audio_state_renderdata_t>;

namespace game::ns_audio {

Handler_SceneAudioState::Handler_SceneAudioState() : GeneralHandler("audio_state") {}

Handler_SceneAudioState::Handler_SceneAudioState(kestel::audio::audio_handler& audio)
    : GeneralHandler("audio_state"), audio_(&audio) {}

void Handler_SceneAudioState::impl_update(SessionInfo const&, SessionMutator&, kestel::input_state const&,
                                          inputhandled_t&) {
    kestel::audio::audio_handler* audio = audio_;
    if (audio == nullptr) {
        if (!kestel::env::exists()) return;
        audio = &kestel::env::the().audio();
    }
    audio->set_output_limit(1.0f);
    if (started_ == &audio->state()) return;
    // The device was opened paused, or paused since: the game's sounds are heard from now on. Without
    // a device this only marks the state started.
    audio->resume_device();
    started_ = &audio->state();
}

}  // namespace game::ns_audio
