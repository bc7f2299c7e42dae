#pragma once
// A sound the player step reports for the frame (a ski scrape, a landing, a voice), handed to the
// event processing's callback, which queues it as a sound request of the update.

#include "game_src/events/sound_request.h"

namespace game::ns_audio {

struct VoiceEvent {
    sound_request_t request;
};

}  // namespace game::ns_audio
