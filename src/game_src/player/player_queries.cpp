#include <cmath>

#include "game_src/player/player_state.h"
#include "util_src/log.h"

namespace game {

math::Vec2<float> GetSkiDirectionXY(PlayerState const& player) {
    PlayerMotion const& m = player.motion_;
    float const sign = m.riding_switch_ ? -1.0f : 1.0f;
    math::Vec2<float> const heading{m.heading_.x * m.heading_length_ * sign, m.heading_.y * m.heading_length_ * sign};
    if (float const len_sq = math::length_sq(heading); len_sq > math::zero_length_sq)
        return heading / std::sqrt(len_sq);
    // A heading straight up or down: the travel direction, as it is, riding switch or not.
    math::Vec2<float> const travel{m.velocity_dir_.x * m.speed_, m.velocity_dir_.y * m.speed_};
    if (float const len_sq = math::length_sq(travel); len_sq > math::zero_length_sq)
        return travel / std::sqrt(len_sq);
    LOG_W << "2d ski direction not normalizable!?";
    return {0.0f, 1.0f};
}

}  // namespace game
