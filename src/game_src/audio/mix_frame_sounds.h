#pragma once
// The last step of every game update: everything the frame wants to hear becomes mixer actions.
// Worker thread.
//
//   1. factors: the popup, telescope and menu fades; g, the factor of every game sound;
//   2. the frame's sound requests: one-shots into three lists (game, menu, everywhere), loop requests
//      into the session's loop sources (the nearest positional request of a name wins, else the
//      loudest);
//   3. the loop sources glide toward their targets and set their loops;
//   4-11. the continuous sounds of the player and the world: the near star, the frame's events as
//      one-shots (rewind, avalanche start, collisions, lift poles, pole down, landings), church bells
//      and other positional ambience, birds, wind by speed and height, avalanches, lifts, skiing by
//      ground material, turning and crashing;
//   12. every loop glides toward its target volume and pan, fades out 1 s after its last request and
//      with the menu open, and starts or stops its channel;
//   13. the one-shots start, each wave at most once per 0.5 s (game) or 0.1 s (menu, everywhere).
//
// Nothing happens until the sound-effect handler has loaded its sounds. A sound without a loaded
// wave plays as silence.

#include <cstdint>
#include <span>
#include <string_view>

#include "game_src/events/event_ids.h"
#include "math_src/vec.h"

namespace kestel::audio {
class audio_handler;
}

namespace game {

class IGeneralHandler;
struct SessionInfo;
struct SessionState;
struct sound_request_t;

namespace ns_audio {

struct SfxHandlerState;

// `sfx` is the general handler named "audio_sfx", which holds the sound-effect state; the env's audio
// handler plays.
void MixFrameSounds(IGeneralHandler& sfx, std::span<sound_request_t const> requests,
                    std::span<EEvent const> frame_types, SessionInfo const& info, SessionState& state);

// The same over a given state and audio handler; `sfx_volume_index` is the "volume_idx_sfx"
// preference (0..3). Runs only when the state is running (load state 3).
void MixFrameSounds(SfxHandlerState& sfx, kestel::audio::audio_handler& audio,
                    std::span<sound_request_t const> requests, SessionInfo const& info, SessionState& state,
                    std::uint32_t sfx_volume_index);

// Finds or inserts the loop of `name` and sets its targets, requested at `now`.
void SetLoopSound(SfxHandlerState& sfx, std::string_view name, float now, float volume, float pan);

// The output volume of the "volume_idx_sfx" preference: 0, 0.33, 0.66, 1 (any other index), times 0.9.
float SfxOutputVolume(std::uint32_t index);

// The landing sound of an impact in [0, 1]: soft below 0.2, medium below 0.5, else hard.
std::string_view LandingSound(float impact);
// The collision sound of a hit entity's sub-type; empty for base types that make none.
std::string_view CollisionSound(std::uint32_t sub_type);

// The bird background of one stream at `x` (game seconds x 0.1): the sound index 0..9 and its fade.
struct bird_pick_t {
    std::uint32_t index = 0;
    float fade = 0.0f;
};
bird_pick_t BirdPick(float x);

}  // namespace ns_audio
}  // namespace game
