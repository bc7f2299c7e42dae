#pragma once
// The general handler "audio_state": keeps the mixer's output limit at full scale and starts the audio
// device's playback once, on its first update after loading, and again after the device was reset
// (a new mixer state).

#include "game_src/general_handlers/general_handler.h"

namespace kestel::audio {
class audio_handler;
struct mixer_state;
}  // namespace kestel::audio

namespace game::ns_audio {

struct scene_audio_state_renderdata_t {};

class Handler_SceneAudioState final : public GeneralHandler<scene_audio_state_renderdata_t> {
public:
    // The platform's audio handler, when the platform runs.
    Handler_SceneAudioState();
    // `audio` instead; it must outlive the handler.
    explicit Handler_SceneAudioState(kestel::audio::audio_handler& audio);

    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled) override;

private:
    kestel::audio::audio_handler* audio_ = nullptr;
    // The mixer state whose playback this handler started; a new one starts again.
    kestel::audio::mixer_state const* started_ = nullptr;
};

}  // namespace game::ns_audio
