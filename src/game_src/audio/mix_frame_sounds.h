#pragma once
// The last step of every game update: the frame's sound requests and events become requests to the
// mixer. Worker thread.
//
// The sound-effect handler's mixing joins this with the audio handlers; until then the requests are
// only consumed.

#include <span>

#include "game_src/events/event_ids.h"

namespace game {

class IGeneralHandler;
struct SessionInfo;
struct SessionState;
struct sound_request_t;

namespace ns_audio {

// `sfx` is the general handler named "audio_sfx", which holds the sound-effect implementation.
void MixFrameSounds(IGeneralHandler& sfx, std::span<sound_request_t const> requests,
                    std::span<EEvent const> frame_types, SessionInfo const& info, SessionState& state);

}  // namespace ns_audio
}  // namespace game
