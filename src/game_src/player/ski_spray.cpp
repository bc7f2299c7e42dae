#include "game_src/player/ski_spray.h"

#include <algorithm>
#include <cmath>

#include "game_src/player/player_motion.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;

constexpr float kFullSprayTurnRate = 1.0f;  // rad/s
constexpr float kFullSpraySkid = 0.5f;      // sine of 30 degrees between skis and travel
// Below this turn rate (rad/s) the turn says nothing about the outer side; the skid does.
constexpr float kTurnSideRate = 0.05f;
constexpr float kSprayRise = 0.3f;

// The horizontal unit vector to the left of a direction, or none when it has no horizontal part.
V3 LeftOf(V3 const& d) {
    return NormalizeOrDefault({-d.y, d.x, 0.0f}, {});
}

}  // namespace

std::array<ski_spray_t, 2> SkiSpray(PlayerMotion const& m) {
    std::array<ski_spray_t, 2> spray{};
    if (!IsGrounded(m) || m.surface_.kind != kSurfaceTerrain || m.tumbling_ != 0)
        return spray;
    V3 const left = LeftOf(m.heading_);  // of the skis' noses
    if (math::length_sq(left) <= math::zero_length_sq)
        return spray;
    float const slide = math::dot(m.velocity_dir_, left);  // > 0: the skis slide to the left
    float const skid = std::fabs(slide);
    float const edge =
        std::clamp(std::max(std::fabs(m.turn_rate_) / kFullSprayTurnRate, skid / kFullSpraySkid), 0.0f, 1.0f);
    if (!(edge > 0.0f))
        return spray;
    // A positive turn rate turns the noses clockwise (to the right): the outside is to their left.
    bool const outside_left = std::fabs(m.turn_rate_) >= kTurnSideRate ? m.turn_rate_ > 0.0f : slide > 0.0f;
    V3 const outward = outside_left ? left : -left;
    V3 const along_ground = ProjectDirectionOntoSurface(m.surface_.normal, outward);
    V3 const direction = NormalizeOrDefault(along_ground + V3{0.0f, 0.0f, kSprayRise});
    float const full = edge * kMaxSkiSprayStrength;
    bool const board = m.sport_ == 3 || m.sport_ == 4;
    if (board) {
        spray[0] = {full, direction};
        spray[1] = {0.0f, direction};
        return spray;
    }
    // The left ski is on the rider's left, which is the noses' right while riding switch.
    bool const left_ski_outside = outside_left != (m.riding_switch_ != 0);
    spray[left_ski_outside ? 0 : 1] = {full, direction};
    spray[left_ski_outside ? 1 : 0] = {0.5f * full, direction};
    return spray;
}

}  // namespace game
