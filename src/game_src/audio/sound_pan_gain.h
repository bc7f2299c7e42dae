#pragma once
// Where a sound source is heard from: a stereo pan that follows where the source appears across the
// screen, and a gain that falls with its distance from the listener and with how far it lies outside
// the camera's view.
//
//   auto const [gain, pan] = game::ns_audio::SoundPanAndGain(info.camera_, player_centre, source);
//
// Pure; any thread.

#include "math_src/vec.h"

namespace math {
struct Camera;
}

namespace game::ns_audio {

struct pan_gain_t {
    float gain = 0.0f;  // in [0, 1]
    float pan = 0.0f;   // in [-0.9, 0.9], negative is left
};

// Gain 1 within 5 m of the listener, 0 from 30 m; outside the view it is scaled down by the most
// violated frustum plane's value v: by remap(-v, 0..20 -> 1..0). The pan's magnitude grows with the
// distance from the screen's centre, slowly near it and faster towards the edge (0.2 at a quarter of
// the way out, 0.4 at 0.7, 0.9 at the edge).
pan_gain_t SoundPanAndGain(math::Camera const& camera, math::Vec3<float> listener, math::Vec3<float> source);

}  // namespace game::ns_audio
