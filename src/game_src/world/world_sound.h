#pragma once
// The sound request of a world entity: a sound at the entity's position in the world mix, which the
// mixer pans and fades by the listener's distance. One-shot sounds are requested once per
// occurrence; continuous ones (engines) every frame, and the mixer keeps the nearest request of
// each name.
//
//   mutator.PlaySound(game::WorldSound("bird_flying0", 0.1f, position, info.time_));

#include <string_view>

#include "game_src/events/sound_request.h"
#include "math_src/vec.h"

namespace game {

// Volume in [0, 1], position in metres, time in game seconds. The name must fit the request (at most
// sound_request_t::kMaxNameLength characters; longer is a programmer error).
sound_request_t WorldSound(std::string_view name, float volume, math::Vec3<float> position, float time,
                           bool one_shot = true);

}  // namespace game
