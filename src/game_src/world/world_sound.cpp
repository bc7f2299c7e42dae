/*
 * Fills one sound request from its arguments, with the menu and mix_group fields fixed at zero, so
 * the result depends on nothing but the call.
 */
#include "game_src/world/world_sound.h"

namespace game {

sound_request_t WorldSound(std::string_view name, float volume, math::Vec3<float> position, float time,
                           bool one_shot) {
    sound_request_t request;
    request.time = time;
    request.SetName(name);
    request.volume = volume;
    request.menu = 0;
    request.position = position;
    request.value_a = 0.0f;
    request.value_b = 1.0f;
    request.one_shot = one_shot ? 1 : 0;
    request.mix_group = 0;
    return request;
}

}  // namespace game
