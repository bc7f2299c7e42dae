#pragma once
// The general handler "audio_music": chooses the music from the game state and plays it in layered stems.
//
// For now it only holds its place in the update order: it loads, updates and draws nothing.

#include "game_src/general_handlers/general_handler.h"

namespace game::ns_audio {

struct music_renderdata_t {};

class MusicHandler final : public GeneralHandler<music_renderdata_t> {
public:
    MusicHandler();
};

}  // namespace game::ns_audio
