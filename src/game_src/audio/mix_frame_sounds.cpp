#include "game_src/audio/mix_frame_sounds.h"

namespace game::ns_audio {

void MixFrameSounds(IGeneralHandler&, std::span<sound_request_t const>, std::span<EEvent const>,
                    SessionInfo const&, SessionState&) {}

}  // namespace game::ns_audio
