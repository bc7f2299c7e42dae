#pragma once
// The general handler "audio_state": keeps the mixer's output limit at full scale and starts the audio
// device's playback once, on its first update after loading.
//
// For now it only holds its place in the update order: it loads, updates and draws nothing.

#include "game_src/general_handlers/general_handler.h"

namespace game::ns_audio {

struct scene_audio_state_renderdata_t {};

class Handler_SceneAudioState final : public GeneralHandler<scene_audio_state_renderdata_t> {
public:
    Handler_SceneAudioState();
};

}  // namespace game::ns_audio
