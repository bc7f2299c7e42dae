#pragma once
// The general handler "audio_sfx": loads the sound effects after the music and holds them for the frame's
// sound mixing (mix_frame_sounds.h), which finds it by name.
//
// For now it only holds its place in the update order: it loads, updates and draws nothing.

#include "game_src/general_handlers/general_handler.h"

namespace game::ns_audio {

struct sfx_renderdata_t {};

class SfxHandler final : public GeneralHandler<sfx_renderdata_t> {
public:
    SfxHandler();
};

}  // namespace game::ns_audio
